#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <QStringList>
#include <memory>

#include "features/transfers/cubit/copy_action/copy_action_services.h"
#include "features/transfers/cubit/copy_action/copy_action_state.h"

namespace corvanta {

class FileManagerCubit;
class IFileManagerRepository;

// The upload of one local folder tree into a tab's library, shown as one queue entry. Links
// are never followed (a link to a parent would never end); they are listed as failed.
class LocalFolderUpload {
public:
    LocalFolderUpload(CopyActionServices services, const std::shared_ptr<FileManagerCubit>& tab,
                      CopyActionState clipboard, QString actionId);

    // `root`: this call owns the entry, queues it and ends it.
    QCoro::Task<void> run(QString localPath, QString parentId, bool root);
    // Queues the entry of the folder at `localPath` as failed with `error` and ends it.
    void refuse(const QString& localPath, ActionException error);

private:
    QCoro::Task<void> folder(QString localPath, QString parentId);
    QCoro::Task<void> uploadFiles(QStringList paths, FileManagerDirectory into);
    void write();
    void fail(const QString& path, ActionException error, std::optional<ActionException> shown);

    CopyActionServices services_;
    std::weak_ptr<FileManagerCubit> tab_;
    std::shared_ptr<IFileManagerRepository> repository_;
    PasteAction entry_;
};

}  // namespace corvanta
