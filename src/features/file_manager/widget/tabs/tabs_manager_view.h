#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "features/file_manager/cubit/tabs_manager_cubit.h"
#include "features/file_manager/widget/directory_view/directory_view.h"

class QHBoxLayout;
class QLabel;
class QScrollArea;

namespace corvanta {

class CVButton;
class FileManagerSingleton;

// What the page needs besides the connection's tabs.
struct TabsPageContext {
    FileManagerSingleton& listings;
    DirectoryViewContext directory;
    // Whether a library is still among the connected ones.
    std::function<bool(const QString& libraryId)> libraryConnected;
    // The chooser shown in a tab without library (none: an empty card).
    std::function<QWidget*(const FileManagerTab& tab, QWidget* parent)> libraryChooser;
};

// One tab of a pane's strip: the connection icon, the label, the close button.
class FileManagerTabWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 175;
    FileManagerTabWidget(const FileManagerTab& tab, bool open, QWidget* parent = nullptr);
    CVButton* closeButton() const { return close_; }
    QString label() const;

Q_SIGNALS:
    void openRequested();
    void closeRequested();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool open_;
    bool hovered_ = false;
    QLabel* label_;
    CVButton* close_;
};

// A connection's tabs in one or two panes, each pane its strip over its open tab's content.
// The open tab's listing holder lives while its content is shown.
class TabsManagerView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kStripHeight = 42;
    static constexpr int kMobileWidth = 768;

    TabsManagerView(TabsManagerCubit& tabs, TabsPageContext context, QWidget* parent = nullptr);
    ~TabsManagerView() override;

    bool isMobile() const { return mobile_; }
    int shownPanes() const { return int(panes_.size()); }
    QList<FileManagerTabWidget*> tabsOf(int pane) const;
    CVButton* addButton(int pane) const;
    QWidget* contentOf(int pane) const;
    FileManagerCubit* holderOf(int pane) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Pane;
    void rebuild();
    void fillStrip(Pane& pane, int index, const TabPane& tabs, const QString& openId);
    void showContent(Pane& pane, const FileManagerTab* open);
    void dropContent(Pane& pane);

    TabsManagerCubit& tabs_;
    TabsPageContext context_;
    QHBoxLayout* row_;
    std::vector<std::unique_ptr<Pane>> panes_;
    bool mobile_ = false;
};

}  // namespace corvanta
