/*
 * Builds the widgets through which a user picks, marks, creates, edits, saves and deletes stored
 * search views, along with the coroutines that open the two dialogs around them. The search cubit
 * behind the services holds the shared state: widgets read it afresh when it changes and send
 * changes back through its methods, keeping only local matters such as the current tab or the busy
 * flag. A pressed row travels as a signal from the row to the list body and on to the opener,
 * which hands the result to whoever awaited it. Work that waits on the backend reports failures as
 * toasts and checks that its widget still exists before touching it again. The services are held
 * by reference, so they must outlive these widgets.
 */
#include "features/smart_search/widgets/search_views/search_view_widgets.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/bind.h"
#include "corvanta_ui/button.h"
#include "corvanta_ui/dialog.h"
#include "features/file_manager/widget/search/search_dropdowns.h"
#include "features/smart_search/cubit/smart_search/smart_search_cubit.h"
#include "features/smart_search/utils/search_grid_logic.h"
#include "features/smart_search/utils/search_view_lists.h"
#include "features/smart_search/widgets/filter/filter_items.h"
#include "features/smart_search/widgets/search_glyphs.h"
#include "utils/localization.h"
#include "utils/toast_sink.h"
#include "widgets/file_viewer/circular_progress.h"

namespace corvanta {

namespace {

// Without a toast sink the message is dropped, so callers may pass the services' pointer
// unchecked.
void errorToast(ToastSink* toasts, const QString& text) {
    if (toasts) toasts->showToast({Toast::Kind::error, QString(), text, std::nullopt});
}

// Reads the exception's text as UTF-8. An exception with no text gets the translated "unknown
// error" wording, so the toast is never blank.
QString errorOf(const std::exception& e) {
    const QString text = QString::fromUtf8(e.what());
    return text.isEmpty() ? corvanta::tr("smart_search_screens.unknown_error") : text;
}

// An icon-only button in the text style with square corners.
CVButton* iconButton(char16_t glyph, const QString& tooltip, const QString& name, QWidget* parent) {
    // The tooltip doubles as the accessible name, as a glyph alone gives a screen reader nothing
    // to read.
    auto* button = new CVButton(CVButtonVariant::text, parent);
    button->setObjectName(name);
    button->setChildGlyph(glyph);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    return button;
}

// View names are typed by users, and a QLabel left to itself guesses whether a text is rich. With
// the plain format a view named "<b>x</b>" shows exactly those characters instead of a bold x.
QLabel* plain(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

// ---- view item ----------------------------------------------------------------------------

SearchViewItem::SearchViewItem(const SmartSearchScreenServices& services, SearchView view,
                               QWidget* parent)
    : QWidget(parent), services_(services), view_(std::move(view)) {
    // The row works on its own copy of the view and does not follow the cubit. A changed view
    // shows up because the select dialog's rebuild() replaces the row.
    setObjectName(QStringLiteral("searchViewItem"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    press_ = new CVButton(CVButtonVariant::text, this);
    press_->setObjectName(QStringLiteral("searchViewChoose"));
    press_->setAccessibleName(view_.name);
    // Made without a parent here; it is handed to the button below, once its name and summary are
    // in place.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto* name = plain(view_.name, content);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    column->addWidget(name);
    summary_ = new SearchFilterSummaryDisplay(view_, services_.libraries.state(), content);
    column->addWidget(summary_);
    press_->setChildWidget(content);
    // Every row's name starts at the same place, however wide its summary.
    press_->setChildFillsWidth(true);
    // The summary takes the mouse: its scroll bar and its chips' tooltips work, and a press on
    // a chip still picks the view (inert chips leave presses to the row).
    content->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    // The name lets the mouse through to the content widget, which does not handle presses itself,
    // so they go on up to the button and pick the view.
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(press_, &QAbstractButton::clicked, this, [this] { Q_EMIT chosen(view_); });
    // The row takes the free width only: a wide summary scrolls within it rather than pushing
    // the buttons out of sight.
    press_->setSizePolicy(QSizePolicy::Ignored, press_->sizePolicy().verticalPolicy());
    row->addWidget(press_, 1);
    if (view_.editable) {
        edit_ = iconButton(search_glyphs::edit, corvanta::tr("search_view.edit"),
                           QStringLiteral("searchViewEdit"), this);
        connect(edit_, &QAbstractButton::clicked, this,
                [this] { showSearchViewEditDialog(this, services_, view_); });
        row->addWidget(edit_);
    } else {
        // The edit button's room stays, so that every row's star stands in one column.
        auto* probe = iconButton(search_glyphs::edit, QString(), QString(), nullptr);
        // The probe above is made only to be measured: it goes through the same helper as the real
        // edit button, so the gap keeps the right width when the button's look changes.
        auto* room = new QWidget(this);
        room->setFixedSize(probe->sizeHint());
        delete probe;
        row->addWidget(room);
    }
    // Glyph and tooltip are set once from the copied flag. A press does not flip them here; the
    // new star comes with the row that is built after the cubit has changed.
    favorite_ = iconButton(
        view_.isFavorite ? search_glyphs::star : search_glyphs::starBorder,
        corvanta::tr(view_.isFavorite ? "common.favorite_remove" : "common.favorite_add"),
        QStringLiteral("searchViewFavorite"), this);
    connect(favorite_, &QAbstractButton::clicked, this, [this] {
        // Awaited: a refused mark comes back and the user hears why.
        const auto run = [](SmartSearchCubit* search, ToastSink* toasts,
                            SearchView view) -> QCoro::Task<void> {
            // Nobody awaits this task, so the exception has to be caught here or the user would
            // hear nothing.
            try {
                co_await search->toogleSearchViewFavorite(std::move(view));
            } catch (const std::exception& e) {
                errorToast(toasts, errorOf(e));
            }
        };
        // The lambda captures nothing and gets the view by value and the two pointers as
        // arguments. The coroutine therefore does not reach into this row, which a cubit change
        // may replace while the request is still running.
        run(&services_.search, services_.toasts, view_);
    });
    row->addWidget(favorite_);
}

// ---- select dialog ------------------------------------------------------------------------

SearchViewSelectDialog::SearchViewSelectDialog(const SmartSearchScreenServices& services,
                                               QWidget* parent)
    : QWidget(parent), services_(services) {
    setObjectName(QStringLiteral("searchViewSelectDialog"));
    setMinimumSize(560, 460);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* header = new QHBoxLayout;
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("searchViewSearch"));
    search_->setAccessibleName(corvanta::tr("common.search"));
    search_->setPlaceholderText(corvanta::tr("common.search"));
    applySearchFieldLook(search_);
    // Each keystroke filters again from the cubit's list, without asking the backend.
    connect(search_, &QLineEdit::textChanged, this, [this] { rebuild(); });
    header->addWidget(search_, 1);
    close_ = iconButton(search_glyphs::close, corvanta::tr("common.close"),
                        QStringLiteral("searchViewClose"), this);
    connect(close_, &QAbstractButton::clicked, this, [this] { Q_EMIT closeRequested(); });
    header->addWidget(close_);
    column->addLayout(header);

    auto* tabs = new QHBoxLayout;
    // The position in this table is the tab number used throughout: setCurrentTab(), the saved
    // scroll positions and the result of searchViewTabs() must keep the same order of favourites,
    // public, private.
    const std::pair<char16_t, const char*> tabDefs[] = {
        {search_glyphs::star, "common.favorites"},
        {search_glyphs::publicIcon, "search_view.public_views"},
        {search_glyphs::person, "search_view.private_views"}};
    for (int t = 0; t < 3; ++t) {
        auto* tab = new CVButton(CVButtonVariant::text, corvanta::tr(tabDefs[t].second), this);
        tab->setObjectName(QStringLiteral("searchViewTab%1").arg(t));
        tab->setLeadingGlyph(tabDefs[t].first);
        tab->setAccessibleName(corvanta::tr(tabDefs[t].second));
        connect(tab, &QAbstractButton::clicked, this, [this, t] { setCurrentTab(t); });
        tabs->addWidget(tab);
        tabButtons_ << tab;
    }
    column->addLayout(tabs);
    progress_ = new QProgressBar(this);
    // A range of 0 to 0 turns the bar into a moving busy indicator, as no share of the loading is
    // known.
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setFixedHeight(3);
    column->addWidget(progress_);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    // The scroll area takes ownership of this widget in setWidget(). Its layout is set before
    // that, and rebuild() relies on it being a QVBoxLayout.
    list_ = new QWidget;
    auto* listColumn = new QVBoxLayout(list_);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    scroll_->setWidget(list_);
    column->addWidget(scroll_, 1);
    empty_ = plain(QString(), this);
    empty_->setObjectName(QStringLiteral("searchViewEmpty"));
    empty_->setAlignment(Qt::AlignCenter);
    column->addWidget(empty_);
    ring_ = new CircularProgress(28, 3, this);
    ring_->setObjectName(QStringLiteral("searchViewLoading"));
    ring_->setAccessibleName(corvanta::tr("common.loading"));
    column->addWidget(ring_, 0, Qt::AlignCenter);
    // Each tab comes back where it was left.
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value) { scrollOf_[current_] = value; });

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    emptyView_ =
        new CVButton(CVButtonVariant::outlined, corvanta::tr("search_view.empty_view"), this);
    emptyView_->setObjectName(QStringLiteral("emptyView"));
    emptyView_->setAccessibleName(corvanta::tr("search_view.empty_view"));
    connect(emptyView_, &QAbstractButton::clicked, this, [this] { Q_EMIT emptyViewRequested(); });
    actions->addWidget(emptyView_);
    column->addLayout(actions);

    // Connected before the load is started, so no change it causes is missed. The direct rebuild()
    // afterwards fills the list with what the cubit already holds, even if nothing changes.
    connect(&services_.search, &CubitBase::changed, this, [this] { rebuild(); });
    services_.search.loadSearchViews();
    rebuild();
}

// Finds the rows among the list's direct children. Rows released by rebuild() stay children until
// the event loop deletes them, so right after a rebuild they are still listed, hidden and ahead of
// the new ones.
QList<SearchViewItem*> SearchViewSelectDialog::items() const {
    return list_->findChildren<SearchViewItem*>(QString(), Qt::FindDirectChildrenOnly);
}

// Numbers outside the three tabs are pulled to the nearest one: -1 gives 0 and 5 gives 2. This
// keeps current_ a valid index for rebuild().
void SearchViewSelectDialog::setCurrentTab(int tab) {
    current_ = std::clamp(tab, 0, 2);
    rebuild();
}

// Tab and position are captured when the call is queued, not when it runs. If the user has
// switched tabs by then, the tab comparison drops the stale position; the later rebuild has queued
// its own.
void SearchViewSelectDialog::restoreScroll() {
    // Once the new rows are laid out: the range is known then.
    QTimer::singleShot(0, this, [this, tab = current_, value = scrollOf_[current_]] {
        if (tab == current_) scroll_->verticalScrollBar()->setValue(value);
    });
}

// Replaces all rows with those of the current tab and updates the loading and empty displays. It
// runs on every cubit change, tab switch and search edit, so it must be repeatable and must not
// depend on what was shown before.
void SearchViewSelectDialog::rebuild() {
    const SmartSearchState& s = services_.search.state();
    const QString text = search_->text();
    // An empty search field is passed as no text at all, which keeps "no filter" apart from a
    // search for something.
    const auto tabs = smart_search::searchViewTabs(
        s.searchViews, text.isEmpty() ? std::nullopt : std::optional(text));
    // The current tab gets the theme's primary colour; the others are given none, which also
    // clears the colour of the tab just left.
    const QColor primary = cvThemeOf(this).primaryColor();
    for (int t = 0; t < 3; ++t)
        tabButtons_[t]->setColor(t == current_ ? std::optional(primary) : std::nullopt);
    for (SearchViewItem* item : items()) {
        // Hiding takes the row out of the layout at once. The deletion is put off because this
        // rebuild may have been set off by a button inside that very row, whose click handler is
        // still running.
        item->hide();
        item->deleteLater();
    }
    const auto& tab = tabs[std::size_t(current_)];
    // The rows go and come: the tab's position is kept from the scroll bar's signal, which the
    // shrinking list would otherwise reset.
    const int kept = scrollOf_[current_];
    // The blocker lasts to the end of the function. Signals of the bar during the exchange of rows
    // do not reach the handler that writes scrollOf_.
    QSignalBlocker quiet(scroll_->verticalScrollBar());
    auto* layout = static_cast<QVBoxLayout*>(list_->layout());
    // The old items go (later); the closing stretch is laid anew after the new ones.
    for (int i = layout->count() - 1; i >= 0; --i)
        if (layout->itemAt(i)->spacerItem()) delete layout->takeAt(i);
    for (const SearchView& view : tab.views) {
        auto* item = new SearchViewItem(services_, view, list_);
        // Passes the row's choice on as the dialog body's own signal, so the opener needs to know
        // nothing of single rows.
        connect(item, &SearchViewItem::chosen, this,
                [this](const SearchView& v) { Q_EMIT chosen(v); });
        layout->addWidget(item);
    }
    layout->addStretch(1);
    scrollOf_[current_] = kept;
    // An empty tab shows the ring while the views load, its text otherwise.
    const bool loading = s.searchViewsLoading;
    ring_->setVisible(tab.views.empty() && loading);
    empty_->setVisible(tab.views.empty() && !loading);
    empty_->setText(tab.emptyText);
    empty_->setAccessibleName(empty_->text());
    // The thin bar stands for a load while views are already there. With 0 views it stays hidden
    // and the ring alone tells of the loading.
    progress_->setVisible(s.loading() && !s.searchViews.isEmpty());
    restoreScroll();
}

// ---- edit dialog --------------------------------------------------------------------------

SearchViewEditDialog::SearchViewEditDialog(const SmartSearchScreenServices& services,
                                           std::optional<SearchView> view, QWidget* parent)
    : QWidget(parent), services_(services), view_(std::move(view)) {
    setObjectName(QStringLiteral("searchViewEditDialog"));
    setMinimumWidth(420);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* label = plain(corvanta::tr("search_view.view_name"), this);
    column->addWidget(label);
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("viewName"));
    name_->setAccessibleName(corvanta::tr("search_view.view_name"));
    label->setBuddy(name_);
    if (view_) name_->setText(view_->name);
    column->addWidget(name_);
    public_ = new QCheckBox(corvanta::tr("search_view.is_public"), this);
    public_->setObjectName(QStringLiteral("viewPublic"));
    public_->setAccessibleName(corvanta::tr("search_view.is_public"));
    // The flag starts from the stored view and changes only through the checkbox. While the
    // checkbox is hidden, a public view is therefore saved as public and a private one as private.
    // A new view starts private.
    isPublic_ = view_ && view_->isPublic;
    public_->setChecked(isPublic_);
    connect(public_, &QCheckBox::toggled, this, [this](bool on) { isPublic_ = on; });
    column->addWidget(public_);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    // Only a stored view can be deleted, so delete_ stays null when creating one and refresh() has
    // to check it.
    if (view_) {
        delete_ = new CVButton(CVButtonVariant::outlined, corvanta::tr("search_view.delete"), this);
        delete_->setObjectName(QStringLiteral("deleteView"));
        delete_->setAccessibleName(corvanta::tr("search_view.delete"));
        delete_->setColor(cvThemeOf(this).colorScheme.error);
        connect(delete_, &QAbstractButton::clicked, this, [this] { remove(); });
        actions->addWidget(delete_);
    }
    cancel_ = new CVButton(CVButtonVariant::outlined, corvanta::tr("common.cancel"), this);
    cancel_->setObjectName(QStringLiteral("cancel"));
    cancel_->setAccessibleName(corvanta::tr("common.cancel"));
    connect(cancel_, &QAbstractButton::clicked, this, [this] { Q_EMIT done(); });
    actions->addWidget(cancel_);
    submit_ = new CVButton(CVButtonVariant::solid,
                           corvanta::tr(view_ ? "common.save" : "common.create"), this);
    submit_->setObjectName(QStringLiteral("submitView"));
    submit_->setAccessibleName(submit_->text());
    connect(submit_, &QAbstractButton::clicked, this, [this] { submit(); });
    connect(name_, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(name_, &QLineEdit::returnPressed, this, [this] {
        // Return in the name field goes by the button's state, so it cannot submit an empty name
        // or a second time during a request.
        if (submit_->isEnabled()) submit();
    });
    actions->addWidget(submit_);
    column->addLayout(actions);
    // The first refresh() puts the controls in order from the name and the flags.
    // checkPermission() calls it again when its answer arrives, possibly after the dialog is on
    // screen.
    refresh();
    checkPermission();
    // Queued so that the focus is set once the dialog has been opened. With the field as the
    // timer's context, the call is dropped if the field is destroyed first.
    QTimer::singleShot(0, name_, [n = name_] { n->setFocus(); });
}

// The one place that derives the controls' state from busy_, mayPublish_ and the name. Code that
// changes one of the flags must call it afterwards, or the buttons keep their old state.
void SearchViewEditDialog::refresh() {
    name_->setEnabled(!busy_);
    public_->setVisible(mayPublish_);
    if (delete_) delete_->setEnabled(!busy_);
    cancel_->setEnabled(!busy_);
    submit_->setEnabled(!busy_ && !name_->text().isEmpty());
}

// Asks whether the user may publish this view and shows the checkbox accordingly. A new view is
// judged by the filters of the active one, an existing view by its own. Without the callback
// nothing is asked and mayPublish_ keeps its value.
QCoro::Task<void> SearchViewEditDialog::checkPermission() {
    if (!services_.canMakePublic) co_return;
    QStringList drives;
    std::optional<QString> tenant;
    if (!view_) {
        const SearchView& active = services_.search.state().activeSearchView;
        for (const auto& d : active.selectedDrives) drives << d.lib.id;
        if (!active.selectedDocumentTypes.empty())
            tenant = active.selectedDocumentTypes.front().tenantId;
    } else {
        // A public view is never asked about.
        if (view_->isPublic) co_return;
        // Only the first document type decides here. If it is global to the tenant, the ids of the
        // selected drives are sent and no tenant; otherwise its tenant is sent and no drives.
        const auto& types = view_->selectedDocumentTypes;
        if (types.empty() || !types.front().isTenantGlobal) {
            if (!types.empty()) tenant = types.front().tenantId;
        } else {
            for (const auto& d : view_->selectedDrives) drives << d.lib.id;
        }
    }
    QPointer<SearchViewEditDialog> self(this);
    bool allowed = false;
    try {
        allowed = co_await services_.canMakePublic(drives, tenant);
    } catch (const std::exception&) {
        // A failed question counts as a no, and without a toast, since the user did not ask for
        // anything.
        allowed = false;
    }
    // The dialog may have been closed during the wait; its members must not be touched then.
    if (!self) co_return;
    mayPublish_ = allowed;
    refresh();
}

// Creates or saves the view under the typed name and closes the dialog on success. On failure the
// dialog stays open with the input kept, ready for another try.
QCoro::Task<void> SearchViewEditDialog::submit() {
    if (busy_ || name_->text().isEmpty()) co_return;
    // Set before the first wait, so a second press finds it and returns at once.
    busy_ = true;
    refresh();
    QPointer<SearchViewEditDialog> self(this);
    // Fetched before the wait because services_ is a member: if the dialog is gone when the
    // request fails, the toast can still be shown.
    ToastSink* toasts = services_.toasts;
    try {
        if (!view_) {
            // A new view is a copy of the active one with all its filters; only the name and the
            // public flag come from the dialog.
            SearchView next = services_.search.state().activeSearchView;
            next.name = name_->text();
            next.isPublic = isPublic_;
            co_await services_.search.createSearchView(std::move(next));
        } else {
            // The changes go into a copy, so view_ still holds the stored values if saving fails.
            SearchView next = *view_;
            next.name = name_->text();
            next.isPublic = isPublic_;
            co_await services_.search.saveSearchView(std::move(next));
        }
        // busy_ stays set on success, which keeps the buttons disabled until the dialog has
        // closed.
        if (self) Q_EMIT self->done();
    } catch (const std::exception& e) {
        errorToast(toasts, errorOf(e));
        if (self) {
            self->busy_ = false;
            self->refresh();
        }
    }
}

// Deletes on the backend first and takes the view out of the cubit only after that has succeeded.
// A refusal thus leaves the list as it was and the dialog usable again.
QCoro::Task<void> SearchViewEditDialog::remove() {
    if (busy_ || !view_ || !services_.deleteView) co_return;
    QPointer<SearchViewEditDialog> self(this);
    busy_ = true;
    refresh();
    // The view, the toast sink and the cubit are kept in the coroutine itself, as the steps after
    // the wait need them even without the dialog.
    const SearchView view = *view_;
    ToastSink* toasts = services_.toasts;
    SmartSearchCubit* search = &services_.search;
    try {
        co_await services_.deleteView(view);
    } catch (const std::exception& e) {
        errorToast(toasts, errorOf(e));
        if (self) {
            self->busy_ = false;
            self->refresh();
        }
        co_return;
    }
    // The view is gone on the backend: the list and the favourites follow also when the dialog
    // has gone meanwhile.
    search->deleteSearchView(view);
    if (self) Q_EMIT self->done();
}

// ---- select and actions -------------------------------------------------------------------

SelectSearchView::SelectSearchView(const SmartSearchScreenServices& services, QWidget* parent)
    : QWidget(parent), services_(services) {
    setObjectName(QStringLiteral("selectSearchView"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    select_ = new CVButton(CVButtonVariant::soft, this);
    select_->setObjectName(QStringLiteral("searchViewSelect"));
    select_->setMaximumWidth(240);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    caption_ = plain(corvanta::tr("search_view.title"), content);
    name_ = plain(QString(), content);
    QFont bold = name_->font();
    bold.setBold(true);
    name_->setFont(bold);
    column->addWidget(caption_);
    column->addWidget(name_);
    // Caption and name let the mouse through, so a press anywhere on them is a press on the
    // button.
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    select_->setChildWidget(content);
    connect(select_, &QAbstractButton::clicked, this, [this] { choose(); });
    row->addWidget(select_);
    clear_ = iconButton(search_glyphs::clear, corvanta::tr("search_view.empty_view"),
                        QStringLiteral("searchViewClear"), this);
    clear_->setVariant(CVButtonVariant::soft);
    connect(clear_, &QAbstractButton::clicked, this, [this] {
        services_.search.setActiveSearchView(services_.search.defaultView(), false);
    });
    row->addWidget(clear_);
    // Only the name of the active view is watched, since it is all this widget shows. apply()
    // ignores the value handed over and reads the state itself.
    cv::bindField(
        services_.search, this, [](const SmartSearchState& s) { return s.activeSearchView.name; },
        [this](const QString&) { apply(); });
}

// With a named view the button shows a small caption above the name, and the clear button appears.
// Without one the caption stands alone in the larger font with a drop-down arrow, and there is
// nothing to clear.
void SelectSearchView::apply() {
    const QString name = services_.search.state().activeSearchView.name;
    const bool named = !name.isEmpty();
    select_->setToolTip(smart_search::plainToolTip(name));
    select_->setAccessibleName(named
                                   ? corvanta::tr("search_view.title") + QStringLiteral(": ") + name
                                   : corvanta::tr("search_view.title"));
    name_->setText(name);
    name_->setVisible(named);
    caption_->setFont(named ? cvFont(CVTextStyle::smallBody) : cvFont(CVTextStyle::mediumBody));
    select_->setTrailingGlyph(named ? std::nullopt : std::optional(search_glyphs::arrowDropDown));
    clear_->setVisible(named);
}

// Waits for the dialog and makes the chosen view active. Closing the dialog without a choice
// changes nothing. The empty view goes through the callback, which holds the cubit rather than
// this widget and so works even if the widget is gone by then.
QCoro::Task<void> SelectSearchView::choose() {
    QPointer<SelectSearchView> self(this);
    SmartSearchCubit* search = &services_.search;
    const auto chosen = co_await showSearchViewSelectDialog(
        this, services_, [search] { search->setActiveSearchView(search->defaultView(), false); });
    if (self && chosen) search->setActiveSearchView(*chosen, true);
}

SearchViewActions::SearchViewActions(const SmartSearchScreenServices& services, QWidget* parent)
    : QWidget(parent), services_(services) {
    setObjectName(QStringLiteral("searchViewActions"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    save_ = iconButton(search_glyphs::save, corvanta::tr("common.save"), QStringLiteral("saveView"),
                       this);
    connect(save_, &QAbstractButton::clicked, this, [this] { save(); });
    saveAs_ = iconButton(search_glyphs::saveAs, corvanta::tr("search_view.save_as_new"),
                         QStringLiteral("saveViewAs"), this);
    connect(saveAs_, &QAbstractButton::clicked, this,
            [this] { showSearchViewEditDialog(this, services_, std::nullopt); });
    reset_ = iconButton(search_glyphs::restore, corvanta::tr("search.reset"),
                        QStringLiteral("resetView"), this);
    connect(reset_, &QAbstractButton::clicked, this,
            [this] { services_.search.resetActiveSearchView(); });
    row->addWidget(save_);
    row->addWidget(saveAs_);
    row->addWidget(reset_);
    // The watched value is the whole set of button flags, worked out from both the active view and
    // its changed flag, so a change of either one that matters here is noticed.
    cv::bindField(
        services_.search, this,
        [](const SmartSearchState& s) {
            return smart_search::searchViewButtons(s.activeSearchView,
                                                   s.activeSearchViewHasChanges);
        },
        [this](const smart_search::SearchViewButtons&) { apply(); });
}

// Works the flags out with the same function as the binding above, so what is watched and what is
// shown cannot drift apart.
void SearchViewActions::apply() {
    const SmartSearchState& s = services_.search.state();
    const auto buttons =
        smart_search::searchViewButtons(s.activeSearchView, s.activeSearchViewHasChanges);
    save_->setVisible(buttons.save);
    saveAs_->setVisible(buttons.saveAs);
    reset_->setVisible(buttons.reset);
    // One button serves two cases: with resetToStored it offers to undo the changes to a stored
    // view, otherwise to reset the search. Glyph, tooltip and accessible name must change
    // together.
    reset_->setChildGlyph(buttons.resetToStored ? search_glyphs::restore
                                                : search_glyphs::searchOff);
    const QString resetText =
        corvanta::tr(buttons.resetToStored ? "common.reset_changes" : "search.reset");
    reset_->setToolTip(resetText);
    reset_->setAccessibleName(resetText);
    // With all three buttons hidden the whole strip goes too, so it takes no room in the layout
    // around it.
    setVisible(buttons.save || buttons.saveAs || buttons.reset);
}

QCoro::Task<void> SearchViewActions::save() {
    // Kept in a local so that the handler after the wait does not reach through this widget, which
    // may be gone.
    ToastSink* toasts = services_.toasts;
    try {
        co_await services_.search.saveActiveView();
    } catch (const std::exception& e) {
        errorToast(toasts, errorOf(e));
    }
}

// ---- openers ------------------------------------------------------------------------------

QCoro::Task<std::optional<SearchView>> showSearchViewSelectDialog(
    QWidget* context, const SmartSearchScreenServices& services, std::function<void()> emptyView) {
    auto* body = new SearchViewSelectDialog(services);
    // The context is used only here, to find the parent window, and not after the wait, so the
    // calling widget may go while the dialog is open.
    auto* dialog = new CorvantaDialog(nullptr, body, {}, {}, context ? context->window() : nullptr);
    dialog->setObjectName(QStringLiteral("searchViewSelect"));
    dialog->setAccessibleName(corvanta::tr("search_view.title"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    // The answer is shared between the signal handlers and this coroutine. It cannot live in the
    // dialog, which deletes itself on closing, before or around the time the wait ends.
    auto result = std::make_shared<std::optional<SearchView>>();
    auto empty = std::make_shared<bool>(false);
    QPointer<CorvantaDialog> guard(dialog);
    QObject::connect(body, &SearchViewSelectDialog::chosen, dialog,
                     [guard, result](const SearchView& view) {
                         *result = view;
                         if (guard) guard->accept();
                     });
    QObject::connect(body, &SearchViewSelectDialog::closeRequested, dialog, [guard] {
        // Closing leaves the result empty, so the caller sees that no view was chosen.
        if (guard) guard->reject();
    });
    QObject::connect(body, &SearchViewSelectDialog::emptyViewRequested, dialog, [guard, empty] {
        *empty = true;
        if (guard) guard->reject();
    });
    dialog->open();
    co_await dialogFinished(dialog);
    // Called once the dialog is finished rather than from the press itself. The result is empty in
    // this case, so the caller does not set a chosen view on top of the empty one.
    if (*empty && emptyView) emptyView();
    co_return *result;
}

QCoro::Task<void> showSearchViewEditDialog(QWidget* context,
                                           const SmartSearchScreenServices& services,
                                           std::optional<SearchView> view) {
    auto* body = new SearchViewEditDialog(services, view);
    auto* title = new QLabel(corvanta::tr(view ? "search_view.settings" : "search_view.create"));
    title->setTextFormat(Qt::PlainText);
    title->setFont(cvFont(CVTextStyle::mediumTitle));
    auto* dialog = new CorvantaDialog(title, body, {}, {}, context ? context->window() : nullptr);
    dialog->setObjectName(QStringLiteral("searchViewEdit"));
    // Closed only by its buttons: a save or delete under way finishes with the dialog shown.
    dialog->setDismissible(false);
    dialog->setAccessibleName(title->text());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    QPointer<CorvantaDialog> guard(dialog);
    QObject::connect(body, &SearchViewEditDialog::done, dialog, [guard] {
        if (guard) guard->accept();
    });
    // open() returns at once and blocks only the parent window; the coroutine, not a nested event
    // loop, waits for the end. Create, save, delete and cancel all get here through done.
    dialog->open();
    co_await dialogFinished(dialog);
}

}  // namespace corvanta
