/*
 * Builds the smart search page and the entry that leads to it. User actions go one way: the input,
 * the category menu and the toolbar buttons call the search cubit, and the cubit's state comes
 * back through bindings that set texts, tips and button looks. SmartSearch holds the toolbar row
 * above the filter and the result grid, and rebuilds that row when the window crosses the mobile
 * breakpoint. Input fields register in one shared set, through which the entry function focuses
 * the visible field after navigating without knowing the page's widgets.
 */
#include "features/smart_search/widgets/smart_search.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/bind.h"
#include "corvanta_ui/button.h"
#include "corvanta_ui/dialog.h"
#include "features/smart_search/cubit/smart_search/smart_search_cubit.h"
#include "features/smart_search/widgets/filter/filter_display.h"
#include "features/smart_search/widgets/search_glyphs.h"
#include "features/smart_search/widgets/search_grid/search_grid.h"
#include "features/smart_search/widgets/search_views/search_view_widgets.h"
#include "layout_utils/layout_utils.h"
#include "utils/clock.h"
#include "utils/localization.h"

namespace corvanta {

namespace {

// Every global search field shown now; the one focus handle focuses the visible one.
QSet<QLineEdit*>& inputs() {
    // Fields enter in the constructor of SmartSearchInput and leave in its destructor, so a field
    // on a hidden page is in here too. Readers have to test visibility themselves.
    static QSet<QLineEdit*> shown;
    return shown;
}

// Puts the children into one bordered frame in list order. It reparents them, so callers may
// create them without a parent; from then on the frame owns them.
QWidget* group(const QList<QWidget*>& children, QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("searchToolbarGroup"));
    // The selector names the frame, so the border does not cascade to the child widgets.
    frame->setStyleSheet(
        QStringLiteral("#searchToolbarGroup { border: 1px solid rgba(128,128,128,60);"
                       " border-radius: 10px; }"));
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(4);
    for (QWidget* child : children) {
        child->setParent(frame);
        row->addWidget(child);
    }
    return frame;
}

// A null parent is fine when the line goes straight into group(), which takes it over.
QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFixedWidth(1);
    return line;
}

}  // namespace

// ---- input --------------------------------------------------------------------------------

SmartSearchInput::SmartSearchInput(SmartSearchCubit& search, int height, int textTopInset,
                                   std::function<void()> enterSearch, QWidget* parent)
    : QWidget(parent), search_(search), enterSearch_(std::move(enterSearch)) {
    setObjectName(QStringLiteral("smartSearchInput"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("globalSearchField"));
    field_->setAccessibleName(corvanta::tr("common.global_search"));
    field_->setPlaceholderText(corvanta::tr("common.global_search") + QStringLiteral("..."));
    field_->setFixedHeight(height);
    // The icon and the clear button are children laid over the field, not part of its layout, so
    // the left margin has to keep the text clear of the icon.
    field_->setTextMargins(30, textTopInset, 30, 0);
    field_->setStyleSheet(
        QStringLiteral("QLineEdit { border: none; border-radius: 10px; "
                       "background: rgba(128,128,128,30); }"));
    auto* icon = new QLabel(search_glyphs::glyphText(search_glyphs::search), field_);
    icon->setFont(search_glyphs::glyphFont(20));
    // Centres a 20 high glyph: with a height of 40 it sits at y = 10.
    icon->move(8, (height - 20) / 2);
    // Clicks on the icon fall through to the field, so they focus it and also reach the press
    // handling in eventFilter.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    // No position is set here; eventFilter places the button whenever the field is resized.
    clear_ = new CVButton(CVButtonVariant::text, field_);
    clear_->setObjectName(QStringLiteral("globalSearchClear"));
    clear_->setChildGlyph(search_glyphs::clear);
    clear_->setAccessibleName(corvanta::tr("smart_search_screens.clear"));
    clear_->setToolTip(corvanta::tr("smart_search_screens.clear"));
    row->addWidget(field_);
    // The running query stays visible when the user comes back.
    if (search_.state().search) field_->setText(*search_.state().search);
    clear_->setVisible(!field_->text().isEmpty());
    // textEdited fires for the user's edits but not for setText, so the state binding below can
    // fill the field without starting another search.
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) {
        clear_->setVisible(!text.isEmpty());
        search_.search(text);
    });
    connect(clear_, &QAbstractButton::clicked, this, [this] {
        // Clearing from code emits no textEdited, so the button has to be hidden and the empty
        // search sent by hand.
        field_->clear();
        clear_->setVisible(false);
        search_.search(QString());
    });
    // Enter searches the shown text at once, also when it is the running query.
    connect(field_, &QLineEdit::returnPressed, this, [this] { search_.setSearch(field_->text()); });
    // What the box shows is what was searched: a query started elsewhere (a listing's chip, a
    // view) shows its text, unless the user is typing a newer one.
    cv::bind(search_, this, [this](const SmartSearchState& s) {
        // With no query in the state the field keeps its text; an empty query is a value and does
        // clear it.
        if (s.userIsTyping || !s.search) return;
        const QString& shown = *s.search;
        // Setting the same text again would still move the cursor to the end, so equal text is
        // left alone.
        if (field_->text() == shown) return;
        field_->setText(shown);
        clear_->setVisible(!shown.isEmpty());
    });
    // Installed after clear_ exists, because the filter moves that button on each resize of the
    // field.
    field_->installEventFilter(this);
    inputs().insert(field_);
}

SmartSearchInput::~SmartSearchInput() {
    // The field is a child and is deleted later, by the base class destructor. Taking it out here
    // keeps a dangling pointer from staying in the shared set.
    inputs().remove(field_);
}

// Only watches the field: each event is passed on to the base class, so the line edit still
// handles its own resizes and presses.
bool SmartSearchInput::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_) {
        if (event->type() == QEvent::Resize) {
            // Leaves 4 pixels above, below and to the right. A field 300 wide and 40 high gives a
            // 32 pixel square at x = 264, y = 4.
            const int size = field_->height() - 8;
            clear_->setGeometry(field_->width() - size - 4, 4, size, size);
        }
        // The queued call has this widget as its context, so it is dropped if the input is deleted
        // before the event loop gets to it.
        if (event->type() == QEvent::MouseButtonPress && enterSearch_) {
            // After this event: entering may move the page.
            QMetaObject::invokeMethod(
                this, [this] { enterSearch_(); }, Qt::QueuedConnection);
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Focuses the first visible field found and stops. The set has no order, so with two visible
// fields either may get the focus; with none, nothing happens.
void requestSmartSearchInputFocus() {
    for (QLineEdit* field : std::as_const(inputs()))
        if (field->isVisible()) {
            field->setFocus(Qt::OtherFocusReason);
            return;
        }
}

// ---- category -----------------------------------------------------------------------------

const std::vector<BackEndSearchType>& SmartSearchCategorySelect::options() {
    // The order here is the order of the menu. The list is static, so the returned reference stays
    // valid for callers.
    static const std::vector<BackEndSearchType> list{
        BackEndSearchType::all, BackEndSearchType::files, BackEndSearchType::folders,
        BackEndSearchType::tags, BackEndSearchType::content};
    return list;
}

QString SmartSearchCategorySelect::label(BackEndSearchType type) {
    // There is no default case, so compilers can warn about an unhandled enumerator; a value
    // without a case gets an empty label.
    switch (type) {
        case BackEndSearchType::all:
            return corvanta::tr("search.cat_all");
        case BackEndSearchType::files:
            return corvanta::tr("search.cat_filename");
        case BackEndSearchType::folders:
            return corvanta::tr("search.cat_directecory");
        case BackEndSearchType::tags:
            return corvanta::tr("search.cat_tags");
        case BackEndSearchType::content:
            return corvanta::tr("search.cat_content");
    }
    return {};
}

SmartSearchCategorySelect::SmartSearchCategorySelect(SmartSearchCubit& search, QWidget* parent)
    : QWidget(parent), search_(search) {
    setObjectName(QStringLiteral("smartSearchCategory"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    button_ = new CVButton(CVButtonVariant::soft, this);
    button_->setObjectName(QStringLiteral("categorySelect"));
    button_->setMaximumWidth(200);
    button_->setTrailingGlyph(search_glyphs::arrowDropDown);
    // Created without a parent and handed to the button below, once the caption and value are in
    // place.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* caption = new QLabel(corvanta::tr("common.category"), content);
    caption->setFont(cvFont(CVTextStyle::smallBody));
    auto* value = new QLabel(content);
    value->setObjectName(QStringLiteral("categoryLabel"));
    column->addWidget(caption);
    column->addWidget(value);
    // Presses on the two labels must reach the button underneath, or only its bare edges would
    // open the menu.
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    button_->setChildWidget(content);
    row->addWidget(button_);
    connect(button_, &QAbstractButton::clicked, this, [this] {
        // Each click builds a new menu that deletes itself on closing. It lives on the heap
        // because popup() returns at once, while the menu is still open.
        auto* menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("categoryMenu"));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        const auto& list = options();
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (i > 0) menu->addSeparator();
            QAction* action = menu->addAction(label(list[i]));
            // The action fires long after the loop has ended, so its handler takes the type by
            // value.
            const BackEndSearchType type = list[i];
            QPointer<SmartSearchCategorySelect> self(this);
            connect(action, &QAction::triggered, this, [self, type] {
                if (self) self->choose(type);
            });
        }
        // The button's lower left corner in screen coordinates, so the menu drops down from it.
        menu->popup(button_->mapToGlobal(QPoint(0, button_->height())));
    });
    // The label follows the state rather than the click, so a category changed elsewhere shows
    // here too.
    cv::bindField(search_, this, &SmartSearchState::searchType,
                  [this, value](BackEndSearchType type) {
                      value->setText(label(type));
                      button_->setToolTip(label(type));
                      button_->setAccessibleName(corvanta::tr("common.category") +
                                                 QStringLiteral(": ") + label(type));
                  });
}

// Only passes the choice to the cubit; the binding in the constructor updates the button when
// searchType changes.
void SmartSearchCategorySelect::choose(BackEndSearchType type) {
    search_.loadPageByTag(type);
}

// ---- toolbar ------------------------------------------------------------------------------

SmartSearchActions::SmartSearchActions(const SmartSearchScreenServices& services, bool mobile,
                                       std::function<void()> enterSearch, QWidget* parent)
    : QWidget(parent), services_(services) {
    setObjectName(QStringLiteral("smartSearchActions"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // Has no parent yet, like the divider and the select; group() adopts the three.
    filter_ = new CVButton(CVButtonVariant::text);
    filter_->setObjectName(QStringLiteral("filterToggle"));
    filter_->setChildGlyph(search_glyphs::filter);
    connect(filter_, &QAbstractButton::clicked, this,
            [this] { services_.search.toogleShowFilter(); });
    auto* select = new SelectSearchView(services_);
    row->addWidget(group({filter_, divider(nullptr), select}, this));
    row->addWidget(new SearchViewActions(services_, this));
    if (!mobile) {
        input_ = new SmartSearchInput(services_.search, 40, 0, std::move(enterSearch), this);
        // The input takes the spare width. On mobile this toolbar has no input, and a stretch
        // takes up that space instead.
        row->addWidget(input_, 1);
    } else {
        row->addStretch(1);
    }
    myActivities_ = new CVButton(CVButtonVariant::text);
    myActivities_->setObjectName(QStringLiteral("myActivities"));
    auto* content = new QWidget;
    auto* contentRow = new QHBoxLayout(content);
    contentRow->setContentsMargins(0, 0, 0, 0);
    auto* text = new QLabel(corvanta::tr("search.my_activities"), content);
    auto* toggle = new QCheckBox(content);
    // Keeps the checkbox out of the tab order, so the keyboard too reaches the button as a whole.
    toggle->setFocusPolicy(Qt::NoFocus);
    // The switch only shows the state: the whole button toggles.
    toggle->setAttribute(Qt::WA_TransparentForMouseEvents);
    // simplified() trims the translated text and collapses its line breaks and repeated spaces
    // into single ones for screen readers.
    toggle->setAccessibleName(corvanta::tr("search.my_activities").simplified());
    contentRow->addWidget(text);
    contentRow->addWidget(toggle);
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    myActivities_->setChildWidget(content);
    myActivities_->setAccessibleName(corvanta::tr("search.my_activities").simplified());
    connect(myActivities_, &QAbstractButton::clicked, this,
            [this] { services_.search.toogleMyActivities(); });
    row->addWidget(group({myActivities_}, this));
    category_ = new SmartSearchCategorySelect(services_.search);
    row->addWidget(group({category_}, this));

    // Both flags share one handler. For {true, false} the filter button gets the hide tip, the
    // primary colour and the soft variant, while the activities switch is off and its button uses
    // the text variant.
    cv::bindField(
        services_.search, this,
        [](const SmartSearchState& s) { return std::make_pair(s.showFilter, s.myActivities); },
        [this, toggle](const std::pair<bool, bool>& flags) {
            const QString tip =
                corvanta::tr(flags.first ? "common.hide_filter" : "common.show_filter");
            filter_->setToolTip(tip);
            filter_->setAccessibleName(tip);
            filter_->setColor(flags.first ? std::optional(cvThemeOf(this).primaryColor())
                                          : std::nullopt);
            filter_->setVariant(flags.first ? CVButtonVariant::soft : CVButtonVariant::text);
            // Nothing is connected to the checkbox's own signals, so setting it here cannot toggle
            // the state again.
            toggle->setChecked(flags.second);
            myActivities_->setVariant(flags.second ? CVButtonVariant::soft : CVButtonVariant::text);
            // The variant is only visible; the description tells screen readers the same.
            myActivities_->setAccessibleDescription(flags.second ? corvanta::tr("common.selected")
                                                                 : QString());
        });
}

// ---- screen -------------------------------------------------------------------------------

SmartSearch::SmartSearch(const SmartSearchScreenServices& services,
                         std::function<void()> enterSearch, QWidget* parent)
    : QWidget(parent), services_(services), enterSearch_(std::move(enterSearch)) {
    setObjectName(QStringLiteral("smartSearch"));
    setAccessibleName(corvanta::tr("common.global_search"));
    // Read before the first layoutTop(), which builds for this mode, and kept as the value the
    // breakpoint listener compares with.
    mobile_ = checkIsMobile(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 6, 10, 10);
    column->setSpacing(6);
    auto* top = new QWidget(this);
    topRow_ = new QHBoxLayout(top);
    topRow_->setContentsMargins(0, 0, 0, 0);
    topScroll_ = new QScrollArea(this);
    topScroll_->setFrameShape(QFrame::NoFrame);
    topScroll_->setWidgetResizable(true);
    topScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area now owns the row's widget. layoutTop() finds it through
    // topScroll_->widget(), so this must come before the first call.
    topScroll_->setWidget(top);
    topScroll_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(topScroll_);
    filter_ = new FilterDisplay(services_, this);
    column->addWidget(filter_);
    auto* body = new QHBoxLayout;
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("searchGridCard"));
    // HexArgb keeps the card colour's alpha channel, which the default name format would drop.
    card->setStyleSheet(QStringLiteral("#searchGridCard { border-radius: 12px; background: %1; }")
                            .arg(cvThemeOf(this).card.name(QColor::HexArgb)));
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    grid_ = new SearchGrid(services_, card);
    cardLayout->addWidget(grid_);
    body->addWidget(card, 1);
    if (services_.transfersView) {
        // The panel shows and hides itself with the transfers toggle; its holder leaves narrow
        // windows without it.
        auto* holder = new QWidget(this);
        auto* holderLayout = new QHBoxLayout(holder);
        holderLayout->setContentsMargins(0, 0, 0, 0);
        // The callback may return no panel. The holder is then deleted before it enters the
        // layout, and transfers_ is set only when there is something to show or hide.
        if (QWidget* panel = services_.transfersView(holder)) {
            holderLayout->addWidget(panel);
            body->addWidget(holder);
            transfers_ = holder;
        } else {
            delete holder;
        }
    }
    column->addLayout(body, 1);
    // Comes after the transfers holder is settled, since layoutTop() also applies its visibility.
    layoutTop();
    breakpoint_ = new BreakpointListener(this, [this](bool mobile) {
        // A repeated value is ignored because a rebuild replaces the whole toolbar and would take
        // the focus out of its input.
        if (mobile == mobile_) return;
        mobile_ = mobile;
        layoutTop();
    });
}

// Replaces the toolbar row for the current mode, on the first build as well as on each breakpoint
// change. The new input reads its text from the cubit's state, so a running query survives the
// swap.
void SmartSearch::layoutTop() {
    if (actions_) {
        topRow_->removeWidget(actions_);
        // Until deleteLater() takes effect, the old input is still in the shared set. Hiding it
        // makes requestSmartSearchInputFocus() pass over it.
        actions_->hide();
        actions_->deleteLater();
    }
    if (toolbar_) {
        topRow_->removeWidget(toolbar_);
        toolbar_->hide();
        toolbar_->deleteLater();
        // On mobile no new toolbar follows, so the pointer must not outlive the widget. actions_
        // needs no reset, as it is reassigned right below.
        toolbar_ = nullptr;
    }
    // enterSearch_ is copied, not moved, because each later rebuild needs it again.
    actions_ = new SmartSearchActions(services_, mobile_, enterSearch_, topScroll_->widget());
    topRow_->addWidget(actions_, 1);
    if (!mobile_ && services_.toolbar) {
        toolbar_ = services_.toolbar(topScroll_->widget());
        if (toolbar_) topRow_->addWidget(toolbar_);
    }
    // The row scrolls sideways on narrow windows only.
    topScroll_->setHorizontalScrollBarPolicy(mobile_ ? Qt::ScrollBarAsNeeded
                                                     : Qt::ScrollBarAlwaysOff);
    // Resizable stretches the row to the width of the viewport. On mobile the row keeps its own
    // width, which may exceed the viewport and so can scroll.
    topScroll_->setWidgetResizable(!mobile_);
    topScroll_->setFixedHeight(58);
    if (transfers_) transfers_->setVisible(!mobile_);
}

// ---- entry --------------------------------------------------------------------------------

void handleNavigateToSmartSearch(QWidget* context, const SmartSearchEntry& entry) {
    // Search needs at least one library with a connection that is not local. Given one library
    // without a connection, one local and one remote, the third sets cloud; an empty list leaves
    // it false.
    const DocumentLibrariesState& libraries = entry.libraries.state();
    bool cloud = false;
    for (const auto& library : libraries.myLibraries) {
        const auto connection = libraries.tryTenantOf(library);
        if (connection && !connection->isLocalConnection()) {
            cloud = true;
            break;
        }
    }
    // Ends the entry before any search or navigation. Without a context there is no dialog, but
    // the focus is still cleared.
    if (!cloud) {
        if (context)
            showAlertDialog(context, corvanta::tr("search.please_add_library"),
                            corvanta::tr("alerts.no_library"), 350);
        if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
        return;
    }
    // Tests whether a query is set, not whether it has text, so coming back with an empty or
    // running query does not start it over.
    if (!entry.search.state().search) {
        entry.search.search(QString());
        entry.search.loadAllDocumentTypes();
    }
    // Each of these callbacks is optional, and an empty one is skipped.
    if (entry.navigate) entry.navigate();
    if (entry.clearSelectedFileManager) entry.clearSelectedFileManager();
    if (entry.deselectWorkspace) entry.deselectWorkspace();
    // The input is focused once the page shows.
    auto timer = std::shared_ptr<Timer>(entry.clock.createTimer());
    // The callback holds a shared pointer to its own timer, which keeps the timer alive after this
    // function returns. It is mutable so that it can move that pointer into a queued call; the
    // timer is then released from the event loop and not while its own callback is running.
    timer->start(std::chrono::milliseconds(200), false, [timer]() mutable {
        requestSmartSearchInputFocus();
        // The timer ends with this call.
        QMetaObject::invokeMethod(
            qApp, [t = std::move(timer)] {}, Qt::QueuedConnection);
    });
}

}  // namespace corvanta
