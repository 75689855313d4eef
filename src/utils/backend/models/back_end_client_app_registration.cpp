/*
 * Reads a client registration from a backend record and describes it as text, using a separate
 * field table for each so that the secret can be read but not printed. A new sensitive field
 * belongs in the first table only.
 */
#include "utils/backend/models/back_end_client_app_registration.h"

#include "utils/record_fields.h"

namespace corvanta {
namespace {

using namespace fields;

constexpr auto kRegistrationFields = table(
    "BackEndClientAppRegistration", field("clientId", &BackEndClientAppRegistration::clientId),
    field("secret", &BackEndClientAppRegistration::secret));

// The text form's table: the secret is not in it.
constexpr auto kRegistrationText = table(
    "BackEndClientAppRegistration", field("clientId", &BackEndClientAppRegistration::clientId));

}  // namespace

std::optional<BackEndClientAppRegistration> BackEndClientAppRegistration::fromBackEnd(
    const json& record) {
    // Reading throws on a record that does not fit; the caller gets none instead, without a log
    // line.
    try {
        return read<BackEndClientAppRegistration>(kRegistrationFields, record);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QString BackEndClientAppRegistration::toString() const {
    return describe(kRegistrationText, *this);
}

}  // namespace corvanta
