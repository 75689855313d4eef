#pragma once

#include <qcoro/qcorotask.h>
#include <QHash>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "features/transfers/cubit/actions_queue/keyed_entries.h"
#include "features/transfers/cubit/download/file_download.h"
#include "utils/cubit.h"

namespace corvanta {

class ActionsQueueCubit;
class Clock;
class CorvantaCancelToken;

// Every download run of the process by id, in the order they started.
struct DownloadFileState {
    std::vector<std::shared_ptr<const FileDownload>> downloads;
    // At least one download is neither finished nor failed.
    bool uploading = false;

    const FileDownload* find(const QString& guid) const;
    // The newest run for the program's own preview of that file.
    const FileDownload* inAppOf(const QString& fileId) const;
    bool operator==(const DownloadFileState&) const = default;
};

// Downloads of stored files to the disk, each an entry of the actions queue; any number run
// side by side. A download to a chosen path is written beside it and moved into place only when
// complete, so a failed or cancelled run leaves no partial file. Not persisted.
class DownloadFileCubit : public Cubit<DownloadFileState> {
    Q_OBJECT
public:
    DownloadFileCubit(ActionsQueueCubit& queue, Clock& clock, QObject* parent = nullptr);
    ~DownloadFileCubit() override;

    // Starts a download and completes when it has ended: the local path written (none for an
    // opened file, a failed or a cancelled run). Without a target, `downloadClient` and
    // `downloadInApp` write a private temporary copy. The target's name is reserved at the
    // start: a taken one gives way to a free name beside it, unless `replaceChosen` (the user
    // chose the path and agreed to replace what is there).
    QCoro::Task<std::optional<QString>> downloadFile(
        DownloadFileAction action, FileManagerFile file, std::optional<QString> targetPath,
        std::shared_ptr<IFileManagerRepository> repository, bool replaceChosen = false);
    // The same for one version of the file, to a path the user chose.
    QCoro::Task<std::optional<QString>> downloadRevision(
        FileManagerFile file, FileHistory version, QString targetPath,
        std::shared_ptr<IFileManagerRepository> repository);
    // Aborts a running download; it then ends finished and cancelled.
    void cancelDownload(const QString& guid);
    // Runs an ended cancelled or failed download again under its id, from zero and to the same
    // target. A run still going (also one cancelled that has not ended yet) is left alone.
    QCoro::Task<std::optional<QString>> retryDownload(QString guid);
    bool canRetry(const QString& guid) const;

Q_SIGNALS:
    // A file to be opened in its program was not: the download or the opening failed. Not sent
    // for a cancelled run. `message` tells why.
    void openFailed(const QString& fileName, const QString& message);

private:
    // The listed entry by id, without searching the list.
    const FileDownload* findEntry(const QString& guid) const {
        return entries_.find(state().downloads, guid);
    }
    struct Run;
    QCoro::Task<std::optional<QString>> run(FileDownload record);
    QCoro::Task<std::optional<QString>> transfer(std::shared_ptr<Run> run);
    void store(FileDownload record, bool progressOnly = false);

    ActionsQueueCubit& queue_;
    Clock& clock_;
    QHash<QString, std::shared_ptr<Run>> runs_;
    KeyedEntries<FileDownload> entries_;
};

}  // namespace corvanta
