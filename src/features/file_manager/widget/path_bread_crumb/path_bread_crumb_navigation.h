#pragma once

#include <QWidget>
#include <memory>

#include "features/file_manager/utils/path_crumbs.h"

class QScrollArea;

namespace corvanta {

class CVButton;

// Where an item lies, as a row of crumbs: its connection, its library and the folders of its
// path. A click on the library or a folder opens that place in a new tab.
class PathBreadCrumbNavigation : public QWidget {
    Q_OBJECT
public:
    struct Input {
        std::shared_ptr<IFileManagerRepository> repository;
        QString path;
        QString itemName;
        bool closeAfterOpening = false;
        bool itemIsFolder = false;
    };
    PathBreadCrumbNavigation(PathCrumbOpener& opener, Input input, QWidget* parent = nullptr);

    const PathCrumbs& crumbs() const { return crumbs_; }
    // The clickable crumbs, from the library's on (position 1, 2, …).
    const QList<CVButton*>& crumbButtons() const { return buttons_; }
    QString connectionText() const { return connectionText_; }
    QScrollArea* row() const { return scroll_; }
    // Runs a click on the crumb at a position (1: the library).
    QCoro::Task<bool> openCrumb(int position);

Q_SIGNALS:
    // The place was opened and the showing route should close.
    void closeRequested();

private:
    PathCrumbOpener& opener_;
    Input input_;
    PathCrumbs crumbs_;
    QString connectionText_;
    QList<CVButton*> buttons_;
    QScrollArea* scroll_;
};

}  // namespace corvanta
