#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "corvanta_ui/button.h"
#include "features/file_manager/cubit/toolbar_actions.h"

class QHBoxLayout;

namespace corvanta {

class CubitBase;

class ActionsQueueCubit;
class ActionsViewCubit;
class CVToolbar;
class Clock;
class SpinningIcon;
class CopyActionCubit;
class FileManagerCubit;
class ItemActionRunner;
class NotificationsCubit;
class TabsManagerCubit;
class Timer;
struct FileManagerFile;

// A toolbar entry as a button: an icon or a caption with a leading icon. With `writePermission`
// among its modes it is disabled while the selected tab's selection holds a read-only item.
class ToolbarButton : public CVButton {
public:
    struct Fields {
        std::optional<char16_t> icon = {};
        QWidget* iconWidget = nullptr;
        QString label = {};
        std::function<void()> onPressed = {};
        std::vector<file_manager::DisplayMode> displayModes = {};
        bool selected = false;
        QString tooltip = {};
    };
    // `readOnlySelection`: whether the selected tab's selection holds a read-only item.
    ToolbarButton(Fields fields, bool readOnlySelection, QWidget* parent = nullptr);
    const std::vector<file_manager::DisplayMode>& displayModes() const { return modes_; }

private:
    std::vector<file_manager::DisplayMode> modes_;
};

// A 24-pixel icon with a busy ring behind it while `loading`.
class ActionIcon : public QWidget {
    Q_OBJECT
public:
    ActionIcon(bool loading, std::optional<char16_t> icon = std::nullopt,
               QWidget* parent = nullptr);
    bool loading() const { return loading_; }
    void setLoading(bool loading);
    QSize sizeHint() const override { return {24, 24}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool loading_;
    std::optional<char16_t> icon_;
};

// The refresh icon, turning while the listing behind it loads.
class AdaptivRefreshIcon : public QWidget {
public:
    // Outside the file manager, `page` and `pageLoading` tell when the page's holder loads.
    AdaptivRefreshIcon(file_manager::ToolbarMode mode, FileManagerCubit* cubit,
                       QWidget* parent = nullptr, CubitBase* page = nullptr,
                       std::function<bool()> pageLoading = {});
    bool spinning() const { return spinning_; }
    QSize sizeHint() const override { return {24, 24}; }
    // From now on it turns while the tab selected in `toolbar` loads, whichever that is.
    void followSelected(file_manager::ToolbarCubit& toolbar);

private:
    void follow(FileManagerCubit* tab);
    void setSpinning(bool spinning);
    file_manager::ToolbarMode mode_;
    SpinningIcon* icon_ = nullptr;
    QPointer<FileManagerCubit> followed_;
    QMetaObject::Connection loading_;
    bool spinning_ = false;
};

// The framed row in which pages put their own toolbar controls, lined up with the toolbar.
class ToolbarActionsContainer : public QWidget {
public:
    explicit ToolbarActionsContainer(const QList<QWidget*>& children, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A square-cornered button of a page's toolbar controls.
class ToolbarActionsContainerButton : public CVButton {
public:
    ToolbarActionsContainerButton(char16_t icon, std::function<void()> onPressed,
                                  QString tooltip = {},
                                  CVButtonVariant variant = CVButtonVariant::text,
                                  QWidget* parent = nullptr);
};

// What the toolbar reads and calls besides the selection holder.
struct ToolbarServices {
    file_manager::ToolbarCubit& toolbar;
    Clock& clock;
    ItemActionRunner* actions = nullptr;
    CopyActionCubit* clipboard = nullptr;
    ActionsViewCubit* actionsView = nullptr;
    ActionsQueueCubit* queue = nullptr;
    // The page's tabs (split view); null outside the file manager.
    TabsManagerCubit* tabs = nullptr;
    std::function<bool()> sharingMode = {};
    std::function<bool(const QString& libraryId)> isAiDrive = {};
    std::function<bool(const FileManagerCubit& tab)> isLocalConnection = {};
    std::function<void(const QString& libraryId)> openAiChat = {};
    std::function<void()> showNotifications = {};
    // The news count on the bell; null: a bell without a count.
    NotificationsCubit* news = nullptr;
    // The refresh of the other pages, and whether their holder loads (the icon turns).
    std::function<void()> refreshPage = {};
    CubitBase* pageHolder = nullptr;
    std::function<bool()> pageLoading = {};
    // The user menu at the far right on wide layouts; none: no user menu.
    std::function<QWidget*(QWidget* parent)> userMenu = {};
};

// The strip over a page: the item group (entries on the selected tab, extra ones behind a More
// button) and the view group (notifications, split view, transfers, refresh).
class Toolbar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 42;
    static constexpr std::chrono::milliseconds kNoSelectionDelay{300};
    static constexpr int kMobileWidth = 768;

    Toolbar(ToolbarServices services, file_manager::ToolbarMode mode, QWidget* parent = nullptr);
    ~Toolbar() override;

    CVToolbar* itemGroup() const { return items_; }
    // The entries the item group shows now.
    const std::vector<file_manager::ActionEntry>& shownEntries() const { return shown_; }
    const std::vector<ToolbarButton*>& viewButtons() const { return viewButtons_; }
    bool isMobile() const { return mobile_; }
    bool noSelection() const { return noSelection_; }
    // Runs an entry of the item group as a press would.
    void trigger(file_manager::ItemAction action);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void toolbarChanged();
    void follow(FileManagerCubit* tab);
    void rebuild();
    void rebuildViewGroup();
    // The refresh entry's icon, turning while the selected tab loads.
    QWidget* refreshIcon();
    file_manager::ActionFacts facts() const;

    ToolbarServices services_;
    file_manager::ToolbarMode mode_;
    QHBoxLayout* row_;
    QWidget* itemFrame_;
    CVToolbar* items_;
    QWidget* viewFrame_ = nullptr;
    QHBoxLayout* viewRow_ = nullptr;
    QWidget* userMenu_ = nullptr;
    std::vector<ToolbarButton*> viewButtons_;
    std::vector<file_manager::ActionEntry> shown_;
    // The selection's facts of the listing and selection they were read from: a listing's
    // other changes (loading, rights of a new listing) come with a new listing or selection.
    struct SelectionMemo {
        std::shared_ptr<const void> listing;
        std::optional<SelectedIds> folders;
        std::optional<SelectedIds> files;
        bool hasError = false;
        QPointer<FileManagerCubit> tab;
        file_manager::ActionFacts facts;
        const FileManagerFile* first = nullptr;
    };
    mutable std::optional<SelectionMemo> selectionMemo_;
    bool built_ = false;
    QPointer<FileManagerCubit> followed_;
    QMetaObject::Connection followConnection_;
    std::unique_ptr<Timer> debounce_;
    bool pendingNoSelection_ = false;
    bool noSelection_ = false;
    bool mobile_ = false;
};

}  // namespace corvanta
