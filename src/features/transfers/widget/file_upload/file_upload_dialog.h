#pragma once

#include <qcoro/qcorotask.h>
#include <QStringList>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "corvanta_ui/dialog.h"

class QAbstractButton;
class QLabel;
class QLineEdit;
class QScrollArea;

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
// names, in a list that scrolls when it is longer than the window has room for. The upload
// queues every file under one name-conflict batch and copies every folder.
class FileUploadDialog : public CorvantaDialog {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 600;

    FileUploadDialog(FileUploadTargets targets, std::shared_ptr<FileManagerCubit> tab,
                     QStringList paths, std::function<void()> onUploaded,
                     QWidget* parent = nullptr);

    QLineEdit* nameField(int index) const { return rows_.at(std::size_t(index)).field; }
    QLabel* errorLabel(int index) const { return rows_.at(std::size_t(index)).error; }
    QScrollArea* rowsArea() const { return scroll_; }
    QAbstractButton* uploadButton() const;
    // Checks the names and, when all may be used, queues everything and closes; false when a
    // name is refused (its row shows why).
    bool submit();

    struct Row {
        QString path;
        QString extension;
        bool folder = false;
        QLineEdit* field = nullptr;
        QLabel* error = nullptr;
    };
    // The dialog's body: the divider and the scrolling rows.
    struct Body {
        QWidget* content = nullptr;
        QScrollArea* scroll = nullptr;
        std::vector<Row> rows;
    };

private:
    FileUploadDialog(FileUploadTargets targets, std::shared_ptr<FileManagerCubit> tab,
                     const QString& title, Body body, std::function<void()> onUploaded,
                     QWidget* parent);

    FileUploadTargets targets_;
    std::shared_ptr<FileManagerCubit> tab_;
    std::function<void()> onUploaded_;
    QScrollArea* scroll_;
    std::vector<Row> rows_;
};

// Opens the dialog (a click beside it does not close it) and completes when it is closed.
QCoro::Task<void> showFileUploadDialog(FileUploadTargets targets,
                                       std::shared_ptr<FileManagerCubit> tab, QStringList paths,
                                       std::function<void()> onUploaded, QWidget* parent);

}  // namespace corvanta
