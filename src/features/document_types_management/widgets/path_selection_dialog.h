#pragma once

#include <qcoro/qcorotask.h>
#include <QMap>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "features/storage/models/file_manager_directory.h"

class QLabel;
class QLineEdit;
class QListWidget;

namespace corvanta {

class CVButton;
class IFileManagerRepository;

// Browses the folders of one library level by level, adds levels that do not exist yet and
// answers the chosen path. Creates nothing in the storage.
class PathSelectionDialog : public QWidget {
    Q_OBJECT
public:
    PathSelectionDialog(std::shared_ptr<IFileManagerRepository> repository,
                        std::optional<QString> basePath, QWidget* parent = nullptr);

    QString currentPath() const { return currentPath_; }
    bool loading() const { return loading_; }
    QListWidget* list() const { return list_; }
    // The ring shown in place of the list while a folder lists.
    QWidget* progress() const { return progress_; }
    CVButton* backButton() const { return back_; }
    // The failure of the last listing, shown instead of an empty folder; empty after a success.
    QString error() const { return error_; }
    QLineEdit* searchField() const { return search_; }
    // Rows shown: new levels first, then the listed folders, both filtered.
    QStringList shownNames() const;

    QCoro::Task<void> openEntry(int row);
    QCoro::Task<void> navigateBack();
    // Adds a level under the current path and enters it; names that are not offered are refused.
    QCoro::Task<void> addLevel(QString name);

Q_SIGNALS:
    void changed();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Directory {
        QString name;
        std::optional<QString> path;
        std::optional<QString> id;
    };
    QCoro::Task<void> navigate(QString path, std::optional<QString> id);
    void redraw();
    // The path in its box, shortened in the middle to the box's width.
    void showPath();
    std::shared_ptr<IFileManagerRepository> repository_;
    bool loading_ = false;
    QString currentPath_;
    QString filter_;
    std::vector<Directory> navigation_;
    std::vector<FileManagerDirectory> folders_;
    QMap<QString, std::vector<Directory>> newLevels_;
    QLabel* pathBox_ = nullptr;
    QLineEdit* search_ = nullptr;
    QListWidget* list_ = nullptr;
    QWidget* progress_ = nullptr;
    QLabel* errorLabel_ = nullptr;
    QString error_;
    CVButton* back_ = nullptr;
    int generation_ = 0;
};

// The dialog over `context`'s window; none when cancelled or dismissed.
QCoro::Task<std::optional<QString>> showPathSelectionDialog(
    QWidget* context, std::shared_ptr<IFileManagerRepository> repository,
    std::optional<QString> basePath = std::nullopt);

}  // namespace corvanta
