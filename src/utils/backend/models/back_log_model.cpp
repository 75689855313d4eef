/*
 * Describes one log entry through a single field table, which serves both the JSON writer and the
 * readable text. Each row pairs a JSON key with a member, and the two enumerations also go through
 * tables that translate their values into texts.
 */
#include "utils/backend/models/back_log_model.h"

#include "utils/record_fields.h"

namespace corvanta {
namespace {

using namespace fields;

// A new level needs a row here and a higher count in the template argument.
constexpr EnumTable<BackEndLogLevel, 5> kLevels{"BackEndLogLevel",
                                                {{{BackEndLogLevel::fatal, "FATAL", "fatal"},
                                                  {BackEndLogLevel::error, "ERROR", "error"},
                                                  {BackEndLogLevel::warning, "WARNING", "warning"},
                                                  {BackEndLogLevel::info, "INFO", "info"},
                                                  {BackEndLogLevel::debug, "DEBUG", "debug"}}}};

// One text of a row cannot be derived from the other by changing case: I_OS stands beside iOS, and
// MAC_OS beside macOS.
constexpr EnumTable<OS, 8> kPlatforms{"OS",
                                      {{{OS::unknown, "UNKOWN", "unknown"},
                                        {OS::web, "WEB", "web"},
                                        {OS::android, "ANDROID", "android"},
                                        {OS::fuchsia, "FUCHSIA", "fuchsia"},
                                        {OS::iOS, "I_OS", "iOS"},
                                        {OS::linux, "LINUX", "linux"},
                                        {OS::macOS, "MAC_OS", "macOS"},
                                        {OS::windows, "WINDOWS", "windows"}}}};

// The stack trace is the one member that may hold no value, so its row alone is marked optional.
constexpr auto kBackLogModelFields = table(
    "BackLogModel", field<ByName<kLevels>>("logLevel", &BackLogModel::logLevel),
    field<ByName<kPlatforms>>("platform", &BackLogModel::platform),
    field("text", &BackLogModel::text), field("stacktrace", &BackLogModel::stacktrace, optional),
    field("eventName", &BackLogModel::eventName));

}  // namespace

json BackLogModel::toJson() const {
    // The return converts the record implicitly to json, so it depends on the record's JSON
    // writer.
    return *this;
}

QString BackLogModel::toString() const {
    return describe(kBackLogModelFields, *this);
}

CORVANTA_RECORD_WRITERS(BackLogModel, kBackLogModelFields)

}  // namespace corvanta
