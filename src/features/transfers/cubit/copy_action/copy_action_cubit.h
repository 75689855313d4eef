#pragma once

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "features/file_manager/cubit/file_manager_cubit.h"  // toolbar_state.h needs it whole
#include "features/file_manager/cubit/toolbar_state.h"
#include "features/transfers/cubit/copy_action/copy_action_services.h"
#include "features/transfers/cubit/copy_action/copy_action_state.h"
#include "utils/cubit.h"

namespace corvanta {

class FileManagerCubit;
struct BackEndExternalDocumentResult;

// The app-wide clipboard and the paste engine. Not persisted: empty at every start.
class CopyActionCubit : public Cubit<CopyActionState> {
    Q_OBJECT
public:
    // `services` outlive the holder.
    explicit CopyActionCubit(CopyActionServices services, QObject* parent = nullptr);

    void copyToClipboard(CopyActionType kind, std::vector<FileManagerFile> files,
                         const std::shared_ptr<FileManagerCubit>& source);
    // The tab's selection, or for the single modes with `itemId` that item alone. Throws
    // ActionException for an item id the listing does not hold; the clipboard is unchanged.
    void copyToClipboardFromFileManager(CopyActionType kind, file_manager::DisplayMode mode,
                                        std::optional<QString> itemId,
                                        const std::shared_ptr<FileManagerCubit>& source);
    // A backend search hit as a copy of its one file; the source tab stays. A hit whose
    // library or file cannot be found changes nothing.
    QCoro::Task<void> copyToClipboardFromSearch(BackEndExternalDocumentResult hit);
    // Empties a cut (a copy can be pasted any number of times); source and kind stay.
    void clearClipboard();
    // A rename carried out in the library of `repository`: the clipboard's item of that library
    // with `id` takes the new name and `newId` (the local disk's ids are paths), so a later paste
    // reads the item as it is now. Another library's item of the same id stays as it is.
    void itemRenamed(const IFileManagerRepository& repository, bool isFolder, const QString& id,
                     const QString& newId, const QString& name);
    // Pastes the clipboard into the folder the tab shows; completes when the paste has ended.
    QCoro::Task<void> runPasteAction(std::shared_ptr<FileManagerCubit> target);
    // Uploads a local folder tree into the tab's library under the folder `parentId`; a call
    // without `actionId` queues the entry and ends it.
    QCoro::Task<void> copyLocalDirectory(std::shared_ptr<FileManagerCubit> target,
                                         QString localPath, QString parentId,
                                         std::optional<QString> actionId = std::nullopt);

    // Converts a stored file to PDF and uploads the PDF beside it (into the tab's folder when a
    // tab is given), as an upload entry of the actions queue. Completes when the conversion has
    // been requested; throws when no target folder is found (nothing is queued then).
    QCoro::Task<void> runPDFConvertionUpload(QString fileId,
                                             std::shared_ptr<IFileManagerRepository> repository,
                                             std::shared_ptr<FileManagerCubit> tab);
    // Downloads a stored file with the in-app download and opens smart upload with it while
    // `screen` is still shown.
    QCoro::Task<void> runSmartUpload(QString fileId,
                                     std::shared_ptr<IFileManagerRepository> repository,
                                     QPointer<QObject> screen);

private:
    QCoro::Task<void> convertToPdfAndUpload(std::shared_ptr<IFileManagerRepository> repository,
                                            std::weak_ptr<FileManagerCubit> tab, QString localPath,
                                            FileManagerFile source, FileManagerDirectory target,
                                            QString entryId);

    CopyActionServices services_;
};

}  // namespace corvanta
