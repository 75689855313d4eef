#pragma once

#include <QString>
#include <optional>

#include "utils/json.h"
#include "utils/record_declarations.h"

// Some preprocessors (moc, GNU modes) predefine `linux`, which is a platform name here.
#ifdef linux
#undef linux
#endif

namespace corvanta {

enum class BackEndLogLevel { fatal, error, warning, info, debug };
enum class OS { unknown, web, android, fuchsia, iOS, linux, macOS, windows };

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
