#include "utils/backend/models/back_log_model.h"

namespace corvanta {
namespace {
const char* const kLevelNames[] = {"fatal", "error", "warning", "info", "debug"};
const char* const kLevelTexts[] = {"FATAL", "ERROR", "WARNING", "INFO", "DEBUG"};
const char* const kOsNames[] = {"unknown", "web",   "android", "fuchsia",
                                "iOS",     "linux", "macOS",   "windows"};
const char* const kOsTexts[] = {"UNKOWN", "WEB",   "ANDROID", "FUCHSIA",
                                "I_OS",   "LINUX", "MAC_OS",  "WINDOWS"};
}  // namespace

std::string backEndLogLevelServerText(BackEndLogLevel level) {
    return kLevelTexts[static_cast<int>(level)];
}

std::string osServerText(OS os) {
    return kOsTexts[static_cast<int>(os)];
}

json BackLogModel::toJson() const {
    return {{"logLevel", backEndLogLevelServerText(logLevel)},
            {"platform", osServerText(platform)},
            {"text", text.toStdString()},
            {"stacktrace", stacktrace ? json(stacktrace->toStdString()) : json()},
            {"eventName", eventName.toStdString()}};
}

QString BackLogModel::toString() const {
    return QStringLiteral(
               "BackLogModel(logLevel: BackEndLogLevel.%1, platform: OS.%2, text: %3, "
               "stacktrace: %4, eventName: %5)")
        .arg(QLatin1String(kLevelNames[static_cast<int>(logLevel)]),
             QLatin1String(kOsNames[static_cast<int>(platform)]), text,
             stacktrace.value_or(QStringLiteral("null")), eventName);
}

}  // namespace corvanta
