/*
 * Draws one tab of the file manager: a header with history buttons, crumbs, view mode and search,
 * the listing as table or tiles, a footer with counts, and a cover for listing errors. The parts
 * share one FileManagerCubit: a control calls the cubit, and the parts bound to its state redraw
 * themselves, so header and listing do not call each other. The listing widget is replaced when
 * the mode switches between list and tiles, and is then wired anew to menus, tags and drags.
 * Widgets that may be replaced from within their own signal are hidden at once and deleted later.
 */
#include "features/file_manager/widget/directory_view/directory_view.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/bind.h"
#include "corvanta_ui/button.h"
#include "corvanta_ui/icon_cache.h"
#include "corvanta_ui/material_icons.h"
#include "features/app_settings/app_settings_cubit.h"
#include "features/auth/cubit/auth_cubit.h"
#include "features/file_manager/cubit/resize_column_cubit.h"
#include "features/file_manager/cubit/toolbar_state.h"
#include "features/file_manager/widget/directory_view/directory_view_rules.h"
#include "features/file_manager/widget/list_view/directory_list_view.h"
#include "features/file_manager/widget/tile_view/directory_tile_view.h"
#include "features/file_manager/widget/toolbar/actions_menu.h"
#include "features/file_manager/widget/toolbar/item_action_runner.h"
#include "features/transfers/cubit/copy_action/copy_action_cubit.h"
#include "features/transfers/widget/drag_and_drop/file_drag_and_drop.h"
#include "utils/clock.h"
#include "utils/localization.h"

namespace corvanta {
namespace {

// Alpha runs from 0 to 1. Callers that put the result in a style sheet write it with HexArgb,
// because the plain colour name would drop the alpha.
QColor faded(QColor c, double alpha) {
    c.setAlphaF(float(alpha));
    return c;
}

QWidget* verticalDivider(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setFixedWidth(1);
    // A plain widget does not paint its palette's window colour unless this is set, and the line
    // would be invisible.
    line->setAutoFillBackground(true);
    QPalette p = line->palette();
    p.setColor(QPalette::Window, cvThemeOf(parent).hint);
    line->setPalette(p);
    return line;
}

CVButton* iconButton(char16_t glyph, const QString& name, QWidget* parent) {
    auto* b = new CVButton(CVButtonVariant::text, parent);
    b->setChildGlyph(glyph);
    b->setAccessibleName(name);
    return b;
}

const char* modeKey(DirectoryViewMode mode) {
    switch (mode) {
        case DirectoryViewMode::list:
            return "file_manager.views.list";
        case DirectoryViewMode::tile:
            return "file_manager.views.tile";
        case DirectoryViewMode::tileBig:
            return "file_manager.views.tile_big";
    }
    // Reached only by a value outside the three cases. A new mode needs its own case here and in
    // modeGlyph(), or it shows as the list.
    return "file_manager.views.list";
}

char16_t modeGlyph(DirectoryViewMode mode) {
    switch (mode) {
        case DirectoryViewMode::list:
            return icons::viewList;
        case DirectoryViewMode::tile:
            return icons::viewModule;
        case DirectoryViewMode::tileBig:
            return icons::viewQuilt;
    }
    return icons::viewList;
}

}  // namespace

// ---- search

DirectorySearch::DirectorySearch(FileManagerCubit& cubit, Clock& clock, QWidget* parent)
    : QWidget(parent),
      cubit_(cubit),
      edit_(new QLineEdit(this)),
      clear_(iconButton(icons::close, corvanta::tr("file_manager_screens.clear_search"), this)),
      searchButton_(iconButton(icons::search, corvanta::tr("common.search"), this)),
      icon_(new QLabel(this)),
      debounce_(clock.createTimer()),
      collapse_(clock.createTimer()) {
    setAccessibleName(corvanta::tr("common.dir_search"));
    edit_->setAccessibleName(corvanta::tr("common.dir_search"));
    edit_->setPlaceholderText(corvanta::tr("common.dir_search"));
    edit_->setFrame(false);
    QFont f = edit_->font();
    f.setPixelSize(12);
    edit_->setFont(f);
    // The filter watches the field's focus, which decides when an expanded search folds up again.
    edit_->installEventFilter(this);
    const CVThemeData& theme = cvThemeOf(this);
    icon_->setPixmap(cv::materialIcon(icons::search, 18, theme.onSurface()));
    icon_->setAccessibleName(corvanta::tr("common.search"));
    clear_->setGlyphSize(14);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 0, 2, 0);
    row->setSpacing(4);
    row->addWidget(icon_);
    row->addWidget(searchButton_);
    row->addWidget(edit_, 1);
    row->addWidget(clear_);
    setStyleSheet(QStringLiteral("DirectorySearch { background: %1; border-radius: 10px; }")
                      .arg(faded(theme.colorScheme.background, 0.5).name(QColor::HexArgb)));
    setAttribute(Qt::WA_StyledBackground);

    // The stored filter is the start text; it was applied already, so it is not reported again.
    reported_ = cubit_.state().directoryFilter.value_or(QString());
    edit_->setText(reported_);
    // textEdited comes from typing only, not from setText() or clear(). Code that changes the
    // field itself must therefore update pending_ and the layout on its own.
    connect(edit_, &QLineEdit::textEdited, this, &DirectorySearch::edited);
    // Clearing takes effect at once instead of after the debounce. The field is emptied before the
    // cubit is told, so the binding below finds nothing left to clear, and the stopped timer
    // cannot report an older text.
    connect(clear_, &QAbstractButton::clicked, this, [this] {
        edit_->clear();
        pending_.clear();
        reported_.clear();
        debounce_->stop();
        cubit_.filter(std::nullopt);
        edit_->setFocus();
        relayout();
    });
    connect(searchButton_, &QAbstractButton::clicked, this, [this] {
        expanded_ = true;
        relayout();
        edit_->setFocus();
        Q_EMIT expandedChanged(true);
    });
    // The filter can also be dropped from outside this widget. Passing the empty text through
    // edited() brings pending_ and reported_ back in step, and report() then sees that the cubit
    // has no filter and does not call it again.
    cv::bindField(cubit_, this, &FileManagerState::directoryFilter,
                  [this](const std::optional<QString>& filter) {
                      // Another folder was opened: the box empties, like an edit.
                      if (!filter && !edit_->text().isEmpty()) {
                          edit_->clear();
                          edited(QString());
                      }
                  });
    relayout();
}

DirectorySearch::~DirectorySearch() = default;

void DirectorySearch::edited(const QString& text) {
    pending_ = text;
    relayout();
    // The callback reads pending_ when it fires, so it reports the newest text and not the one
    // that started the timer.
    debounce_->start(kDebounce, false, [this] { report(); });
}

// Tells the cubit only about a real change. If "ab" was reported and the cubit's filter has since
// been dropped, the emptied field sets reported_ to "" and stops at the second test, as no filter
// and "" count as equal. Otherwise an empty text goes out as no filter at all.
void DirectorySearch::report() {
    if (pending_ == reported_) return;
    reported_ = pending_;
    // The holder already lists by this text (a stored filter, or the same text typed back).
    if (cubit_.state().directoryFilter.value_or(QString()) == pending_) return;
    cubit_.filter(pending_.isEmpty() ? std::nullopt : std::optional(pending_));
}

// Called on each resize of the header, so an unchanged value returns before any layout work.
void DirectorySearch::setNarrow(bool narrow) {
    if (narrow_ == narrow) return;
    narrow_ = narrow;
    relayout();
}

// The search is collapsed only when the header is narrow and the user has not expanded it.
// Collapsed, just the button remains, drawn solid if the hidden field holds text, so that a filter
// in use can still be noticed. The clear button needs both a visible field and some text.
void DirectorySearch::relayout() {
    const bool collapsed = narrow_ && !expanded_;
    setFixedWidth(collapsed ? kNarrowWidth : kWideWidth);
    edit_->setVisible(!collapsed);
    icon_->setVisible(!collapsed);
    searchButton_->setVisible(collapsed);
    searchButton_->setVariant(edit_->text().isEmpty() ? CVButtonVariant::text
                                                      : CVButtonVariant::solid);
    clear_->setVisible(!collapsed && !edit_->text().isEmpty());
}

bool DirectorySearch::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        collapse_->start(kCollapseDelay, false, [this] {
            // Focus is looked at when the delay ends, not when it moved. A press on the clear
            // button takes the focus and hands it back, and the field stays open. In a wide header
            // expanded_ is normally false and nothing happens.
            if (edit_->hasFocus() || !expanded_) return;
            expanded_ = false;
            relayout();
            Q_EMIT expandedChanged(false);
        });
    return QWidget::eventFilter(watched, event);
}

// ---- header

DirectoryHeader::DirectoryHeader(FileManagerCubit& cubit, Clock& clock, QString rootLabel,
                                 QWidget* parent)
    : QWidget(parent),
      cubit_(cubit),
      rootLabel_(std::move(rootLabel)),
      back_(iconButton(icons::arrowBack, corvanta::tr("file_manager_screens.back"), this)),
      forward_(iconButton(icons::arrowForward, corvanta::tr("file_manager_screens.forward"), this)),
      crumbsBox_(new QWidget),
      crumbsLayout_(new QHBoxLayout(crumbsBox_)),
      mode_(new CVButton(CVButtonVariant::text, this)),
      search_(new DirectorySearch(cubit, clock, this)) {
    setAccessibleName(corvanta::tr("file_manager_screens.directory"));
    setFixedHeight(kHeight);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("DirectoryHeader { background: %1; }")
                      .arg(faded(cvThemeOf(this).primaryColor(), 0.2).name(QColor::HexArgb)));
    crumbsLayout_->setContentsMargins(0, 0, 0, 0);
    crumbsLayout_->setSpacing(0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(crumbsBox_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAccessibleName(corvanta::tr("file_manager_screens.breadcrumb"));
    scroll->setStyleSheet(QStringLiteral("background: transparent;"));
    // The crumbs start at their end, so that the shown folder's crumb is whole in view.
    QPointer<QScrollBar> crumbsBar = scroll->horizontalScrollBar();
    // The range changes after the layout has placed new crumbs, which is the first moment at which
    // the true end is known.
    connect(crumbsBar, &QScrollBar::rangeChanged, this, [crumbsBar](int, int max) {
        if (crumbsBar) crumbsBar->setValue(max);
    });
    // A narrower pane shortens the crumbs before the shown folder instead of cutting the path.
    scroll->viewport()->installEventFilter(this);
    mode_->setTrailingGlyph(icons::arrowDropDown);
    mode_->setAccessibleName(corvanta::tr("file_manager_screens.view_mode"));
    mode_->setColor(cvThemeOf(this).hint);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(0);
    row->addWidget(back_);
    row->addWidget(forward_);
    dividers_ << verticalDivider(this);
    row->addWidget(dividers_.back());
    row->addWidget(scroll, 1);
    dividers_ << verticalDivider(this);
    row->addWidget(dividers_.back());
    row->addSpacing(4);
    row->addWidget(mode_);
    row->addWidget(search_);

    // The argument is the direction: false goes back, true goes forward.
    connect(back_, &QAbstractButton::clicked, this, [this] { cubit_.navigateInHistory(false); });
    connect(forward_, &QAbstractButton::clicked, this, [this] { cubit_.navigateInHistory(true); });
    // The menu is built at each press, so the current mode is coloured from the state of that
    // moment. The button looks pressed until aboutToHide, which comes for a choice and for a
    // dismissal alike.
    connect(mode_, &QAbstractButton::clicked, this, [this] {
        auto* menu = new QMenu(this);
        menu->setAccessibleName(corvanta::tr("file_manager_screens.view_mode"));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        mode_->setVariant(CVButtonVariant::soft);
        const DirectoryViewMode current = cubit_.state().viewMode;
        const CVThemeData& theme = cvThemeOf(this);
        bool first = true;
        for (auto mode :
             {DirectoryViewMode::list, DirectoryViewMode::tile, DirectoryViewMode::tileBig}) {
            if (!first) menu->addSeparator();
            first = false;
            const QColor color = mode == current ? theme.primaryColor() : theme.onSurface();
            QAction* action = menu->addAction(cv::materialQIcon(modeGlyph(mode), 20, color),
                                              corvanta::tr(modeKey(mode)));
            QPointer<DirectoryHeader> self(this);
            connect(action, &QAction::triggered, this, [self, mode] {
                if (self) self->cubit_.setViewMode(mode);
            });
        }
        connect(menu, &QMenu::aboutToHide, this,
                [this] { mode_->setVariant(CVButtonVariant::text); });
        menu->popup(mode_->mapToGlobal(QPoint(0, mode_->height())));
    });
    connect(search_, &DirectorySearch::expandedChanged, this, [this](bool expanded) {
        expanded_ = expanded;
        applyExpanded();
    });
    cv::bindField(cubit_, this, &FileManagerState::viewMode,
                  [this](DirectoryViewMode mode) { mode_->setChildGlyph(modeGlyph(mode)); });
    // Loading is part of the watched value because it decides whether the crumbs can be pressed,
    // even if the path stays the same.
    cv::bindField(
        cubit_, this, [](const FileManagerState& s) { return std::pair(s.navigation, s.loading); },
        [this](const auto&) { rebuildCrumbs(); });
    cv::bindField(
        cubit_, this,
        [](const FileManagerState& s) { return std::pair(historyButtons(s), s.loading); },
        [this](const auto&) { showHistory(); });
}

// Both directions are blocked while a listing loads, whatever the history would allow; the
// tooltips stay.
void DirectoryHeader::showHistory() {
    const FileManagerState& s = cubit_.state();
    const HistoryButtons h = historyButtons(s);
    back_->setEnabled(h.backEnabled && !s.loading);
    forward_->setEnabled(h.forwardEnabled && !s.loading);
    back_->setToolTip(h.backTooltip);
    forward_->setToolTip(h.forwardTooltip);
}

// Builds one crumb for each folder on the path, the first under the root label and the last as the
// current folder. The state must hold a navigation list.
void DirectoryHeader::rebuildCrumbs() {
    // A crumb's own click navigates, which rebuilds them: the old ones go after it.
    for (QWidget* crumb : std::as_const(crumbs_)) {
        crumb->hide();
        crumb->deleteLater();
    }
    crumbs_.clear();
    crumbLabels_.clear();
    chevrons_.clear();
    // takeAt() hands the layout item over, so it is deleted here, while its widget is a separate
    // object. This loop is also what removes the old chevrons; a second deleteLater() on a crumb
    // has no effect.
    while (QLayoutItem* item = crumbsLayout_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const FileManagerState& s = cubit_.state();
    const auto& navigation = *s.navigation;
    const CVThemeData& theme = cvThemeOf(this);
    for (std::size_t i = 0; i < navigation.size(); ++i) {
        const bool current = i + 1 == navigation.size();
        const QString label = i == 0 ? rootLabel_ : navigation[i].name;
        auto* crumb = new CVButton(current ? CVButtonVariant::soft : CVButtonVariant::text, label,
                                   crumbsBox_);
        QFont f = crumb->font();
        f.setPixelSize(12);
        f.setBold(current);
        crumb->setFont(f);
        crumb->setColor(current ? theme.onSurface() : theme.hint);
        crumb->setAccessibleName(label.isEmpty() ? corvanta::tr("file_manager_screens.breadcrumb")
                                                 : label);
        crumb->setEnabled(!s.loading);
        // A copy for the click handler, since the navigation list it comes from may have been
        // replaced by the time of the press.
        const FileManagerDirectory folder = navigation[i];
        connect(crumb, &QAbstractButton::clicked, this, [this, i, folder] {
            if (i == 0)
                cubit_.navigateToRoot();
            else
                cubit_.navigateTo(folder);
        });
        // The chevron is placed before crumb i, which makes chevrons_[i - 1] the one between the
        // two. Three crumbs have two chevrons, and chevrons_[0] follows crumbs_[0].
        if (i > 0) {
            auto* chevron = new QLabel(crumbsBox_);
            chevron->setPixmap(cv::materialIcon(icons::chevronRight, 12, theme.hint));
            crumbsLayout_->addWidget(chevron);
            chevrons_ << chevron;
        }
        crumbsLayout_->addWidget(crumb);
        crumb->setToolTip(label);
        crumbs_ << crumb;
        crumbLabels_ << label;
        // A drag resting on a crumb opens that folder through the normal click. The current folder
        // is already open and gets no region; without enableDragHover() there is no clock and none
        // is made.
        if (dragClock_ && !current)
            new FileLongHoverRegion(
                *crumb, [crumb] { crumb->click(); }, *dragClock_);
    }
    crumbsLayout_->addStretch(1);
    // Comes last because it needs the finished lists of crumbs, labels and chevrons.
    fitCrumbs();
}

// Fits the path into the viewport of the scroll area: it measures each crumb, lets
// crumbTextWidths() share out the room, and then hides or shortens the crumbs by the widths it
// gets back.
void DirectoryHeader::fitCrumbs() {
    const int available = crumbsBox_->parentWidget()->width();
    std::vector<CrumbSize> sizes;
    for (int i = 0; i < crumbs_.size(); ++i) {
        CVButton* crumb = crumbs_[i];
        // The full label is put back before measuring. A crumb shortened earlier would otherwise
        // be measured by its cut text and could not grow again in a wider pane.
        crumb->setText(crumbLabels_[i]);
        const int text = QFontMetrics(crumb->font()).horizontalAdvance(crumbLabels_[i]);
        // The chevron after the crumb goes with it.
        const int chevron = i + 1 < crumbs_.size() ? chevrons_[i]->sizeHint().width() : 0;
        // The second number is what the crumb needs besides its text. With a text of 40, a size
        // hint of 64 and a chevron of 12 the pair is 40 and 36.
        sizes.push_back({text, crumb->sizeHint().width() - text + chevron});
    }
    const QFontMetrics ellipsis(font());
    const std::vector<int> widths =
        crumbTextWidths(sizes, available, 3 * ellipsis.horizontalAdvance(QChar(0x2026)));
    for (int i = 0; i < crumbs_.size(); ++i) {
        CVButton* crumb = crumbs_[i];
        const int width = widths[std::size_t(i)];
        // A width of 0 takes the crumb off the path together with the chevron after it, so no
        // arrow is left without its folder.
        const bool shown = width > 0;
        crumb->setVisible(shown);
        if (i + 1 < crumbs_.size()) chevrons_[i]->setVisible(shown);
        // A crumb given at least its full text width keeps the whole label set above.
        if (!shown || width >= sizes[std::size_t(i)].text) continue;
        // The crumbs before the shown folder keep the end of their label, the folder its start.
        const bool last = i + 1 == crumbs_.size();
        crumb->setText(
            QFontMetrics(crumb->font())
                .elidedText(crumbLabels_[i], last ? Qt::ElideRight : Qt::ElideLeft, width));
    }
}

bool DirectoryHeader::eventFilter(QObject* watched, QEvent* event) {
    // The box's parent is the scroll area's viewport, whose width is the room for the crumbs.
    if (event->type() == QEvent::Resize && watched == crumbsBox_->parentWidget()) fitCrumbs();
    return QWidget::eventFilter(watched, event);
}

// Can be called once with effect; a further call returns, so the buttons do not get a second hover
// region. The clock is kept by address and must outlive the header.
void DirectoryHeader::enableDragHover(Clock& clock) {
    if (dragClock_) return;
    dragClock_ = &clock;
    // These two buttons stay in place while they are switched on and off, so the region asks for
    // their state each time.
    for (CVButton* button : {back_, forward_})
        new FileLongHoverRegion(
            *button, [button] { button->click(); }, clock, FileLongHoverRegion::kDelay,
            [button] { return button->isEnabled(); });
    // Crumbs made before the clock was known have no hover region, and only a rebuild gives them
    // one.
    rebuildCrumbs();
}

// An expanded search takes the room of the path, the dividers and the mode button, which return
// when it collapses.
void DirectoryHeader::applyExpanded() {
    for (QWidget* d : dividers_) d->setVisible(!expanded_);
    // Two steps up from the box: its parent is the viewport, and the viewport's parent is the
    // scroll area.
    crumbsBox_->parentWidget()->parentWidget()->setVisible(!expanded_);
    mode_->setVisible(!expanded_);
}

void DirectoryHeader::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    search_->setNarrow(width() < kNarrowWidth);
}

// ---- footer

DirectoryFooter::DirectoryFooter(FileManagerCubit& cubit, QWidget* parent) : QLabel(parent) {
    setAccessibleName(corvanta::tr("common.elements"));
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    const CVThemeData& theme = cvThemeOf(this);
    setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-top: 1px solid %3; "
                                 "font-size: 12px; }")
                      .arg(faded(theme.primaryColor(), 0.2).name(QColor::HexArgb),
                           theme.hint.name(), theme.hint.name()));
    // The items are joined by bars, so "a" and "b" read "a | b". Without items the text is empty
    // and the vertical margins fall to 0.
    cv::bind(cubit, this, [this](const FileManagerState& s) {
        const QStringList items = directoryFooterItems(s);
        setText(items.join(QStringLiteral(" | ")));
        // Its name says what it is; what it counts is told beside it.
        setAccessibleDescription(text());
        setContentsMargins(0, items.isEmpty() ? 0 : 4, 0, items.isEmpty() ? 0 : 4);
    });
}

// ---- error overlay

FileManagerErrorOverlay::FileManagerErrorOverlay(FileManagerCubit& cubit, QWidget* content,
                                                 std::function<QCoro::Task<void>()> checkAuth,
                                                 bool sharingMode, QWidget* parent)
    : QWidget(parent),
      cubit_(cubit),
      content_(content),
      cover_(new QWidget(this)),
      checkAuth_(std::move(checkAuth)),
      sharing_(sharingMode) {
    setAccessibleName(corvanta::tr("file_manager_screens.tab_content"));
    // Content and cover become siblings under this widget, which lets the cover lie over the
    // content without being part of its layout.
    content_->setParent(this);
    // Named before its first style sheet, which selects it by name.
    cover_->setObjectName(QStringLiteral("cover"));
    cover_->setAccessibleName(corvanta::tr("alerts.unexpectedError"));
    cover_->setAttribute(Qt::WA_StyledBackground);
    cover_->hide();
    // The error flag, code and text are watched together, so a second error with another code or
    // message also redraws the cover.
    cv::bindField(
        cubit_, this,
        [](const FileManagerState& s) {
            return std::tuple(s.hasError, s.exceptionCode, s.errorMessage);
        },
        [this](const auto&) {
            const FileManagerState& s = cubit_.state();
            // In sharing mode a 403 is passed on to the handler. It is set after construction
            // through setLinkExpired(), hence the test for an empty one.
            if (s.hasError && sharing_ && s.exceptionCode == 403 && linkExpired_) linkExpired_();
            rebuild();
        });
}

// There is no layout here: both children get the full area by hand, since a box layout would put
// them side by side.
void FileManagerErrorOverlay::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    content_->setGeometry(rect());
    cover_->setGeometry(rect());
}

// Renews the sign-in first, if a check was given, and reloads after it. The overlay may be
// destroyed during that wait, so the cubit is reached only through the guarded pointer.
QCoro::Task<void> FileManagerErrorOverlay::checkAndReload() {
    QPointer<FileManagerErrorOverlay> self(this);
    if (checkAuth_) co_await checkAuth_();
    if (self) self->cubit_.reload();
}

// Builds the cover's content anew from the state: nothing without an error, a way to the root for
// a missing folder, and a reload with optional details for other errors.
void FileManagerErrorOverlay::rebuild() {
    const FileManagerState& s = cubit_.state();
    // The old controls go after this turn (a press on one of them may have started it); hidden
    // now so that they are not drawn under the new ones.
    for (QObject* child : cover_->children())
        if (child->isWidgetType()) {
            static_cast<QWidget*>(child)->hide();
            child->deleteLater();
        }
    // A widget takes no second layout while it has one, so the old one must go at once, unlike the
    // controls. On the first run it is null, which delete accepts.
    delete cover_->layout();
    // In sharing mode the cover stays hidden for errors of any code, and the listing remains in
    // view.
    if (!s.hasError || sharing_) {
        cover_->hide();
        return;
    }
    const CVThemeData& theme = cvThemeOf(this);
    cover_->setStyleSheet(QStringLiteral("QWidget#cover { background: %1; }")
                              .arg(faded(theme.primaryColor(), 0.8).name(QColor::HexArgb)));
    auto* column = new QVBoxLayout(cover_);
    column->setAlignment(Qt::AlignCenter);
    // Reloading a folder that was not found would not help, so this branch offers the root
    // instead, and asks for the history to be cleared with it.
    if (s.exceptionCode == 404) {
        auto* icon = new QLabel(cover_);
        icon->setPixmap(cv::materialIcon(icons::error, 64, theme.colorScheme.onPrimary));
        icon->setAlignment(Qt::AlignCenter);
        icon->setAccessibleName(corvanta::tr("alerts.folder_not_found"));
        auto* text = new QLabel(corvanta::tr("alerts.folder_not_found"), cover_);
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setFixedWidth(400);
        text->setAlignment(Qt::AlignCenter);
        auto* root = new CVButton(CVButtonVariant::outlined,
                                  corvanta::tr("file_manager.naviagate_to_root"), cover_);
        root->setObjectName(QStringLiteral("toRoot"));
        root->setColor(theme.colorScheme.onPrimary);
        connect(root, &QAbstractButton::clicked, this, [this] {
            NavigateToRootOptions options;
            options.clearHistory = true;
            cubit_.navigateToRoot(options);
        });
        column->addWidget(icon, 0, Qt::AlignCenter);
        column->addWidget(text, 0, Qt::AlignCenter);
        column->addWidget(root, 0, Qt::AlignCenter);
    } else {
        auto* title = new QLabel(corvanta::tr("alerts.unexpectedError"), cover_);
        title->setTextFormat(Qt::PlainText);
        title->setWordWrap(true);
        title->setAlignment(Qt::AlignCenter);
        QFont f = title->font();
        f.setPixelSize(22);
        title->setFont(f);
        auto* reload = new CVButton(CVButtonVariant::solid,
                                    corvanta::tr("file_manager.toolbar.reload"), cover_);
        reload->setObjectName(QStringLiteral("reload"));
        reload->setLeadingGlyph(icons::refresh);
        // The returned task is not awaited; the coroutine goes on by itself after the click has
        // been handled.
        connect(reload, &QAbstractButton::clicked, this, [this] { checkAndReload(); });
        column->addWidget(title, 0, Qt::AlignCenter);
        column->addWidget(reload, 0, Qt::AlignCenter);
        if (!details_) {
            auto* more =
                new CVButton(CVButtonVariant::outlined, corvanta::tr("common.more_info"), cover_);
            more->setObjectName(QStringLiteral("moreInfo"));
            more->setLeadingGlyph(icons::arrowDownward);
            more->setColor(Qt::white);
            connect(more, &QAbstractButton::clicked, this, [this] {
                // Kept in a member because rebuild() discards this very button, and the next build
                // has to know that the message is shown in its place.
                details_ = true;
                rebuild();
            });
            column->addWidget(more, 0, Qt::AlignCenter);
        } else {
            // A server's message: shown as it came, never as markup.
            auto* message = new QLabel(s.errorMessage, cover_);
            message->setObjectName(QStringLiteral("errorMessage"));
            message->setTextFormat(Qt::PlainText);
            message->setWordWrap(true);
            QFont italic = message->font();
            italic.setItalic(true);
            message->setFont(italic);
            column->addWidget(message, 0, Qt::AlignCenter);
        }
    }
    // The cover may have been hidden since the last resize, so its place is set again before it is
    // shown, and it is raised above the content.
    cover_->setGeometry(rect());
    cover_->show();
    cover_->raise();
}

// ---- directory view

DirectoryView::DirectoryView(FileManagerCubit& cubit, DirectoryViewContext context, QWidget* parent)
    : QWidget(parent),
      cubit_(cubit),
      context_(std::move(context)),
      widths_(std::make_unique<ResizeColumnCubit>()),
      stack_(new QStackedLayout(this)) {
    setAccessibleName(corvanta::tr("file_manager_screens.directory"));
    stack_->setContentsMargins(0, 0, 0, 0);
    // Over the listing, not in its way: presses reach the empty area (its menu, a drop) below.
    empty_ = new QWidget(this);
    empty_->setObjectName(QStringLiteral("emptyListing"));
    empty_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* emptyColumn = new QVBoxLayout(empty_);
    auto* emptyIcon = new QLabel(empty_);
    emptyIcon->setPixmap(cv::materialIcon(icons::folderOpen, 48, cvThemeOf(this).hint));
    emptyText_ = new QLabel(empty_);
    emptyText_->setObjectName(QStringLiteral("emptyListingText"));
    emptyText_->setTextFormat(Qt::PlainText);
    emptyText_->setAlignment(Qt::AlignCenter);
    emptyText_->setWordWrap(true);
    QPalette hint = emptyText_->palette();
    hint.setColor(QPalette::WindowText, cvThemeOf(this).hint);
    emptyText_->setPalette(hint);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(emptyIcon, 0, Qt::AlignCenter);
    emptyColumn->addWidget(emptyText_, 0, Qt::AlignCenter);
    emptyColumn->addStretch(1);
    empty_->hide();
    // A cubit that already has a folder lists it again; one without starts at the root.
    if (cubit_.loadOnInit()) {
        if (cubit_.state().dir())
            cubit_.reload();
        else
            cubit_.navigateToRoot();
    }
    // A new pane takes the toolbar only if its connection has no active manager yet or if that
    // manager is its own. Opening a second pane on the same connection thus leaves the first one
    // active.
    const auto& active = context_.toolbar.state().activeFileManagers;
    if (!active.contains(context_.connectionId) ||
        active.value(context_.connectionId) == cubit_.id())
        select();
    cv::bindField(cubit_, this, &FileManagerState::viewMode,
                  [this](DirectoryViewMode mode) { showMode(mode); });
    // Changes in a pane that the toolbar is not showing must not take the toolbar over, so
    // select() runs again only for the cubit already selected.
    cv::bind(cubit_, this, [this](const FileManagerState&) {
        showEmptyNotice();
        if (context_.toolbar.state().selectedFileManager.data() == &cubit_) select();
    });
    if (AuthCubit* auth = context_.auth) {
        // A tab that could not list for want of a sign-in lists as soon as it is back.
        auto seen = std::make_shared<AuthState>(auth->state());
        // The state before the change is kept in shared storage, because the handler needs it at
        // the next signal too. It is replaced before the early return, so each change is compared
        // with the one directly before it.
        connect(auth, &CubitBase::changed, this, [this, auth, seen] {
            const bool back =
                credentialsCameBack(*seen, auth->state(), cubit_.repository().tenantId());
            *seen = auth->state();
            if (!back) return;
            if (cubit_.state().dir())
                cubit_.reload(false);
            else
                cubit_.navigateToRoot();
        });
    }
    // Presses go to the deepest child, such as a table's viewport, and not to this widget.
    // Watching the application catches them all, also for presentations that are created later.
    qApp->installEventFilter(this);
}

DirectoryView::~DirectoryView() {
    // Matches the installation on the application in the constructor.
    qApp->removeEventFilter(this);
}

void DirectoryView::select() {
    context_.toolbar.setSelectedFileManager(&cubit_, context_.connectionId);
}

bool DirectoryView::eventFilter(QObject* watched, QEvent* event) {
    // A press anywhere inside makes this the active pane.
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        // isAncestorOf() stays within one window, so a press in a menu or dialog opened from here
        // does not count. The press is only observed and goes on to its target.
        if (w == this || isAncestorOf(w)) select();
    }
    return QWidget::eventFilter(watched, event);
}

// Replaces the presentation when the mode moves between list and tiles. From tile to tileBig the
// same widget stays; from list to tile the old one is taken out and a new one is made, wired and
// given its notice.
void DirectoryView::showMode(DirectoryViewMode mode) {
    const bool list = mode == DirectoryViewMode::list;
    if (content_) {
        const bool shownList = qobject_cast<DirectoryListView*>(content_) != nullptr;
        if (shownList == list) return;  // tile sizes are the tile view's own concern
        stack_->removeWidget(content_);
        // The switch may have been started from inside the old view, so it is hidden now and
        // deleted once the event loop runs again.
        content_->hide();
        content_->deleteLater();
    }
    if (list) {
        auto* listView = new DirectoryListView(cubit_, context_.settings, *widths_,
                                               context_.thumbnails, context_.localConnection, this);
        listView->setPhotos(context_.photos);
        content_ = listView;
    } else {
        content_ = new DirectoryTileView(cubit_, context_.thumbnails, this,
                                         context_.settings.state().fileManagerDefaultSortColumn);
    }
    stack_->addWidget(content_);
    stack_->setCurrentWidget(content_);
    // Reads content_ to find out what to connect, so it must follow the assignment above. The
    // connections belong to this one widget and are made again for the next.
    wireActions();
    FileManagerDataSource* source = nullptr;
    if (auto* list = qobject_cast<DirectoryListView*>(content_))
        source = list->source();
    else if (auto* tiles = qobject_cast<DirectoryTileView*>(content_))
        source = tiles->source();
    if (source) {
        // The notice depends on the number of rows in the source, which can change at another
        // moment than the cubit's state.
        const auto update = [this] { showEmptyNotice(); };
        connect(source, &QAbstractItemModel::modelReset, this, update);
        connect(source, &QAbstractItemModel::rowsInserted, this, update);
        connect(source, &QAbstractItemModel::rowsRemoved, this, update);
    }
    showEmptyNotice();
}

// The text comes from emptyListingKey(), which is given the state and the row count; an empty key
// means no notice. Before the first presentation exists both casts give null and the count stays
// 0.
void DirectoryView::showEmptyNotice() {
    int rows = 0;
    if (auto* list = qobject_cast<DirectoryListView*>(content_))
        rows = list->source()->rowCount();
    else if (auto* tiles = qobject_cast<DirectoryTileView*>(content_))
        rows = tiles->source()->rowCount();
    const QString key = emptyListingKey(cubit_.state(), rows);
    if (key.isEmpty()) {
        empty_->hide();
        return;
    }
    emptyText_->setText(corvanta::tr(key));
    empty_->setAccessibleName(emptyText_->text());
    empty_->setGeometry(rect());
    empty_->show();
    // A presentation created later is stacked above its older siblings and would hide the notice
    // without this.
    empty_->raise();
}

void DirectoryView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    empty_->setGeometry(rect());
}

// Makes the current presentation a target for dropped files and a source for dragged ones. It runs
// once for each new presentation, on its own item view.
void DirectoryView::wireDragAndDrop() {
    QAbstractItemView* items = nullptr;
    std::function<std::optional<QString>(QPoint)> fileAt;
    FileManagerDataSource* source = nullptr;
    if (auto* list = qobject_cast<DirectoryListView*>(content_)) {
        items = list->table();
        source = list->source();
    } else if (auto* tiles = qobject_cast<DirectoryTileView*>(content_)) {
        items = tiles->grid();
        source = tiles->source();
    }
    // Dropping needs the drag service and the runner's clipboard. Without either of them the
    // listing works on, just without drag and drop.
    if (!items || !context_.drag || !context_.actions || !context_.actions->clipboard()) return;
    ItemActionRunner* actions = context_.actions;
    FileDropServices services{*context_.drag, *actions->clipboard(),
                              [this, actions] { return actions->holderOf(cubit_); },
                              askCopyOrCutDialog};
    auto* region = new FileDropRegion(*items, cubit_, std::move(services), context_.clock);
    // A drag resting on a folder row opens it: 750 ms in the list, 1500 ms on a tile.
    const bool list = qobject_cast<QTableView*>(items) != nullptr;
    region->setRowHover(
        [items, source](QPoint at) -> std::optional<QString> {
            const QModelIndex index = items->indexAt(at);
            // Validity is tested before the row is read, as a point below the last row has no
            // index. A file under the pointer gives no id, so resting on it opens nothing.
            if (!index.isValid() || !source->rowAt(index.row()).folder) return std::nullopt;
            return source->rowAt(index.row()).item->id;
        },
        [this](const QString& id) {
            // The id is looked up in the folder shown now, as the listing may have changed while
            // the drag was resting; an unknown id does nothing. The loop is left right after
            // navigating, since that can replace the list it walks through.
            if (const FileManagerDirectory* dir = cubit_.state().dir())
                for (const auto& d : dir->directories)
                    if (d.id == id) return void(cubit_.navigateTo(d));
        },
        list ? FileLongHoverRegion::kDelay : FileLongHoverRegion::kFolderTileDelay);
    new FileDragSource(
        *items,
        [items, source](QPoint at) -> std::optional<QString> {
            const QModelIndex index = items->indexAt(at);
            // The reverse of the hover test: only files can be dragged out, so a folder or the
            // empty area yields nothing.
            if (!index.isValid() || source->rowAt(index.row()).folder) return std::nullopt;
            return source->rowAt(index.row()).item->id;
        },
        [this, actions, items](const QString& fileId) {
            auto start = prepareFileDrag(actions->holderOf(cubit_), fileId, *context_.drag,
                                         cvThemeOf(this), context_.dragFolder);
            // The preparation can come back empty, and then no drag begins.
            if (start) runFileDrag(items, std::move(*start), *context_.drag);
        });
}

// Connects the signals of the current presentation to the action runner. Drag and drop and the tag
// chips come first because they have their own conditions; the menus and shortcuts after them need
// a runner.
void DirectoryView::wireActions() {
    wireDragAndDrop();
    if (auto* list = qobject_cast<DirectoryListView*>(content_); list && context_.tagPressed)
        connect(list->table(), &ListingTable::tagChipPressed, this,
                [this, list](int row, int tag, const QString& text) {
                    const ListingRow& pressed = list->source()->rowAt(row);
                    if (pressed.folder || !pressed.file().tags) return;
                    const auto& tags = *pressed.file().tags;
                    // The negative case is tested before the cast, which would turn it into a huge
                    // number. With two tags the indexes 0 and 1 pass and 2 is refused.
                    if (tag < 0 || std::size_t(tag) >= tags.size()) return;
                    // Copied: the press leaves the listing, which may go with it.
                    const FileTag chip = tags[std::size_t(tag)];
                    const auto press = context_.tagPressed;
                    // The toolbar lets go of this pane before the handler runs, because the
                    // handler may close the listing.
                    context_.toolbar.clearSelectedFileManager();
                    press(chip, text);
                });
    if (!context_.actions) return;
    ItemActionRunner* actions = context_.actions;
    // A function and not a value: the toolbar's mode is read when the action runs, not when the
    // view was wired.
    const auto target = [this] {
        return file_manager::ActionTarget{context_.toolbar.state().currentMode, std::nullopt,
                                          false};
    };
    // A file's name opens its properties.
    const auto openProperties = [this, actions](int, const FileManagerFile& file) {
        actions->run(
            file_manager::ItemAction::properties, this, cubit_,
            file_manager::ActionTarget{file_manager::DisplayMode::singleFile, file.id, true});
    };
    if (auto* list = qobject_cast<DirectoryListView*>(content_)) {
        connect(list, &DirectoryListView::fileOpened, this, openProperties);
        connect(list, &DirectoryListView::copyRequested, this, [this, actions, target](bool cut) {
            using file_manager::ItemAction;
            actions->run(cut ? ItemAction::cut : ItemAction::copy, this, cubit_, target());
        });
        connect(list, &DirectoryListView::pasteRequested, this, [this, actions, target] {
            actions->run(file_manager::ItemAction::paste, this, cubit_, target());
        });
        connect(list->table(), &ListingTable::contextMenuRequested, this,
                [this](int row, QPoint at) { openMenu(row, at); });
    } else if (auto* tiles = qobject_cast<DirectoryTileView*>(content_)) {
        connect(tiles, &DirectoryTileView::fileOpened, this, openProperties);
        // The tile grid has no menu signal of its own, so it is told to report the request as a
        // position, which is turned into a row here. The table already reports a row.
        tiles->grid()->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(tiles->grid(), &QWidget::customContextMenuRequested, this,
                [this, tiles](QPoint at) {
                    const QModelIndex index = tiles->grid()->indexAt(at);
                    // A press between or below the tiles has no index and is passed as -1, which
                    // openMenu() takes as the empty area. The position belongs to the viewport and
                    // is mapped from there.
                    openMenu(index.isValid() ? index.row() : -1,
                             tiles->grid()->viewport()->mapToGlobal(at));
                });
    }
}

// Chooses between three menus: for the folder when no row was hit, for the whole selection when
// the row is part of it, and for the row alone otherwise. With a and c selected, a press on b
// gives a menu for b only, and the selection stays as it is.
void DirectoryView::openMenu(int row, QPoint globalPos) {
    if (!context_.actions) return;
    FileManagerDataSource* source = nullptr;
    // Whichever presentation shows: it marks the selection a menu acts on.
    std::function<void(bool)> menuOnSelection = [](bool) {};
    if (auto* list = qobject_cast<DirectoryListView*>(content_)) {
        source = list->source();
        // The menu can outlast the presentation, for instance when the mode changes, so the
        // function that removes the mark holds guarded pointers.
        QPointer<ListingDelegate> delegate(list->delegate());
        QPointer<QWidget> rows(list->table()->viewport());
        menuOnSelection = [delegate, rows](bool on) {
            if (delegate) delegate->setMenuOnSelection(on);
            if (rows) rows->update();
        };
    } else if (auto* tiles = qobject_cast<DirectoryTileView*>(content_)) {
        source = tiles->source();
        QPointer<TileDelegate> delegate(tiles->delegate());
        QPointer<QWidget> cells(tiles->grid()->viewport());
        menuOnSelection = [delegate, cells](bool on) {
            if (delegate) delegate->setMenuOnSelection(on);
            if (cells) cells->update();
        };
    }
    if (!source) return;
    // Comes before the toolbar's mode is read below, so that the mode belongs to this pane and not
    // to the one that was active before.
    select();
    const ActionsMenuContext menuContext{*context_.actions, context_.sharingMode,
                                         context_.localConnection};
    const FileManagerState& s = cubit_.state();
    const auto current = context_.toolbar.state().currentMode;
    QMenu* menu = nullptr;
    // With five rows, -1 and 5 both land here, and rowAt() is only reached with 0 to 4.
    if (row < 0 || row >= source->rowCount()) {
        menu = buildToolbarActionsMenu(this, current, cubit_, menuContext, {std::nullopt, true});
    } else {
        const ListingRow& item = source->rowAt(row);
        const QString id = item.item->id;
        const auto& ids = item.folder ? s.selectedDirectories : s.selectedFiles;
        // The set of ids may be absent, which means that nothing of that kind is selected. Files
        // and folders have separate sets, so the row's kind decides which one is asked.
        const bool selected = ids && ids->contains(id);
        if (selected) {
            // The menu is for the whole selection, shown in the primary colour meanwhile.
            menu = buildToolbarActionsMenu(this, current, cubit_, menuContext, {});
            if (menu) menuOnSelection(true);
        } else {
            // The menu is for that row alone, which is marked meanwhile.
            const auto mode = item.folder ? file_manager::DisplayMode::singleDirectory
                                          : file_manager::DisplayMode::singleFile;
            menu = buildToolbarActionsMenu(this, mode, cubit_, menuContext, {id, false});
            // Marked only once there is a menu, because the mark is taken away by the menu's own
            // signal.
            if (menu) source->setMarked(id, row);
        }
    }
    if (!menu) return;
    QPointer<FileManagerDataSource> guardSource(source);
    QPointer<QWidget> guardContent(content_);
    // Undoes both kinds of mark without asking which was set, as clearing an absent one changes
    // nothing. It is connected before the menu opens.
    connect(menu, &QMenu::aboutToHide, this, [guardSource, guardContent, menuOnSelection] {
        if (guardSource) guardSource->resetMarkedId();
        menuOnSelection(false);
        if (guardContent) guardContent->update();
    });
    content_->update();
    // popup() returns while the menu is still open, so the marks cannot be removed after this call
    // and are left to aboutToHide.
    menu->popup(globalPos);
}

// ---- tab content

FileManagerView::FileManagerView(FileManagerCubit& cubit, DirectoryViewContext context,
                                 QWidget* parent)
    : QWidget(parent) {
    setAccessibleName(corvanta::tr("file_manager_screens.tab"));
    auto* inner = new QWidget;
    inner->setAccessibleName(corvanta::tr("file_manager_screens.tab_content"));
    header_ = new DirectoryHeader(cubit, context.clock, context.rootLabel, inner);
    // Without a drag service no file drag can rest on the header, so no hover regions are made.
    if (context.drag) header_->enableDragHover(context.clock);
    // These are taken out before the context is moved into the view below, and the header is built
    // earlier for the same reason. The overlay, made last, needs them.
    auto checkAuth = context.checkAuth;
    auto linkExpired = context.linkExpired;
    const bool sharing = context.sharingMode;
    view_ = new DirectoryView(cubit, std::move(context), inner);
    footer_ = new DirectoryFooter(cubit, inner);
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header_);
    column->addWidget(view_, 1);
    column->addWidget(footer_);
    // The overlay takes over the finished column as its child, so the error cover lies above the
    // header and footer as well as the listing.
    overlay_ = new FileManagerErrorOverlay(cubit, inner, std::move(checkAuth), sharing, this);
    overlay_->setLinkExpired(std::move(linkExpired));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(overlay_);
    // The footer only under a folder with content.
    cv::bindField(
        cubit, this, [](const FileManagerState& s) { return s.dir() && s.dir()->size != 0; },
        [this](bool shown) { footer_->setVisible(shown); });
}

}  // namespace corvanta
