#pragma once

#include <QString>
#include <optional>

#include "utils/json.h"

namespace corvanta {

// The OAuth client registration of a DRACOON installation, as the backend answers it. Held in
// memory only: it has no JSON writer, and its text form leaves the secret out.
struct BackEndClientAppRegistration {
    QString clientId;
    QString secret;

    // The record of the answer; none when "clientId" or "secret" is missing or no text.
    static std::optional<BackEndClientAppRegistration> fromBackEnd(const json& record);
    QString toString() const;
    bool operator==(const BackEndClientAppRegistration&) const = default;
};

}  // namespace corvanta
