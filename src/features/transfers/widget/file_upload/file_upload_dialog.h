#pragma once

#include <qcoro/qcorotask.h>
#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

class QLabel;
class QLineEdit;

namespace corvanta {

class CopyActionCubit;
class FileExistsCubit;
class FileManagerCubit;
class UploadFileCubit;

// Where the upload dialog hands its files and folders. Made within awaiting statements, where
// GCC 12 destroys an aggregate twice: harmless only while nothing of it needs destroying.
struct FileUploadTargets {
    UploadFileCubit& uploads;
    CopyActionCubit& copyAction;
    FileExistsCubit& fileExists;
};
static_assert(std::is_trivially_destructible_v<FileUploadTargets>, "see the note above");

// Chosen local files and folders before they are uploaded into the folder a tab shows: one name
// field per path (a file's name without its extension, which stays), folders under their own
// names. The upload queues every file under one name-conflict batch and copies every folder.
class FileUploadDialog : public QDialog {
    Q_OBJECT
public:
    FileUploadDialog(FileUploadTargets targets, std::shared_ptr<FileManagerCubit> tab,
                     QStringList paths, std::function<void()> onUploaded,
                     QWidget* parent = nullptr);

    QLineEdit* nameField(int index) const { return rows_.at(std::size_t(index)).field; }
    QLabel* errorLabel(int index) const { return rows_.at(std::size_t(index)).error; }
    // Checks the names and, when all may be used, queues everything and closes; false when a
    // name is refused (its row shows why).
    bool submit();

private:
    struct Row {
        QString path;
        QString extension;
        bool folder = false;
        QLineEdit* field = nullptr;
        QLabel* error = nullptr;
    };
    FileUploadTargets targets_;
    std::shared_ptr<FileManagerCubit> tab_;
    std::function<void()> onUploaded_;
    std::vector<Row> rows_;
};

// Opens the dialog (a click beside it does not close it) and completes when it is closed.
QCoro::Task<void> showFileUploadDialog(FileUploadTargets targets,
                                       std::shared_ptr<FileManagerCubit> tab, QStringList paths,
                                       std::function<void()> onUploaded, QWidget* parent);

}  // namespace corvanta
