#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace corvanta {

class ActionsQueueCubit;
class BackendClient;
class IFileManagerRepository;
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
    // Document types and values that a copy within a connection carries over; none: nothing
    // is read or written.
    BackendClient* backend = nullptr;
    // The repository of a backend search hit's library (its id, its connection id); none or
    // an empty answer: not found.
    std::function<std::shared_ptr<IFileManagerRepository>(const QString& libraryId,
                                                          const std::optional<QString>& tenantId)>
        repositoryForExternalFile = {};
    // PDF conversion and smart upload of stored files; null: neither runs.
    const ConversionServices* conversion = nullptr;
};

}  // namespace corvanta
