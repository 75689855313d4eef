#pragma once

#include <QString>
#include <optional>

#include "utils/json.h"
#include "utils/platform_os.h"
#include "utils/record_declarations.h"

namespace corvanta {

enum class BackEndLogLevel { fatal, error, warning, info, debug };

// One log entry for the backend; written only.
struct BackLogModel {
    BackEndLogLevel logLevel = BackEndLogLevel::error;
    OS platform = OS::windows;
    QString text;
    std::optional<QString> stacktrace;
    QString eventName;

    // Keys "logLevel", "platform" (their server texts), "text", "stacktrace", "eventName".
    json toJson() const;
    QString toString() const;
    bool operator==(const BackLogModel&) const = default;
};
CORVANTA_WRITTEN_RECORD_FUNCTIONS(BackLogModel)

}  // namespace corvanta
