#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "corvanta_ui/button.h"
#include "features/file_manager/cubit/tabs_manager_cubit.h"
#include "features/file_manager/widget/directory_view/directory_view.h"

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVariantAnimation;

namespace corvanta {

class CVButton;
class FileManagerSingleton;
class IFileManagerFavorites;

// What the page needs besides the connection's tabs.
struct TabsPageContext {
    FileManagerSingleton& listings;
    DirectoryViewContext directory;
    // Whether a library is still among the connected ones.
    std::function<bool(const QString& libraryId)> libraryConnected;
    // The chooser shown in a tab without library (none: an empty card).
    std::function<QWidget*(const FileManagerTab& tab, QWidget* parent)> libraryChooser;
    // The selected connection's icon (empty: the bundled default).
    QString driveIconPath;
    // The favourite folders; null: tabs show no favourite and no star.
    IFileManagerFavorites* favorites = nullptr;
};

// What a tab shows beside its label.
struct TabLook {
    QString iconPath;
    // The tab's shown folder is known (its listing is made), and whether it is a favourite.
    bool folderKnown = false;
    bool favorite = false;
};

// The connection's icon on a tab: its picture inset by 4 pixels on a rounded square, in the
// primary colour when the tab's folder is a favourite, else in the theme's highlight colour.
class TabDriveIcon : public QWidget {
public:
    TabDriveIcon(bool open, const QString& iconPath, bool favorite, QWidget* parent = nullptr);
    bool isFavorite() const { return favorite_; }
    void setLook(bool open, const QString& iconPath, bool favorite);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap picture_;
    QString iconPath_;
    bool favorite_;
};

// The star that takes the icon's place while the pointer is over a tab whose folder is known:
// filled in the primary colour for a favourite, outlined otherwise. A press toggles it.
class TabFavIcon : public CVButton {
public:
    TabFavIcon(bool open, bool favorite, QWidget* parent = nullptr);
    bool isFavorite() const { return favorite_; }
    void setLook(bool open, bool favorite);

private:
    bool favorite_;
};

// One tab of a pane's strip: the connection icon, the label, the close button. A tab keeps its
// widget while it stays in its strip, so a new open state or hover moves its colour and inset
// there smoothly; a new last tab grows in and a closed one shrinks out first.
class FileManagerTabWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 175;
    // A tab that is neither open, hovered nor a drag's target sits this far in at top and bottom.
    static constexpr int kInset = 6;
    // How much of the primary colour lies over the card: the open tab's, a drag target's.
    static constexpr double kOpenTint = 0.2;
    static constexpr double kDragTint = 0.5;
    // The drag data of a tab moved within its strip.
    static constexpr const char* kDragFormat = "application/x-corvanta-tab";

    FileManagerTabWidget(const FileManagerTab& tab, bool open, int pane, TabLook look = {},
                         QWidget* parent = nullptr);
    // The tab's newest record, open state, pane and look.
    void setTab(const FileManagerTab& tab, bool open, int pane, TabLook look);
    // Grows from no width to its full width.
    void growIn();
    // Shrinks to no width, then asks to be closed (at once while transitions do not animate).
    void shrinkOut();
    CVButton* closeButton() const { return close_; }
    TabDriveIcon* driveIcon() const { return icon_; }
    TabFavIcon* favIcon() const { return fav_; }
    const QString& tabId() const { return tabId_; }
    QString label() const;
    bool isHovered() const { return hovered_; }
    bool isOpen() const { return open_; }
    bool isClosing() const { return closing_; }
    // A drag of the program's items has this tab as its target (it takes no drop, see below).
    bool isDragOver() const { return dragOver_; }
    void setDragOver(bool on);
    // The inset drawn now (0 … kInset) and the primary colour's share over the card
    // (0 … kDragTint).
    double inset() const { return inset_; }
    double tint() const { return tint_; }

Q_SIGNALS:
    void openRequested();
    void closeRequested();
    void favoriteToggled();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setHovered(bool hovered);
    // Moves the inset and the tint towards what the open, hovered and drag states ask, and sizes
    // the close button.
    void settleLook();
    void animate(double& value, QPointer<QVariantAnimation>& running, double target);
    QString tabId_;
    int pane_;
    bool open_;
    bool folderKnown_;
    bool hovered_ = false;
    bool dragOver_ = false;
    bool closing_ = false;
    double inset_;
    double tint_;
    QPointer<QVariantAnimation> insetMove_;
    QPointer<QVariantAnimation> tintMove_;
    QPointer<QVariantAnimation> widthMove_;
    QPoint pressedAt_;
    QLabel* label_;
    TabDriveIcon* icon_;
    TabFavIcon* fav_;
    CVButton* close_;
};

// A connection's tabs in one or two panes, each pane its strip over its open tab's content.
// The open tab's listing holder lives while its content is shown.
class TabsManagerView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kStripHeight = 42;

    TabsManagerView(TabsManagerCubit& tabs, TabsPageContext context, QWidget* parent = nullptr);
    ~TabsManagerView() override;

    bool isMobile() const { return mobile_; }
    int shownPanes() const { return int(panes_.size()); }
    QList<FileManagerTabWidget*> tabsOf(int pane) const;
    CVButton* addButton(int pane) const;
    QWidget* contentOf(int pane) const;
    FileManagerCubit* holderOf(int pane) const;
    // A tab of `pane` dropped at `x` in its strip moves there; tabs of other panes stay.
    void moveDroppedTab(int pane, const QString& tabId, int x);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Pane;
    void rebuild();
    void fillStrip(Pane& pane, int index, const TabPane& tabs, const QString& openId);
    // Opens, closes and stars the tab of `widget`, found by its id when the press comes.
    void connectTab(FileManagerTabWidget* widget);
    std::optional<FileManagerTab> tabById(const QString& id) const;
    // After the new tab has grown in, the strip of `pane` scrolls to its end.
    void scrollNewTabIntoSight(int pane);
    void showContent(Pane& pane, const FileManagerTab* open);
    void dropContent(Pane& pane);
    // The frame round the active pane, shown while two panes are.
    void placeOutline();
    // The toolbar acts on a tab this view shows: when the tab it acted on is no longer shown (a
    // new tab took its pane, it was closed, it belongs to another connection), the open tab of
    // that pane takes its place, so that no entry of a tab out of sight stays offered.
    void keepToolbarOnShownTab();

    TabsManagerCubit& tabs_;
    TabsPageContext context_;
    QHBoxLayout* row_;
    std::vector<std::unique_ptr<Pane>> panes_;
    bool mobile_ = false;
    QWidget* outline_ = nullptr;
    // The pane of the tab the toolbar acted on last.
    int selectedPane_ = 0;
};

}  // namespace corvanta
