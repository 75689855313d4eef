#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "features/file_manager/cubit/file_manager_cubit.h"

class QHBoxLayout;
class QStackedLayout;

namespace corvanta {

class AppSettingsCubit;
class AuthCubit;
class AvatarPhotoCache;
class CVButton;
class Clock;
class CopyActionCubit;
class FileDragDropCubit;
class ItemActionRunner;
class ResizeColumnCubit;
class ThumbnailsCache;
class Timer;
namespace file_manager {
class ToolbarCubit;
}

// The folder filter box: reports its text to the holder 500 ms after the last edit, only when
// it differs from the text reported last and from the holder's filter; the clear button lists
// the folder without a filter at once.
class DirectorySearch : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDebounce{500};
    static constexpr std::chrono::milliseconds kCollapseDelay{300};
    static constexpr int kWideWidth = 260;
    static constexpr int kNarrowWidth = 52;

    DirectorySearch(FileManagerCubit& cubit, Clock& clock, QWidget* parent = nullptr);
    ~DirectorySearch() override;
    void setNarrow(bool narrow);
    bool isExpanded() const { return expanded_; }
    QLineEdit* edit() const { return edit_; }
    CVButton* clearButton() const { return clear_; }
    CVButton* searchButton() const { return searchButton_; }

Q_SIGNALS:
    void expandedChanged(bool expanded);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void edited(const QString& text);
    void report();
    void relayout();
    FileManagerCubit& cubit_;
    QLineEdit* edit_;
    CVButton* clear_;
    CVButton* searchButton_;
    QLabel* icon_;
    std::unique_ptr<Timer> debounce_;
    std::unique_ptr<Timer> collapse_;
    QString pending_;
    QString reported_;
    bool narrow_ = false;
    bool expanded_ = false;
};

// The bar above a listing: history buttons, breadcrumb, view-mode switch and search.
class DirectoryHeader : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 42;
    static constexpr int kNarrowWidth = 500;
    // `rootLabel`: the library's description, the label of the root crumb.
    DirectoryHeader(FileManagerCubit& cubit, Clock& clock, QString rootLabel,
                    QWidget* parent = nullptr);
    CVButton* backButton() const { return back_; }
    CVButton* forwardButton() const { return forward_; }
    CVButton* viewModeButton() const { return mode_; }
    DirectorySearch* search() const { return search_; }
    QList<CVButton*> crumbs() const { return crumbs_; }
    // A drag of the program's items resting on a crumb or a history button presses it.
    void enableDragHover(Clock& clock);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildCrumbs();
    // Shortens the crumbs before the shown folder to the breadcrumb's width.
    void fitCrumbs();
    void showHistory();
    void applyExpanded();
    FileManagerCubit& cubit_;
    QString rootLabel_;
    CVButton* back_;
    CVButton* forward_;
    QWidget* crumbsBox_;
    QHBoxLayout* crumbsLayout_;
    QList<CVButton*> crumbs_;
    QStringList crumbLabels_;
    // The chevron before crumb i + 1 is entry i.
    QList<QWidget*> chevrons_;
    QList<QWidget*> dividers_;
    CVButton* mode_;
    DirectorySearch* search_;
    bool expanded_ = false;
    Clock* dragClock_ = nullptr;
};

// The line under a listing: size, item count and selected count, separated by " | ".
class DirectoryFooter : public QLabel {
public:
    explicit DirectoryFooter(FileManagerCubit& cubit, QWidget* parent = nullptr);
};

// The cover over a tab's content while its listing has an error: a missing folder offers the
// library root, any other error a sign-in check and reload.
class FileManagerErrorOverlay : public QWidget {
    Q_OBJECT
public:
    // `checkAuth`: the sign-in check run before a reload (none: reload at once). In sharing
    // mode no cover is shown.
    FileManagerErrorOverlay(FileManagerCubit& cubit, QWidget* content,
                            std::function<QCoro::Task<void>()> checkAuth = {},
                            bool sharingMode = false, QWidget* parent = nullptr);
    QWidget* cover() const { return cover_; }
    bool detailsShown() const { return details_; }
    // In sharing mode a listing refused with 403 (an expired link) calls this.
    void setLinkExpired(std::function<void()> linkExpired) {
        linkExpired_ = std::move(linkExpired);
    }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    QCoro::Task<void> checkAndReload();
    FileManagerCubit& cubit_;
    QWidget* content_;
    QWidget* cover_;
    std::function<QCoro::Task<void>()> checkAuth_;
    std::function<void()> linkExpired_;
    bool sharing_;
    bool details_ = false;
};

// Everything a directory view needs besides its tab's holder.
struct DirectoryViewContext {
    AppSettingsCubit& settings;
    file_manager::ToolbarCubit& toolbar;
    Clock& clock;
    ThumbnailsCache* thumbnails = nullptr;
    QString connectionId;
    bool localConnection = false;
    QString rootLabel;
    std::function<QCoro::Task<void>()> checkAuth;
    // The actions of the context menus and the clipboard keys; null: neither.
    ItemActionRunner* actions = nullptr;
    bool sharingMode = false;
    // In sharing mode, a listing refused with 403: tells the user the link has expired.
    std::function<void()> linkExpired = {};
    // The page's drag state; null: no drag and drop.
    FileDragDropCubit* drag = nullptr;
    // Where files dragged out to other programs are written.
    QString dragFolder = {};
    // A press on a file's tag chip: the tag and the pressed text; none: chips do nothing.
    std::function<void(const FileTag& tag, const QString& text)> tagPressed = {};
    // Users' photos for the list's people columns; null: initials.
    AvatarPhotoCache* photos = nullptr;
    // The sign-in holder: the listing loads again when its connection gets its credentials
    // back; null: it does not.
    AuthCubit* auth = nullptr;
};

// A tab's listing: the list or tile presentation by the holder's view mode, with its own column
// widths. Pressing into it makes its tab the active one.
class DirectoryView : public QWidget {
    Q_OBJECT
public:
    DirectoryView(FileManagerCubit& cubit, DirectoryViewContext context, QWidget* parent = nullptr);
    ~DirectoryView() override;
    QWidget* content() const { return content_; }
    ResizeColumnCubit& widths() const { return *widths_; }

    // The notice over a listing without rows (an empty folder, a filter that finds nothing).
    QLabel* emptyNotice() const { return emptyText_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showMode(DirectoryViewMode mode);
    // Shows or hides the empty listing's notice for the state and the shown rows.
    void showEmptyNotice();
    void select();
    // Right clicks and clipboard keys of the shown presentation.
    void wireActions();
    // Its drag source and drop region.
    void wireDragAndDrop();
    // The menu for a row of the data source (-1: the empty area) at `globalPos`.
    void openMenu(int row, QPoint globalPos);
    FileManagerCubit& cubit_;
    DirectoryViewContext context_;
    std::unique_ptr<ResizeColumnCubit> widths_;
    QWidget* content_ = nullptr;
    QStackedLayout* stack_;
    QWidget* empty_ = nullptr;
    QLabel* emptyText_ = nullptr;
};

// The content of a tab with a library: header, listing and footer under the error cover.
class FileManagerView : public QWidget {
public:
    FileManagerView(FileManagerCubit& cubit, DirectoryViewContext context,
                    QWidget* parent = nullptr);
    DirectoryHeader* header() const { return header_; }
    DirectoryView* view() const { return view_; }
    DirectoryFooter* footer() const { return footer_; }
    FileManagerErrorOverlay* overlay() const { return overlay_; }

private:
    DirectoryHeader* header_;
    DirectoryView* view_;
    DirectoryFooter* footer_;
    FileManagerErrorOverlay* overlay_;
};

}  // namespace corvanta
