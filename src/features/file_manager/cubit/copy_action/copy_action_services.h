#pragma once

#include <QString>
#include <functional>

namespace corvanta {

class ActionsQueueCubit;
class Clock;
struct ConversionServices;
class FileExistsCubit;
class InAppNotificationUtils;

// What the clipboard and the paste engine use, handed in by start-up.
struct CopyActionServices {
    ActionsQueueCubit& queue;
    FileExistsCubit& fileExists;
    Clock& clock;
    // Toasts; none shows nothing.
    InAppNotificationUtils* notifications = nullptr;
    // The kind key of a connection ("local", "DRACOON", "dorvik", ...); none or an empty
    // answer: an ordinary cloud connection.
    std::function<QString(const QString& tenantId)> connectionKind;
    // PDF conversion and smart upload of stored files; null: neither runs.
    const ConversionServices* conversion = nullptr;
};

}  // namespace corvanta
