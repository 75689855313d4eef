/*
 * Turns the state of the selected tab, the clipboard and the transfers into toolbar entries and
 * sends a press on one of them to the item action runner. Changes arrive as signals of the holders
 * in ToolbarServices: rebuild() gathers them through facts() and replaces the entries when the
 * resulting list differs, and trigger() checks that same list before it acts. Beside the entries,
 * rebuildViewGroup() builds a framed group for notifications, split view, transfers and refresh,
 * which is hidden in a narrow layout. The flag for a missing selection follows the toolbar state
 * through a delay, so that a short gap between two tabs does not show.
 */
#include "features/file_manager/widget/toolbar/toolbar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/bind.h"
#include "corvanta_ui/icon_cache.h"
#include "corvanta_ui/material_icons.h"
#include "corvanta_ui/toolbar.h"
#include "features/file_manager/cubit/file_manager_cubit.h"
#include "features/file_manager/cubit/tabs_manager_cubit.h"
#include "features/file_manager/cubit/toolbar_state.h"
#include "features/file_manager/widget/toolbar/item_action_runner.h"
#include "features/notifications/widget/notifications_dialog.h"
#include "features/storage/repositories/i_file_manager_repository.h"
#include "features/transfers/cubit/actions_queue/actions_queue_cubit.h"
#include "features/transfers/cubit/actions_view/actions_view_cubit.h"
#include "features/transfers/cubit/copy_action/copy_action_cubit.h"
#include "layout_utils/layout_utils.h"
#include "utils/clock.h"
#include "utils/localization.h"

namespace corvanta {

using file_manager::ActionEntry;
using file_manager::ActionFacts;
using file_manager::DisplayMode;
using file_manager::ItemAction;
using file_manager::ToolbarMode;

namespace {

constexpr char16_t kNotificationsGlyph = 0xe7f4;
constexpr char16_t kSplitGlyph = 0xe949;
constexpr int kFrameRadius = 10;

// The frame of a group: the card colour with a one-pixel outline, rounded by 10.
void paintGroupFrame(QWidget* w) {
    const CVThemeData& theme = cvThemeOf(w);
    QPainter p(w);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset puts the one-pixel pen on whole pixels: for a width of 100 the path
    // runs from 0.5 to 99.5, and the outline covers the first and the last column without being
    // cut off.
    path.addRoundedRect(QRectF(w->rect()).adjusted(0.5, 0.5, -0.5, -0.5), kFrameRadius,
                        kFrameRadius);
    p.fillPath(path, theme.card);
    // A theme without a valid hint colour gets a light grey outline instead.
    p.setPen(QPen(theme.hint.isValid() ? withOpacity(theme.hint, 0.4) : Qt::lightGray, 1));
    p.drawPath(path);
}

class GroupFrame : public QWidget {
public:
    using QWidget::QWidget;
    // Cleared by the toolbar when the group has no content, so that no empty frame is drawn.
    bool framed = true;

protected:
    void paintEvent(QPaintEvent*) override {
        if (framed) paintGroupFrame(this);
    }
};

QString captionOf(const ActionEntry& e) {
    // A literal caption is shown as it is, any other is a translation key. The suffix is appended
    // after translating and is never looked up.
    return (e.literal ? e.caption : corvanta::tr(e.caption)) + e.suffix;
}

void paintGlyph(QPainter& p, const QRectF& box, char16_t glyph, const QColor& color) {
    QFont font(cv::materialIconsFamily());
    // The glyph is as tall as its box, cut to whole pixels: the box of 16.8 that ActionIcon uses
    // while loading gives a font of 16 pixels.
    font.setPixelSize(int(box.height()));
    p.setFont(font);
    p.setPen(color);
    p.drawText(box, Qt::AlignCenter, QString(QChar(glyph)));
}

}  // namespace

// ---- ToolbarButton

ToolbarButton::ToolbarButton(Fields f, bool readOnlySelection, QWidget* parent)
    : CVButton(f.selected ? CVButtonVariant::soft : CVButtonVariant::text, parent),
      modes_(std::move(f.displayModes)) {
    const CVThemeData& theme = cvThemeOf(parent);
    setColor(f.selected ? theme.primaryColor() : theme.onSurface());
    // Three forms exclude each other: a widget without a label becomes the content, a label takes
    // the glyph in front of it, and a glyph alone becomes the content. In the first case the
    // button takes the icon widget over, so the caller may create it without a parent.
    if (f.iconWidget && f.label.isEmpty()) {
        setChildWidget(f.iconWidget);
    } else if (!f.label.isEmpty()) {
        setText(f.label);
        if (f.icon) setLeadingGlyph(f.icon);
    } else if (!f.iconWidget && f.icon) {
        setChildGlyph(f.icon);
    }
    // Both must hold: the selection is read-only and the button is one that needs write
    // permission. Such a button stays visible but disabled, and its tooltip gives the reason.
    const bool readOnly =
        readOnlySelection &&
        std::find(modes_.begin(), modes_.end(), DisplayMode::writePermission) != modes_.end();
    setEnabled(f.onPressed && !readOnly);
    QString hover = f.tooltip;
    if (readOnly) hover = corvanta::tr("file_manager.read_only_selected");
    setToolTip(hover);
    // A button without a label is named after its own tooltip, even when the read-only text
    // replaces that tooltip on screen.
    setAccessibleName(!f.label.isEmpty() ? f.label : f.tooltip);
    // The handler is moved away here, so this has to stay behind setEnabled(), which still tests
    // it.
    if (f.onPressed) connect(this, &QAbstractButton::clicked, this, std::move(f.onPressed));
}

// ---- ActionIcon

ActionIcon::ActionIcon(bool loading, std::optional<char16_t> icon, QWidget* parent)
    : QWidget(parent), loading_(loading), icon_(icon) {
    setFixedSize(24, 24);
    // Clicks pass through to the button that holds the icon.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ActionIcon::setLoading(bool loading) {
    if (loading_ == loading) return;
    loading_ = loading;
    update();
}

void ActionIcon::paintEvent(QPaintEvent*) {
    const CVThemeData& theme = cvThemeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, 24, 24);
    if (loading_) {
        p.setPen(QPen(theme.primaryColor(), 2));
        // Qt counts angles in sixteenths of a degree, from three o'clock and counter-clockwise.
        // The arc starts at the top (90) and runs 270 degrees clockwise to nine o'clock, leaving
        // the upper left quarter open. The inset of 1 keeps the pen of width 2 inside the box.
        p.drawArc(box.adjusted(1, 1, -1, -1), 90 * 16, -270 * 16);
    }
    // While loading, the glyph shrinks to make room for the arc: 12 - 12 * 0.7 = 3.6 is its left
    // and top edge, 24 * 0.7 = 16.8 its size, so it stays centred.
    const double scale = loading_ ? 0.7 : 1.0;
    const QRectF inner(12 - 12 * scale, 12 - 12 * scale, 24 * scale, 24 * scale);
    paintGlyph(p, inner, icon_.value_or(0xe2bd /* cloud */), theme.primaryColor());
}

// ---- AdaptivRefreshIcon

AdaptivRefreshIcon::AdaptivRefreshIcon(ToolbarMode mode, FileManagerCubit* cubit, QWidget* parent,
                                       CubitBase* page, std::function<bool()> pageLoading)
    : QWidget(parent), mode_(mode) {
    setFixedSize(24, 24);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Leaves the icon empty in this mode; setSpinning() therefore checks icon_ before using it.
    if (mode == ToolbarMode::smartChat) return;
    icon_ = new SpinningIcon(icons::refresh, false, this);
    icon_->setGeometry(rect());
    icon_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Pages other than the file manager report their loading through a callback. It is asked once
    // for the start value and again on each change of the page's holder, so both must be given.
    if (mode != ToolbarMode::fileManager && page && pageLoading) {
        setSpinning(pageLoading());
        connect(page, &CubitBase::changed, this,
                [this, pageLoading] { setSpinning(pageLoading()); });
    }
    if (mode == ToolbarMode::fileManager) follow(cubit);
}

void AdaptivRefreshIcon::followSelected(file_manager::ToolbarCubit& toolbar) {
    if (mode_ != ToolbarMode::fileManager) return;
    // The toolbar state is watched through a guarded pointer, and its selected tab is taken once
    // now and again on each change. In the other modes the spinning belongs to the page, so
    // nothing is connected.
    QPointer<file_manager::ToolbarCubit> watched(&toolbar);
    const auto update = [this, watched] {
        if (watched) follow(watched->state().selectedFileManager.data());
    };
    update();
    connect(&toolbar, &CubitBase::changed, this, update);
}

void AdaptivRefreshIcon::follow(FileManagerCubit* tab) {
    // A tab that is already followed is not connected a second time, which matters because each
    // change of the toolbar state ends up here.
    if (followed_.data() == tab && (tab || !loading_)) return;
    // The old tab must be let go first, or its loading would go on turning the icon of the new
    // one.
    QObject::disconnect(loading_);
    followed_ = tab;
    if (!tab) return setSpinning(false);
    QPointer<FileManagerCubit> watched(tab);
    loading_ = connect(tab, &CubitBase::changed, this, [this, watched] {
        if (watched) setSpinning(watched->state().loading);
    });
    // The signal reports later changes; a tab that is already loading has to be read here.
    setSpinning(tab->state().loading);
}

void AdaptivRefreshIcon::setSpinning(bool spinning) {
    // Tabs report many changes that leave the loading flag alone; these do not reach the
    // animation.
    if (spinning == spinning_) return;
    spinning_ = spinning;
    if (icon_) icon_->setSpinning(spinning);
}

// ---- ToolbarActionsContainer

ToolbarActionsContainer::ToolbarActionsContainer(const QList<QWidget*>& children, QWidget* parent)
    : QWidget(parent) {
    setFixedHeight(Toolbar::kHeight);
    auto* row = new QHBoxLayout(this);
    // The margin of one pixel leaves the outline drawn by paintGroupFrame() uncovered by the
    // children.
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(0);
    for (QWidget* child : children) row->addWidget(child);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void ToolbarActionsContainer::paintEvent(QPaintEvent*) {
    paintGroupFrame(this);
}

ToolbarActionsContainerButton::ToolbarActionsContainerButton(char16_t icon,
                                                             std::function<void()> onPressed,
                                                             QString tooltip,
                                                             CVButtonVariant variant,
                                                             QWidget* parent)
    : CVButton(variant, parent) {
    setChildGlyph(icon);
    // Without a handler the button is shown disabled. The test comes before the handler is moved
    // into the connection.
    setEnabled(bool(onPressed));
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    if (onPressed) connect(this, &QAbstractButton::clicked, this, std::move(onPressed));
}

// ---- Toolbar

Toolbar::Toolbar(ToolbarServices services, ToolbarMode mode, QWidget* parent)
    : QWidget(parent),
      services_(std::move(services)),
      mode_(mode),
      row_(new QHBoxLayout(this)),
      itemFrame_(new GroupFrame(this)),
      items_(new CVToolbar(itemFrame_)),
      debounce_(services_.clock.createTimer()) {
    setObjectName(QStringLiteral("Toolbar"));
    setAccessibleName(corvanta::tr("file_manager.toolbar.actions"));
    setFixedHeight(kHeight);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(8);
    auto* itemRow = new QHBoxLayout(itemFrame_);
    itemRow->setContentsMargins(1, 1, 1, 1);
    itemRow->addWidget(items_);
    items_->setShowDividers(true);
    items_->setAccessibleName(corvanta::tr("file_manager.toolbar.actions"));
    row_->addWidget(itemFrame_, 1);
    // A first estimate from the window's width, which may still be unknown here; resizeEvent()
    // corrects it once there is a real size.
    mobile_ = window() && window()->width() > 0 && window()->width() <= kMobileWidth;

    // Set directly, without the delay, so that the first entries already match the state at
    // construction.
    noSelection_ = !services_.toolbar.state().selectedFileManager;
    cv::bind(services_.toolbar, this,
             [this](const file_manager::ToolbarState&) { toolbarChanged(); });
    if (services_.clipboard)
        connect(services_.clipboard, &CubitBase::changed, this, [this] { rebuild(); });
    if (services_.actionsView)
        connect(services_.actionsView, &CubitBase::changed, this, [this] { rebuildViewGroup(); });
    if (services_.queue)
        connect(services_.queue, &CubitBase::changed, this, [this] {
            const bool busy = !services_.queue->state().activeActions().empty();
            // The icons are updated in place: a progress report of the queue then does not rebuild
            // the whole view group.
            for (auto* icon : findChildren<ActionIcon*>()) icon->setLoading(busy);
        });
    if (services_.tabs)
        connect(services_.tabs, &CubitBase::changed, this, [this] { rebuildViewGroup(); });
    rebuild();
    rebuildViewGroup();
}

Toolbar::~Toolbar() {
    // The members are destroyed before QObject drops its connections, so a change of the tab in
    // between could still call rebuild(). Cutting the connection first rules that out.
    QObject::disconnect(followConnection_);
}

// Starts the delay when the flag changes or when no delay is running. Repeated reports of the same
// value leave a running delay alone, so a busy state cannot keep pushing it back. A tab lost and
// then found sets the pending flag to true and back to false, and the timer takes over false.
void Toolbar::toolbarChanged() {
    FileManagerCubit* tab = services_.toolbar.state().selectedFileManager.data();
    follow(tab);
    // A selection lost and found again within the delay does not make the entries flicker.
    const bool lost = tab == nullptr;
    if (lost != pendingNoSelection_ || !debounce_->isActive()) {
        pendingNoSelection_ = lost;
        // The entries are read again even when the flag stays: a tab found and lost within the
        // delay was shown meanwhile, and its entries must not outlive it.
        debounce_->start(kNoSelectionDelay, false, [this] {
            noSelection_ = pendingNoSelection_;
            rebuild();
        });
    }
    // A found tab is read at once. noSelection_ may still have its old value in this pass; the
    // rebuild at the end of the delay uses the new one.
    if (tab) rebuild();
}

void Toolbar::follow(FileManagerCubit* tab) {
    // Called on every change of the toolbar state, most of which keep the tab; reconnecting is
    // needed only for another one.
    if (followed_.data() == tab) return;
    QObject::disconnect(followConnection_);
    followed_ = tab;
    // The listing's rights and error state change without a new selection.
    if (tab) followConnection_ = connect(tab, &CubitBase::changed, this, [this] { rebuild(); });
}

// Collects what the choice of entries depends on. The part derived from the selection is
// remembered in selectionMemo_, because it can be costly for a big folder; the rest is read on
// each call.
ActionFacts Toolbar::facts() const {
    ActionFacts f;
    FileManagerCubit* tab = services_.toolbar.state().selectedFileManager.data();
    if (tab) {
        const FileManagerState& s = tab->state();
        // Read from the listing itself: its selection changes before the toolbar state hears of
        // it. A select-all of a big folder is heard twice (the listing, then the toolbar state):
        // the selection is read once.
        const auto same = [](const std::optional<SelectedIds>& a,
                             const std::optional<SelectedIds>& b) {
            // Two absent selections are equal, an absent and a present one are not, and two
            // present ones are compared by sameAs().
            return a.has_value() == b.has_value() && (!a || a->sameAs(*b));
        };
        // The memo holds a shared pointer to the listing, so the compared address cannot be reused
        // by a newer listing in the meantime.
        std::shared_ptr<const void> listing =
            s.directory ? std::shared_ptr<const void>(s.directory->share()) : nullptr;
        auto& memo = selectionMemo_;
        // Everything the remembered facts are derived from is compared here: the tab, the listing,
        // its error flag and both selections. A further input to the selection facts has to be
        // added to this test, or old entries would stay on screen.
        if (!memo || memo->tab.data() != tab || memo->listing != listing ||
            memo->hasError != s.hasError || !same(memo->folders, s.selectedDirectories) ||
            !same(memo->files, s.selectedFiles)) {
            SelectionMemo next{listing, s.selectedDirectories, s.selectedFiles, s.hasError, tab,
                               {}};
            file_manager::fillSelectionFacts(
                next.facts, s, file_manager::displayModeOf(s.selectedDirectories, s.selectedFiles),
                std::nullopt);
            if (auto files = s.selectedFileManagerFiles(); files && !files->empty())
                next.first = &(*files)[0];
            memo = std::move(next);
        }
        // Works on a copy, so what is filled in below does not enter the memo. Repository,
        // connection and clipboard are not part of the comparison above and may change while the
        // selection stays.
        f = memo->facts;
        file_manager::fillRepositoryFacts(f, tab->repository(), memo->first);
        f.localConnection = services_.isLocalConnection && services_.isLocalConnection(*tab);
        f.aiDrive = services_.isAiDrive && services_.isAiDrive(tab->libraryId());
    } else {
        // Without a tab there is no selection to derive a mode from, so the mode of the toolbar
        // state is used.
        f.mode = services_.toolbar.state().currentMode;
    }
    if (services_.clipboard) file_manager::fillClipboardFacts(f, services_.clipboard->state());
    f.sharingMode = services_.sharingMode && services_.sharingMode();
    // Tells the choice of entries which actions the runner has no dialog for.
    if (services_.actions) f.withoutDialog = services_.actions->withoutDialog();
    return f;
}

void Toolbar::rebuild() {
    const ActionFacts f = facts();
    auto shown = file_manager::shownToolbarItems(f, mode_, noSelection_);
    // Most changes of a listing (its loading flag, a repeated selection) keep the entries.
    if (built_ && shown == shown_) return;
    built_ = true;
    shown_ = std::move(shown);
    std::vector<CVToolbarItem> items;
    const CVThemeData& theme = cvThemeOf(this);
    // The handlers are stored in the toolbar items; through the guarded pointer a press that comes
    // after the toolbar is gone does nothing.
    QPointer<Toolbar> self(this);
    // A std::function rather than a plain lambda, because it calls itself for the sub-entries.
    std::function<CVToolbarItem(const ActionEntry&)> map = [&](const ActionEntry& e) {
        CVToolbarItem item;
        item.label = captionOf(e);
        item.icon = e.icon;
        item.tooltip = e.tooltip.isEmpty() ? QString() : corvanta::tr(e.tooltip);
        if (e.selected) item.color = theme.primaryColor();
        // Set after the selected colour, so an entry that is both selected and disabled looks
        // disabled.
        if (e.disabled) item.color = theme.disabled;
        const ItemAction action = e.action;
        const bool disabled = e.disabled;
        // An entry with sub-entries gets no handler of its own; its sub-entries carry the actions.
        if (e.subEntries.empty())
            item.onPressed = [self, action, disabled] {
                if (self && !disabled) self->trigger(action);
            };
        for (const auto& sub : e.subEntries) item.subItems.push_back(map(sub));
        return item;
    };
    for (const auto& e : shown_) items.push_back(map(e));
    items_->setItems(std::move(items));
    // The cast holds because the constructor creates itemFrame_ as a GroupFrame.
    auto* frame = static_cast<GroupFrame*>(itemFrame_);
    frame->framed = !shown_.empty();
    frame->update();
}

// Runs an action on the tab selected at the time of the press, not on the one the entries were
// built for.
void Toolbar::trigger(ItemAction action) {
    FileManagerCubit* tab = services_.toolbar.state().selectedFileManager.data();
    for (const auto& e : shown_) {
        // An action also counts as listed through its group. A sub-entry of a disabled group is
        // not marked disabled itself, so its handler lets the press through and it is stopped
        // here.
        const bool listed = e.action == action ||
                            std::any_of(e.subEntries.begin(), e.subEntries.end(),
                                        [&](const ActionEntry& s) { return s.action == action; });
        if (listed && e.disabled) return;
    }
    if (!tab) return;
    // The chat is opened by a service with the library's id and never reaches the runner.
    if (action == ItemAction::aiChat) {
        if (services_.openAiChat) services_.openAiChat(tab->libraryId());
        return;
    }
    // The transfers are made visible before the download starts.
    if (action == ItemAction::download && services_.actionsView)
        services_.actionsView->changeActionsViewVisibility(true);
    // With the empty target the runner takes the items from the tab's selection.
    if (services_.actions) services_.actions->run(action, this, *tab, file_manager::ActionTarget{});
}

void Toolbar::rebuildViewGroup() {
    if (mobile_ || mode_ == ToolbarMode::smartChat) {
        if (viewFrame_) viewFrame_->hide();
    }
    // The frame and the user menu are created once and kept; the buttons inside are replaced on
    // each call. The menu comes after the frame in the row, so it stands to its right.
    if (!viewFrame_) {
        viewFrame_ = new GroupFrame(this);
        viewRow_ = new QHBoxLayout(viewFrame_);
        viewRow_->setContentsMargins(1, 1, 1, 1);
        viewRow_->setSpacing(0);
        viewFrame_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        row_->addWidget(viewFrame_);
        if (services_.userMenu) {
            userMenu_ = services_.userMenu(this);
            row_->addWidget(userMenu_);
        }
    }
    // Deleted later rather than at once, because a press on one of these buttons can change the
    // tabs or the transfers view and so lead back here while its click is still being handled.
    for (auto* b : viewButtons_) b->deleteLater();
    viewButtons_.clear();
    // This also removes the dividers, which no list keeps. The buttons are met a second time, and
    // Qt allows repeated calls of deleteLater().
    while (QLayoutItem* item = viewRow_->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    const auto current = services_.toolbar.state().currentMode;
    FileManagerCubit* tab = services_.toolbar.state().selectedFileManager.data();
    const auto add = [&](ToolbarButton::Fields fields) {
        // A temporary entry carrying the button's modes puts the view buttons under the same
        // display rule as the item entries.
        ActionEntry probe;
        probe.modes = fields.displayModes;
        if (!file_manager::toolbarEntryShown(probe, current, mode_, tab != nullptr, noSelection_)) {
            // The icon widget has no parent yet, and without a button nobody would take it over.
            delete fields.iconWidget;
            return;
        }
        // The first shown button gets no divider, so four buttons are separated by three. Counting
        // the buttons shown, not those offered, avoids a line before the first.
        if (!viewButtons_.empty()) {
            auto* divider = new QWidget(viewFrame_);
            divider->setFixedWidth(1);
            divider->setAutoFillBackground(true);
            QPalette pal = divider->palette();
            pal.setColor(QPalette::Window, withOpacity(cvThemeOf(this).hint, 0.4));
            divider->setPalette(pal);
            viewRow_->addWidget(divider);
        }
        auto* button = new ToolbarButton(std::move(fields), false, viewFrame_);
        viewRow_->addWidget(button);
        viewButtons_.push_back(button);
    };
    QPointer<Toolbar> self(this);
    QWidget* bell = nullptr;
    if (services_.news) {
        bell = new NotificationsIcon(*services_.news);
        // The button below has to receive the click, not the icon lying on it.
        bell->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // The glyph stands in when there is no news holder; with one, its icon widget is shown
    // instead.
    add({bell ? std::nullopt : std::optional<char16_t>(kNotificationsGlyph),
         bell,
         QString(),
         [self] {
             if (self && self->services_.showNotifications) self->services_.showNotifications();
         },
         {},
         false,
         corvanta::tr("common.notifications")});
    std::vector<DisplayMode> splitModes;
    if (!services_.tabs) splitModes.push_back(DisplayMode::any);
    // With one tab view the button can open a second; with two the handler is empty and
    // ToolbarButton disables itself. A change of the tabs rebuilds the group, which keeps this up
    // to date.
    const bool canSplit = services_.tabs && services_.tabs->state().tabViews.size() < 2;
    add({kSplitGlyph, nullptr, QString(),
         canSplit ? std::function<void()>([self] {
             if (self && self->services_.tabs) self->services_.tabs->openNewTabView();
         })
                  : std::function<void()>(),
         splitModes, false, corvanta::tr("file_manager.toolbar.split_view_desc")});
    // The new icon needs the present state of the queue, since the signal connected in the
    // constructor reports only later changes.
    const bool busy = services_.queue && !services_.queue->state().activeActions().empty();
    add({std::nullopt,
         new ActionIcon(busy),
         QString(),
         [self] {
             if (self && self->services_.actionsView)
                 self->services_.actionsView->changeActionsViewVisibility();
         },
         {},
         services_.actionsView&& services_.actionsView->state().showActions,
         corvanta::tr("file_manager.toolbar.upload_desc")});
    if (mode_ != ToolbarMode::smartChat)
        add({std::nullopt,
             refreshIcon(),
             QString(),
             [self] {
                 if (!self) return;
                 // Other modes refresh their page through the service; the file manager reloads
                 // the tab selected at the time of the press.
                 if (self->mode_ != ToolbarMode::fileManager) {
                     if (self->services_.refreshPage) self->services_.refreshPage();
                     return;
                 }
                 if (auto* t = self->services_.toolbar.state().selectedFileManager.data())
                     t->reload();
             },
             {},
             false,
             corvanta::tr("common.refresh")});
    static_cast<GroupFrame*>(viewFrame_)->framed = !viewButtons_.empty();
    viewFrame_->setVisible(!mobile_ && mode_ != ToolbarMode::smartChat);
    if (userMenu_) userMenu_->setVisible(!mobile_);
}

QWidget* Toolbar::refreshIcon() {
    // Created without a parent: the button it is put into takes it over, and add() deletes it if
    // no button is shown.
    auto* icon = new AdaptivRefreshIcon(mode_, services_.toolbar.state().selectedFileManager.data(),
                                        nullptr, services_.pageHolder, services_.pageLoading);
    // The view group is not built anew when another tab is selected: the icon follows by itself.
    icon->followSelected(services_.toolbar);
    return icon;
}

void Toolbar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool mobile = isNarrowLayout(this);
    // Most resizes stay on one side of the narrow limit. The group is built anew only when that
    // limit is crossed, in either direction.
    if (mobile == mobile_) return;
    mobile_ = mobile;
    rebuildViewGroup();
}

}  // namespace corvanta
