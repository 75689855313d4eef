#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "corvanta_engine/binary_messenger.h"
#include "features/storage/repositories/file_exists_question.h"

namespace corvanta {

class Clock;
class HttpClient;
class IUploadMetadataBackend;
class UserAsker;
struct FileManagerFile;

// What the repositories are handed besides their library. Start-up gives every repository the
// program's; a field left empty means the quiet default written beside it.
struct RepositoryServices {
    // The clock of the watch of opened local copies; null: a system clock of the repository's
    // own.
    Clock* clock = nullptr;
    // Told of a failed upload of a watched copy's change (a notification); none: only logged.
    std::function<void(const FileManagerFile& file, const QString& error)> onWatchFailure;
    // Upload name conflicts; none: every question is answered `cancel`.
    FileExistsAsker askFileExists;

    // Local disk: the app settings' "show hidden elements", read at every listing; none:
    // hidden entries are left out.
    std::function<bool()> showHiddenElements;
    // Local disk: whether the entry at the path is hidden (true for an unreadable one too);
    // none: the native plug-in's test over `messenger`, the engine's (none: no plug-in answers).
    std::function<QCoro::Task<bool>(QString path)> hiddenTest;
    engine::BinaryMessenger* messenger = nullptr;
    // Local disk: the address of a browser preview of a local file, handed to the backend's
    // preview service; none: no preview.
    std::function<QCoro::Task<std::optional<QString>>(QString path, QString name)> previewAddress;
    // Asks the user whether a program file (a local one, or an opened copy of a stored one) may
    // be started; it outlives the repository. Null: programs are never started.
    UserAsker* asker = nullptr;
    // Hands a file, web address or application URI to the system's opener; none: the desktop's.
    std::function<bool(const QUrl& url)> openUrl;

    // Microsoft Graph: the authorised client of the connection with that id, asked for at every
    // call; it throws when the connection has none. None: no request can be sent.
    std::function<HttpClient*(const QString& tenantId)> connectionClient;
    // Microsoft Graph: the client of pre-authorised addresses (upload sessions, copy monitors,
    // thumbnails), which sends no token; none: such addresses cannot be reached.
    std::shared_ptr<HttpClient> plainClient;
    // Microsoft Graph: the service root.
    QUrl graphBaseUrl;
    // Google Drive: the Drive API base and the Drive web base (direct image links).
    QUrl googleDriveApiUrl;
    QUrl googleDriveWebUrl;
    // Microsoft Graph: tags and document types of uploaded files; none: nothing is stored.
    IUploadMetadataBackend* uploadMetadata = nullptr;

    // DRACOON: the backend's REST base (its GraphQL address without "/graphql"), which opens
    // document-editor sessions; empty: no document preview.
    QUrl backendRestBase;
    // Individual storage: whether the program runs in sharing mode (the root is the shared
    // folder); none: never.
    std::function<bool()> sharingMode;
    // Individual storage: the web application's address, the start of its share addresses.
    QString webAppBaseUrl;
};

}  // namespace corvanta
