#pragma once

#include <QPointer>
#include <QStringList>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/smart_upload/cubit/smart_upload_services.h"

class QWidget;

namespace corvanta {

class FileManagerCubit;
class ServiceRegistry;
struct SmartUploadDialogServices;

// The task boards' side of smart upload: an uploaded attachment is added to its task's card.
// Start-up registers it empty; the task boards fill it in.
struct SmartUploadTaskBoardHook {
    AddFileToItem addFileToItem;
    // The window smart upload for a task opens over (the properties dialog that asks for it
    // may close meanwhile).
    std::function<QWidget*()> window;
};

// What smart upload for a task starts with: the board's smart-upload types and connection, the
// board and the task the uploaded files are attached to.
struct TaskSmartUpload {
    std::vector<BackEndDocumentTypeResult> documentTypes;
    std::optional<QString> tenantId;
    int boardId = 0;
    QString taskId;
};

// Smart upload of files attached to a task (from its properties dialog): without the plain
// upload, each uploaded file attached to the task and added to its card.
QCoro::Task<void> smartUploadForTask(ServiceRegistry& registry, QStringList paths,
                                     TaskSmartUpload task);

// The file-manager tabs that files continued as plain uploads go to: the selected one (drops) and
// the last selected one (the picker). Start-up registers it empty; the home page fills it in.
struct SmartUploadFileManagers {
    std::function<FileManagerCubit*()> selected;
    std::function<FileManagerCubit*()> lastSelected;
};

// The plain upload dialog for paths into the folder the tab shows; nothing without a tab.
QCoro::Task<void> continueAsPlainUpload(ServiceRegistry& registry, QPointer<QWidget> context,
                                        QPointer<FileManagerCubit> tab, QStringList paths);

// The smart-upload screens' services from the registry.
SmartUploadDialogServices smartUploadDialogServices(ServiceRegistry& registry);

// The path selection dialog over a library's repository, for a template's path; none when
// cancelled or the library is not connected.
std::function<QCoro::Task<std::optional<QString>>(QWidget* context, QString driveId)>
templateDirectoryPicker(ServiceRegistry& registry);

// Wires the entries: the drawer's and upload sheet's picker, "Smart Upload" of a stored file.
// `window`: where the dialogs open.
void registerSmartUploadEntries(ServiceRegistry& registry, std::function<QWidget*()> window);

// Opens smart upload for paths from a link after the user confirmed each full path; refused
// paths are logged. One confirmation at a time.
QCoro::Task<void> openSmartUploadFromLink(ServiceRegistry& registry, QWidget* context,
                                          QStringList paths);

// Lets files dragged onto the page in from outside open smart upload.
void installSmartUploadDropRegion(ServiceRegistry& registry, QWidget* page);

}  // namespace corvanta
