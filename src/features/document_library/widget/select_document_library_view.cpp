/*
 * Shows the document libraries of one connection and lets the user add more from the provider.
 * SelectDocumentLibraryView slides between two pages: MyDocumentLibraries, which mirrors the
 * registry, and AddDocumentLibrary, which asks the connectors for sites and then for the libraries
 * of a tapped site. A pick is written to the registry, whose change signal refreshes the connected
 * list, while the owner hears of it through a callback. In both lists the model carries texts, and
 * a row delegate fetches the rest by item index, so the vectors and the model must keep the same
 * order. Provider calls are coroutines that can outlast their widget, so they check that it still
 * exists before they touch it again.
 */
#include "features/document_library/widget/select_document_library_view.h"

#include <algorithm>

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/accessible_press.h"
#include "corvanta_ui/button.h"
#include "corvanta_ui/controls.h"
#include "corvanta_ui/dialog.h"
#include "corvanta_ui/icon_cache.h"
#include "corvanta_ui/material_icons.h"
#include "corvanta_ui/motion.h"
#include "features/document_library/cubit/document_libraries_cubit.h"
#include "features/document_library/utils/library_dialogs.h"
#include "features/file_manager/widget/search/search_dropdowns.h"
#include "layout_utils/layout_utils.h"
#include "utils/auth/client/http_client_steps.h"
#include "utils/clock.h"
#include "utils/localization.h"
#include "utils/model_rows.h"

namespace corvanta {

namespace {

// Painting takes 2 pixels off the top and bottom, so 56 of the 60 remain; the 42 pixel icon then
// has 7 above and 7 below it. Change the two together.
constexpr int kLibraryRowHeight = 60;
constexpr int kLibraryIconSize = 42;

// Keeps no row data: rowOf_ is asked again on each paint. A change in what it returns therefore
// needs a repaint of the viewport, not a change in the model.
class LibraryRowDelegate : public QStyledItemDelegate {
public:
    LibraryRowDelegate(std::function<LibraryRow(int)> rowOf, QObject* parent)
        : QStyledItemDelegate(parent), rowOf_(std::move(rowOf)) {}

    // The row takes the list's width; it asks for none of its own, so no sideways scrolling.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {1, kLibraryRowHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // Leaves before painter->save(), so this exit needs no matching restore().
        if (!heldRow(index)) return;
        // The item index, not the row number, is what rowOf_ expects: it counts in the vector
        // behind the list.
        const int item = index.data(SearchListModel::ItemIndexRole).toInt();
        const LibraryRow row = rowOf_(item);
        const QWidget* view = option.widget;
        const CVThemeData& theme = cvThemeOf(view);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect r = option.rect.adjusted(4, 2, -4, -2);
        // The hover tint is the theme's text-on-surface colour at alpha 20 of 255, about 8
        // percent, so it stays faint on light and dark themes.
        if (option.state & QStyle::State_MouseOver) {
            QColor hover = theme.onSurface();
            hover.setAlpha(20);
            painter->setPen(Qt::NoPen);
            painter->setBrush(hover);
            painter->drawRoundedRect(r, 8, 8);
        }
        const QRect icon(r.left() + 8, r.top() + (r.height() - kLibraryIconSize) / 2,
                         kLibraryIconSize, kLibraryIconSize);
        painter->setPen(Qt::NoPen);
        painter->setBrush(theme.primaryColor());
        painter->drawRoundedRect(icon, 8, 8);
        const QRect inner = icon.adjusted(8, 8, -8, -8);
        if (row.isTenantItem) {
            painter->drawPixmap(inner, cv::materialIcon(icons::publicGlobe, inner.width(),
                                                        theme.colorScheme.onPrimary));
        } else {
            painter->drawPixmap(
                inner, ListTileDriveIcon::bundledIcon(row.iconPath)
                           .scaled(inner.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        }
        // The right limit of the text. With r.right() at 300 it is 292; a selected row puts its
        // check mark at 268 and moves the limit to 260, so the text ends before the mark.
        int right = r.right() - 8;
        if (row.selected) {
            const QRect check(right - 24, r.top() + (r.height() - 24) / 2, 24, 24);
            painter->drawPixmap(check,
                                cv::materialIcon(icons::checkCircle, 24, theme.primaryColor()));
            right = check.left() - 8;
        }
        QStringList lines;
        std::vector<QFont> fonts;
        std::vector<QColor> colours;
        // An empty text adds nothing to any of the three lists. They stay equally long, and a row
        // without subtitle or info is centred on the lines it does have.
        auto add = [&](const QString& text, CVTextStyle style, bool bold, const QColor& colour) {
            if (text.isEmpty()) return;
            QFont f = cvFont(style);
            f.setBold(bold);
            lines << text;
            fonts.push_back(f);
            colours.push_back(colour);
        };
        add(row.title, CVTextStyle::smallTitle, true, theme.text);
        add(row.subtitle, CVTextStyle::smallBody, false, theme.text);
        add(row.info, CVTextStyle::smallBody, false, theme.hint);
        // The lines are centred as one block: a 20 pixel title and a 16 pixel subtitle in the 56
        // pixel row start (56 - 36) / 2 = 10 pixels below its top.
        int height = 0;
        for (const QFont& f : fonts) height += QFontMetrics(f).height();
        int y = r.top() + (r.height() - height) / 2;
        // QRect::right() is left + width - 1. For a row that starts at 0 the icon spans 12 to 53,
        // and the text begins at 65.
        const int left = icon.right() + 12;
        for (int i = 0; i < lines.size(); ++i) {
            const QFontMetrics metrics(fonts[std::size_t(i)]);
            painter->setFont(fonts[std::size_t(i)]);
            painter->setPen(colours[std::size_t(i)]);
            // In a very narrow list the right limit can fall left of the text's start; the width
            // is then held at 0 instead of going negative.
            const QRect line(left, y, std::max(0, right - left), metrics.height());
            painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                              metrics.elidedText(lines[i], Qt::ElideRight, line.width()));
            y += metrics.height();
        }
        painter->restore();
    }

private:
    std::function<LibraryRow(int)> rowOf_;
};

// Plain text is forced because QLabel otherwise detects markup by itself: a connection named
// "Office <b>" has to appear with its brackets.
QLabel* libraryLabel(const QString& text, QWidget* parent,
                     CVTextStyle style = CVTextStyle::mediumBody, bool bold = false) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont f = cvFont(style);
    f.setBold(bold);
    label->setFont(f);
    return label;
}

// The site comes first, as in "Sales | Invoices", since libraries of different sites can share a
// name. The list texts, the painted rows and the names of the remove buttons all use this form.
QString libraryTitle(const DocumentLibraryInfo& library) {
    return library.site.displayName + QStringLiteral(" | ") + library.lib.name;
}

// The button shows a glyph alone, so its name is given both to screen readers and as the tooltip.
CVButton* glyphButton(char16_t glyph, const QString& name, QWidget* parent) {
    auto* button = new CVButton(CVButtonVariant::text, parent);
    button->setChildGlyph(glyph);
    button->setGlyphSize(22);
    button->setAccessibleName(name);
    button->setToolTip(name);
    return button;
}

// Takes the connection by value because the coroutine can still be suspended when the caller's
// object is gone. Standard exceptions are logged and end here, which lets the view's constructor
// start it without waiting and lets refresh() run its last steps after a failure.
QCoro::Task<void> refreshConnectionLibraries(DocumentLibrariesCubit* registry,
                                             TenantInfo connection) {
    if (!registry) co_return;
    try {
        co_await registry->addAllLibraries(std::move(connection));
    } catch (const std::exception& error) {
        qDebug() << "Exception while loading libraries:" << error.what();
    }
}

}  // namespace

// A plain-shadow QFrame line is drawn in the palette's WindowText colour, so that is the role to
// replace with the theme's hint colour.
QFrame* makeLibraryDivider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    QPalette palette = line->palette();
    palette.setColor(QPalette::WindowText, cvThemeOf(parent).hint);
    line->setPalette(palette);
    return line;
}

// Hands out the delegate while its class stays private to this file. The function is called during
// painting, so whatever it captures has to live as long as the delegate does.
QStyledItemDelegate* makeLibraryRowDelegate(std::function<LibraryRow(int itemIndex)> rowOf,
                                            QObject* parent) {
    return new LibraryRowDelegate(std::move(rowOf), parent);
}

// ---- connected libraries ----

MyDocumentLibraries::MyDocumentLibraries(LibraryViewServices services, TenantInfo connection,
                                         bool manageMode, Selected onSelected, QWidget* parent)
    : QWidget(parent),
      services_(std::move(services)),
      connection_(std::move(connection)),
      manageMode_(manageMode),
      onSelected_(std::move(onSelected)) {
    setAccessibleName(corvanta::tr("document_library.my_libraries"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The order of the two addWidget() calls matters: follow() selects page 0 for the empty text
    // and page 1 for the list by number.
    stack_ = new QStackedLayout;
    empty_ = libraryLabel(corvanta::tr("document_library.permission_or_empty"), this);
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setWordWrap(true);
    stack_->addWidget(empty_);

    auto* listPage = new QWidget(this);
    auto* listColumn = new QVBoxLayout(listPage);
    listColumn->setContentsMargins(0, 0, 0, 0);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(libraryLabel(corvanta::tr("document_library.my_libraries"), listPage,
                                     CVTextStyle::smallTitle, true),
                        1);
    // Takes the place of the refresh button while a refresh runs, so it starts hidden.
    spinner_ = new SpinningIcon(icons::refresh, false, listPage, services_.clock);
    spinner_->hide();
    titleRow->addWidget(spinner_);
    refresh_ = glyphButton(icons::refresh, corvanta::tr("common.refresh"), listPage);
    titleRow->addWidget(refresh_);
    listColumn->addLayout(titleRow);
    list_ = new SearchCorvantaList({}, listPage);
    // An index outside libraries_ gives a blank row. follow() replaces the vector before the
    // model's texts, so for a moment the model can still name items that the vector no longer has.
    list_->setItemDelegate(makeLibraryRowDelegate(
        [this](int item) {
            LibraryRow row;
            if (item < 0 || std::size_t(item) >= libraries_.size()) return row;
            const DocumentLibraryInfo& library = libraries_[std::size_t(item)];
            row.title = libraryTitle(library);
            row.subtitle = library.lib.description.value_or(QString());
            row.iconPath = connection_.iconPath();
            return row;
        },
        list_));
    listColumn->addWidget(list_, 1);
    stack_->addWidget(listPage);
    column->addLayout(stack_, 1);

    connect(refresh_, &CVButton::clicked, this, [this] { refresh(); });
    // In manage mode pressing a row does nothing; there the rows serve the remove buttons.
    connect(list_, &SearchCorvantaList::itemActivated, this, [this](int index) {
        if (manageMode_ || index < 0 || std::size_t(index) >= libraries_.size() || !onSelected_)
            return;
        onSelected_(libraries_[std::size_t(index)]);
    });
    // A model reset makes the view drop its index widgets, so the buttons have to be put back
    // after each one.
    if (manageMode_) {
        connect(&list_->model(), &QAbstractItemModel::modelReset, this,
                [this] { placeRemoveButtons(); });
    }
    if (services_.registry)
        connect(services_.registry, &CubitBase::changed, this, [this] { follow(); });
    // The signal reports later changes; this call picks up the libraries that the registry already
    // holds.
    follow();
}

// Brings the list in line with the registry's libraries for this tenant. The signal also comes for
// changes to other connections, and the comparison keeps those from resetting the rows and their
// buttons. A first call that finds no libraries returns there too, which leaves the stack on page
// 0, the empty text.
void MyDocumentLibraries::follow() {
    if (!services_.registry) return;
    auto libraries = librariesOfConnection(services_.registry->state(), connection_.tenantId);
    if (libraries == libraries_) return;
    libraries_ = std::move(libraries);
    QStringList titles;
    for (const DocumentLibraryInfo& library : libraries_) titles << libraryTitle(library);
    list_->setItems(titles);
    // Descriptions are painted from libraries_ and are not among the model's texts, so a change in
    // one of them needs this repaint.
    list_->list()->viewport()->update();
    stack_->setCurrentIndex(libraries_.empty() ? 0 : 1);
    placeRemoveButtons();
}

// Goes through the model's rows and maps each to its item, so a button belongs to the library
// shown beside it even where row and item numbers differ.
void MyDocumentLibraries::placeRemoveButtons() {
    if (!manageMode_) return;
    QListView* view = list_->list();
    const SearchListModel& model = list_->model();
    for (int row = 0; row < model.rowCount(); ++row) {
        const int item = model.itemIndex(row);
        if (item < 0 || std::size_t(item) >= libraries_.size()) continue;
        // The button keeps a copy of its library, not an index. A queued removal thus still names
        // the right library after libraries_ has been replaced.
        const DocumentLibraryInfo library = libraries_[std::size_t(item)];
        // Has no parent here because setIndexWidget() passes ownership to the view, which also
        // deletes the holder when it is replaced.
        auto* holder = new QWidget;
        auto* line = new QHBoxLayout(holder);
        line->setContentsMargins(0, 0, 8, 0);
        line->addStretch(1);
        auto* remove = glyphButton(
            icons::close, corvanta::tr("document_library.remove_library", {libraryTitle(library)}),
            holder);
        // removeButtons() finds the button by this name, so the two strings have to match.
        remove->setObjectName(QStringLiteral("removeLibrary"));
        line->addWidget(remove, 0, Qt::AlignVCenter);
        // After the click: the removal rebuilds the rows, this button among them.
        connect(remove, &CVButton::clicked, this, [this, library] {
            QMetaObject::invokeMethod(
                this, [this, library] { this->remove(library); }, Qt::QueuedConnection);
        });
        view->setIndexWidget(model.index(row), holder);
    }
}

// Gives the buttons in row order and skips rows that carry none; outside manage mode the result is
// therefore empty.
QList<CVButton*> MyDocumentLibraries::removeButtons() const {
    QList<CVButton*> out;
    const SearchListModel& model = list_->model();
    for (int row = 0; row < model.rowCount(); ++row)
        if (QWidget* holder = list_->list()->indexWidget(model.index(row)))
            if (auto* button = holder->findChild<CVButton*>(QStringLiteral("removeLibrary")))
                out << button;
    return out;
}

// Runs one refresh at a time: a second call before the first has ended returns without asking the
// provider again. New rows do not come from here but through follow(), when the registry reports
// its change.
QCoro::Task<void> MyDocumentLibraries::refresh() {
    if (refreshing_) co_return;
    QPointer<MyDocumentLibraries> self(this);
    refreshing_ = true;
    spinner_->show();
    spinner_->setSpinning(true);
    refresh_->hide();
    co_await refreshConnectionLibraries(services_.registry, connection_);
    // The widget may have been deleted during the wait; its members are not touched until the
    // guarded pointer has been checked.
    if (!self) co_return;
    refreshing_ = false;
    spinner_->setSpinning(false);
    spinner_->hide();
    refresh_->show();
}

// The library is taken by value since the coroutine is suspended while the user decides. After the
// question, just this copy and the local services are used, not the members.
QCoro::Task<void> MyDocumentLibraries::remove(DocumentLibraryInfo library) {
    // The services outlive the list: a removal confirmed after it closed still goes through.
    const LibraryViewServices services = services_;
    bool confirmed = false;
    // A confirmRemove service replaces the built-in question. In either case anything but a plain
    // yes leaves the library connected.
    if (services.confirmRemove) {
        confirmed = co_await services.confirmRemove(this);
    } else {
        const auto answer = co_await showConfirmDialog(this, corvanta::tr("alerts.remove_lib"),
                                                       corvanta::tr("alerts.please_confirm"));
        confirmed = answer == true;
    }
    if (!confirmed) co_return;
    // Removing the library from the registry is what updates the list, through follow(); the row
    // is not taken out by hand.
    if (services.registry) services.registry->removeLibrary(library);
    // The library's own connection holds its tabs, whichever connection is selected.
    if (services.closeLibTabs) services.closeLibTabs(library.tenantIdText(), library);
}

// ---- picker ----

AddDocumentLibrary::AddDocumentLibrary(LibraryViewServices services, TenantInfo connection,
                                       Options options, QWidget* parent)
    : QWidget(parent),
      services_(std::move(services)),
      connection_(std::move(connection)),
      options_(std::move(options)) {
    // The widgets are built once and kept. redraw() later sets their texts and decides which of
    // them show, so the order in which they join the column here fixes the layout for both levels,
    // sites and libraries.
    setAccessibleName(
        corvanta::tr(isLocal() ? "document_library.select_drive" : "document_library.select_site"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* titleRow = new QHBoxLayout;
    back_ = glyphButton(icons::arrowBack, corvanta::tr("common.back"), this);
    titleRow->addWidget(back_);
    title_ = libraryLabel(QString(), this, CVTextStyle::smallTitle, true);
    titleRow->addWidget(title_, 1);
    column->addLayout(titleRow);
    search_ = new QLineEdit(this);
    applySearchFieldLook(search_);
    column->addWidget(search_);
    connectAll_ = new CVButton(CVButtonVariant::text,
                               corvanta::tr("document_library.connect_all_sites"), this);
    connectAll_->setAccessibleName(corvanta::tr("document_library.connect_all_sites"));
    connectAll_->setLeadingGlyph(icons::publicGlobe);
    column->addWidget(connectAll_);
    divider_ = makeLibraryDivider(this);
    column->addWidget(divider_);
    // A row that shimmers while the sites or libraries are not loaded yet.
    DocLibListTile::Options loadingRow;
    loadingRow.title = corvanta::tr("common.loading");
    loadingRow.loading = true;
    placeholder_ = new DocLibListTile(loadingRow, this);
    placeholder_->setAccessibleName(corvanta::tr("common.loading"));
    column->addWidget(placeholder_);
    empty_ = libraryLabel(corvanta::tr("document_library.permission_or_empty"), this);
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setWordWrap(true);
    column->addWidget(empty_);
    model_ = new SearchListModel(this);
    list_ = new QListView(this);
    list_->setModel(model_);
    // Allowed because the delegate gives the same height for every row; it spares the view from
    // measuring each one.
    list_->setUniformItemSizes(true);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setFrameShape(QFrame::NoFrame);
    // Without mouse tracking the view would not notice the pointer moving with no button held, and
    // the hover tint could lag behind.
    list_->setMouseTracking(true);
    list_->setAccessibleName(title_->text());
    // chosenSite_ decides which vector an item index counts in: the libraries of the open site, or
    // the sites. An index that does not fit yields a row with the icon path and no text.
    list_->setItemDelegate(makeLibraryRowDelegate(
        [this](int item) {
            LibraryRow row;
            row.iconPath = connection_.iconPath();
            if (chosenSite_) {
                if (shownLibraries_ && item >= 0 && std::size_t(item) < shownLibraries_->size()) {
                    const auto& library = (*shownLibraries_)[std::size_t(item)];
                    row.title = library.name;
                    row.subtitle = library.description.value_or(QString());
                }
            } else if (shownSites_ && item >= 0 && std::size_t(item) < shownSites_->size()) {
                const auto& site = (*shownSites_)[std::size_t(item)];
                row.title = site.displayName;
                row.subtitle = site.description.value_or(QString());
            }
            return row;
        },
        list_));
    column->addWidget(list_, 1);

    // Back goes up one level at a time: from the libraries of a site to the site list, and from
    // there to the owner, if it gave a callback.
    connect(back_, &CVButton::clicked, this, [this] {
        if (chosenSite_) {
            leaveSite();
        } else if (options_.onBack) {
            options_.onBack();
        }
    });
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& t) { setQuery(t); });
    connect(connectAll_, &CVButton::clicked, this, [this] { connectAll(); });
    // One handler serves mouse and keyboard. It reads chosenSite_ at the moment of the tap, so it
    // need not be reconnected when the list changes level.
    auto tap = [this](const QModelIndex& index) {
        const int item = model_->itemIndex(index.row());
        if (chosenSite_) {
            tapLibrary(item);
        } else {
            tapSite(item);
        }
    };
    connect(list_, &QListView::clicked, this, tap);
    connect(list_, &QListView::activated, this, tap);
    makeRowsPressable(list_, tap);
    // Drawn before loading starts: sites_ is still unset, so the loading row shows until
    // loadSites() has an answer.
    redraw();
    loadSites();
}

// The loading coroutines and connectAll() hold their own copy of alive_, so they can still read
// the flag after the widget is gone and stop there.
AddDocumentLibrary::~AddDocumentLibrary() {
    *alive_ = false;
}

bool AddDocumentLibrary::isLocal() const {
    return connection_.isLocalConnection();
}

// Copies what it needs before the first wait, since the members go with the widget. The outcome is
// kept in sites_: unset means still loading, an empty list means nothing to show, and redraw()
// tells the two apart.
QCoro::Task<void> AddDocumentLibrary::loadSites() {
    auto alive = alive_;
    IGeneralConnectorApi* connectors = services_.connectors;
    Clock* clock = services_.clock;
    const TenantInfo connection = connection_;
    std::vector<SharePointSite> sites;
    try {
        // Throwing sends a lacking connector down the same path as a failed request, so the user
        // sees the empty text and not an endless loading row.
        if (!connectors) throw std::runtime_error("No connector for sites");
        sites = co_await connectors->getSites(connection);
        // A provider that has not listed its sites yet gets a second ask a second later.
        if (sites.empty() && *alive) {
            // A given clock controls the wait. Otherwise a local SystemClock is used; it lives in
            // the coroutine's frame, so it is still there while the delay runs.
            if (clock) {
                co_await delayOn(*clock, std::chrono::seconds(1));
            } else {
                SystemClock system;
                co_await delayOn(system, std::chrono::seconds(1));
            }
            if (!*alive) co_return;
            sites = co_await connectors->getSites(connection);
        }
    } catch (const std::exception& error) {
        qDebug() << "Sites could not be loaded:" << error.what();
        if (!*alive) co_return;
        // emplace() sets an empty list, which counts as loaded. Leaving the optional unset would
        // keep the loading row on screen.
        sites_.emplace();
        shownSites_.emplace();
        redraw();
        co_return;
    }
    if (!*alive) co_return;
    // applyQuery() then filters by the current query, so text typed while the sites were loading
    // already counts.
    sites_ = filterSites(sites, QString());
    applyQuery();
}

// The generation tells whether the answer is still wanted. Tap site A (generation 1), go back (2),
// tap site B (3): when A's libraries arrive, 1 no longer equals 3 and they are dropped instead of
// appearing under B. A late error is dropped in the same way.
QCoro::Task<void> AddDocumentLibrary::loadLibraries(SharePointSite site) {
    auto alive = alive_;
    const int generation = siteGeneration_;
    std::vector<SharePointDocLibrary> libraries;
    try {
        if (!services_.connectors) throw std::runtime_error("No connector for libraries");
        libraries = co_await services_.connectors->getDocumentLibraries(site, connection_);
    } catch (const std::exception& error) {
        qDebug() << "Libraries could not be loaded:" << error.what();
        if (!*alive || generation != siteGeneration_) co_return;
        libraries_.emplace();
        applyQuery();
        co_return;
    }
    if (!*alive || generation != siteGeneration_) co_return;
    // Names are compared by character code, so "Zeta" comes before "alpha". Libraries with equal
    // names keep the provider's order.
    std::stable_sort(libraries.begin(), libraries.end(),
                     [](const auto& a, const auto& b) { return a.name < b.name; });
    libraries_ = std::move(libraries);
    applyQuery();
}

// Keeps the field and the filter in step from both sides. setQuery("inv") on an empty field sets
// the text and returns; textChanged calls it again, now with equal texts, and that second call
// filters.
void AddDocumentLibrary::setQuery(const QString& text) {
    if (search_->text() != text) {
        search_->setText(text);  // comes back through textChanged
        return;
    }
    query_ = text;
    applyQuery();
}

// The shown lists are always built anew from the full ones, so shortening the query brings entries
// back without asking the provider. A list not loaded yet stays unset.
void AddDocumentLibrary::applyQuery() {
    if (sites_) shownSites_ = filterSites(*sites_, query_);
    if (libraries_) shownLibraries_ = filterLibraries(*libraries_, query_);
    redraw();
}

// Derives what is visible from the state alone: chosenSite_, sites_, libraries_, the shown lists
// and connectingAll_. Code that changes one of these has to end up here, or the screen keeps
// showing the old state.
void AddDocumentLibrary::redraw() {
    const bool siteList = !chosenSite_;
    const bool sitesLoaded = sites_.has_value();
    title_->setText(siteList ? corvanta::tr(isLocal() ? "document_library.select_drive"
                                                      : "document_library.select_site")
                             : corvanta::tr("document_library.select_share_point_library"));
    list_->setAccessibleName(title_->text());
    // Inside a site the button can always return to the site list; on the site list it needs a
    // callback to call and an owner that has not hidden it.
    back_->setVisible(siteList ? (options_.onBack && !options_.hideBack) : true);
    // Looks at the full list, not the filtered one. A query without a match leaves an empty list
    // but keeps the search field, so the user can change the text.
    const bool noSites = siteList && sitesLoaded && sites_->empty();
    empty_->setVisible(noSites);
    search_->setVisible(!noSites);
    // Offered on the site list once there are sites, and not for the local disk, whose entries are
    // drives.
    connectAll_->setVisible(siteList && !noSites && !options_.hideConnectAll && sitesLoaded &&
                            !isLocal());
    connectAll_->setEnabled(!connectingAll_);
    connectAll_->setText(corvanta::tr("document_library.connect_all_sites") +
                         (connectingAll_ ? QStringLiteral(" …") : QString()));
    divider_->setVisible(!siteList);
    placeholder_->setVisible(siteList ? !sitesLoaded : !libraries_.has_value());
    list_->setVisible(!noSites);
    QStringList texts;
    if (siteList) {
        if (shownSites_)
            for (const auto& site : *shownSites_) texts << site.displayName;
    } else if (shownLibraries_) {
        for (const auto& library : *shownLibraries_) texts << library.name;
    }
    // The texts follow the order of the shown vector, so item i is entry i there; the delegate and
    // the tap methods rely on it.
    model_->setItems(texts);
    // Descriptions are not part of the texts, so the viewport is repainted for them.
    list_->viewport()->update();
}

// Copies the library and its site into info first, because the arguments can refer to members that
// the registry's listeners or the callback may change. The registry comes before the callback, so
// the owner is told once the library has been handed over.
void AddDocumentLibrary::addLibrary(const SharePointDocLibrary& library,
                                    const SharePointSite& site) {
    const DocumentLibraryInfo info{library, site, connection_.tenantId};
    if (services_.registry) services_.registry->addNewLibrary(info);
    if (options_.onLibraryAdded) options_.onLibraryAdded(info);
}

// What a tap does depends on the connection: a local drive is added at once and the drive list
// stays, a data room is opened and added, and any other site is opened and its libraries are
// loaded. Taps are ignored while all sites are being connected.
void AddDocumentLibrary::tapSite(int index) {
    if (connectingAll_ || chosenSite_ || !shownSites_ || index < 0 ||
        std::size_t(index) >= shownSites_->size())
        return;
    const SharePointSite site = (*shownSites_)[std::size_t(index)];
    if (isLocal()) {
        // A drive is its own library: tapping "/data" adds a library with the id "/data" whose
        // site has that id as well.
        addLibrary({site.id, site.webUrl, site.displayName, site.description, {}, {}}, site);
        return;
    }
    chosenSite_ = site;
    // Raised before loadLibraries() starts, so the new request takes the new number and an older
    // one becomes stale.
    ++siteGeneration_;
    libraries_.reset();
    shownLibraries_.reset();
    if (connection_.keyText() == QLatin1String(ConnectionKey::dracoon)) {
        // A data room is its own library.
        redraw();
        addLibrary({site.id, QString(), site.displayName, {}, {}, {}}, site);
        return;
    }
    redraw();
    loadLibraries(site);
}

// The picker stays inside the site after a pick, so further libraries can be added unless the
// owner closes it.
void AddDocumentLibrary::tapLibrary(int index) {
    if (!chosenSite_ || !shownLibraries_ || index < 0 ||
        std::size_t(index) >= shownLibraries_->size())
        return;
    addLibrary((*shownLibraries_)[std::size_t(index)], *chosenSite_);
}

// Raising the generation makes a request that is still running worthless. sites_ is kept, so the
// site list is back without loading again.
void AddDocumentLibrary::leaveSite() {
    chosenSite_.reset();
    ++siteGeneration_;
    libraries_.reset();
    shownLibraries_.reset();
    redraw();
}

// Hands the whole connection to the registry. connectingAll_ disables the button, refuses a second
// run and blocks taps on sites until the registry has answered.
QCoro::Task<void> AddDocumentLibrary::connectAll() {
    if (connectingAll_) co_return;
    auto alive = alive_;
    connectingAll_ = true;
    redraw();
    std::optional<QString> failure;
    try {
        if (services_.registry) co_await services_.registry->addAllLibraries(connection_);
    } catch (const std::exception& error) {
        // The error is kept as text because its report has to wait until the way back has been
        // taken.
        failure = QString::fromUtf8(error.what());
    }
    if (!*alive) co_return;
    // Both callbacks are copied because onBack() may lead to the end of the picker, and options_
    // and services_ would go with it.
    const auto onBack = options_.onBack;
    const auto toast = services_.toast;
    connectingAll_ = false;
    redraw();
    // Goes back after a failure too: the registry may already have connected some of the
    // libraries, and the list shows what it holds.
    if (onBack) onBack();
    // The picker may be gone now; the failure is told as a message, not raised.
    if (failure && toast)
        toast(Toast{Toast::Kind::error,
                    QString(),
                    corvanta::tr("document_library.connect_all_failed", {*failure}),
                    {}});
}

// ---- the view ----

SelectDocumentLibraryView::SelectDocumentLibraryView(DocumentLibrariesCubit& registry,
                                                     TenantInfo connection, Chosen onChanged,
                                                     QWidget* parent)
    : SelectDocumentLibraryView(
          [&registry] {
              // Fills in the registry and leaves the other services at their defaults; the main
              // constructor tests the optional ones before it uses them.
              LibraryViewServices services;
              services.registry = &registry;
              return services;
          }(),
          std::move(connection), std::move(onChanged), Options{}, parent) {}

SelectDocumentLibraryView::SelectDocumentLibraryView(LibraryViewServices services,
                                                     TenantInfo connection, Chosen onChanged,
                                                     Options options, QWidget* parent)
    : QWidget(parent),
      services_(std::move(services)),
      connection_(std::move(connection)),
      onChanged_(std::move(onChanged)),
      options_(std::move(options)) {
    setObjectName(QStringLiteral("selectDocumentLibraryView"));
    setAccessibleName(corvanta::tr("document_library.my_libraries"));
    setMaximumWidth(500);
    DocumentLibrariesCubit* registry = services_.registry;
    // Used when there is no registry, so the code below needs no null checks on the state. It has
    // to outlive the reference on the next line.
    const DocumentLibrariesState empty;
    const DocumentLibrariesState& state = registry ? registry->state() : empty;
    // Every caller shows the selected connection; the view works on the one it is given.
    const TenantInfo& selected = connection_;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Tenant id and key must both match. A connection that the filtered list leaves out gets no
    // header, and the rest of the view works without one.
    const auto listed = state.connectionsFiltered();
    const auto shown = std::find_if(listed.begin(), listed.end(), [this](const TenantInfo& t) {
        return t.tenantId == connection_.tenantId && t.key == connection_.key;
    });
    if (shown != listed.end()) {
        header_ = new QWidget(this);
        header_->setAccessibleName(shown->displayName);
        auto* row = new QHBoxLayout(header_);
        row->setContentsMargins(0, 0, 0, 8);
        row->addWidget(new ListTileDriveIcon(false, shown->iconPath(), 42, 8, header_));
        auto* names = new QVBoxLayout;
        names->setSpacing(0);
        names->addWidget(libraryLabel(shown->displayName, header_, CVTextStyle::smallTitle, true));
        names->addWidget(libraryLabel(shown->login, header_, CVTextStyle::smallBody));
        row->addLayout(names, 1);
        if (shown->primary()) {
            auto* check = new QLabel(header_);
            check->setPixmap(
                cv::materialIcon(icons::checkCircle, 24, cvThemeOf(this).primaryColor()));
            check->setAccessibleName(corvanta::tr("document_library.primary_connection"));
            row->addWidget(check);
        }
        column->addWidget(header_);
    }
    body_ = new QStackedLayout;
    column->addLayout(body_, 1);
    // Built even when the picker is shown first, because libraries(), list() and emptyText() read
    // from it at any time.
    mine_ = new MyDocumentLibraries(
        services_, connection_, options_.manageMode,
        [this](DocumentLibraryInfo library) {
            // The flag tells the owner where the library came from: true for a pick among the
            // connected ones, false for one just added by the picker or by addICloud().
            if (onChanged_) onChanged_(std::move(library), true);
        },
        this);
    body_->addWidget(mine_);

    // Start: connect what the provider lists, then decide which of the two views shows.
    refreshConnectionLibraries(registry, selected);
    if (options_.tabId && services_.selectTab && state.selectedWorkspaceId)
        services_.selectTab(*options_.tabId, *state.selectedWorkspaceId);
    // The local disk opens on the drive list. iCloud also counts as local here but is a single
    // library, so it is added directly below instead.
    if (selected.isLocalConnection() && !selected.isICloud()) {
        adding_ = true;
        pickerConnection_ = selected;
    }
    if (selected.isICloud()) addICloud(DocumentLibraryInfo::createICloud(selected));
    // A connection with a single library passes it to the set-up, unless the registry already
    // holds a library of that tenant.
    if (connection_.isSingleLibrary() && services_.singleLibrary && services_.setSetupLibrary) {
        const bool hasLibrary =
            std::any_of(state.myLibraries.begin(), state.myLibraries.end(),
                        [this](const auto& l) { return l.tenantId == connection_.tenantId; });
        if (!hasLibrary)
            if (auto single = services_.singleLibrary(connection_))
                services_.setSetupLibrary(*single);
    }
    // When the set-up already has a library, the view opens on the picker even for a cloud
    // connection.
    if (!adding_ && services_.setupHasLibrary && services_.setupHasLibrary()) {
        adding_ = true;
        pickerConnection_ = connection_;
    }
    // Comes last because it reads adding_ and pickerConnection_, which the cases above decide.
    showBody();
}

// The registry gets the library at once and the owner hears later. The queued call is bound to
// this view, so Qt drops it if the view is deleted first.
void SelectDocumentLibraryView::addICloud(const DocumentLibraryInfo& library) {
    if (services_.registry) services_.registry->addNewLibrary(library);
    // Told after the view is built: the owner may replace the view on hearing it.
    QMetaObject::invokeMethod(
        this,
        [this, library] {
            if (onChanged_) onChanged_(library, false);
        },
        Qt::QueuedConnection);
}

// The picker is made when it is first needed and then kept, so leaving it and coming back finds
// the loaded sites and the typed query again.
void SelectDocumentLibraryView::showBody() {
    if (!adding_) {
        motion::slideTo(body_, mine_, false);
        return;
    }
    if (!picker_) {
        const TenantInfo shown = pickerConnection_.value_or(connection_);
        AddDocumentLibrary::Options options;
        options.onLibraryAdded = [this](DocumentLibraryInfo library) {
            if (onChanged_) onChanged_(std::move(library), false);
        };
        // For a plain local disk the picker gets no way back, since the drive list is the page the
        // view opens on; its back button then stays hidden.
        if (!shown.isLocalConnection() || shown.isICloud()) {
            options.onBack = [this] {
                adding_ = false;
                showBody();
            };
        }
        const DocumentLibrariesState empty;
        const auto& state = services_.registry ? services_.registry->state() : empty;
        // With no library connected for this tenant, back would lead to an empty page, so the
        // button is hidden. This is decided once, when the picker is made.
        options.hideBack =
            std::none_of(state.myLibraries.begin(), state.myLibraries.end(),
                         [this](const auto& l) { return l.tenantId == connection_.tenantId; });
        picker_ = new AddDocumentLibrary(services_, shown, std::move(options), this);
        body_->addWidget(picker_);
    }
    motion::slideTo(body_, picker_, true);
}

// This and the two getters below read the connected list, even while the picker is the page on
// screen.
const std::vector<DocumentLibraryInfo>& SelectDocumentLibraryView::libraries() const {
    return mine_->libraries();
}

SearchCorvantaList* SelectDocumentLibraryView::list() const {
    return mine_->list();
}

QLabel* SelectDocumentLibraryView::emptyText() const {
    return mine_->emptyText();
}

}  // namespace corvanta
