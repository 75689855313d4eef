#include <gtest/gtest.h>

#include <qcoro/qcorosignal.h>
#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QUrlQuery>
#include <QWheelEvent>
#include <deque>

#include "corvanta_ui/button.h"
#include "corvanta_ui/controls.h"
#include "corvanta_ui/dialog.h"
#include "features/app_settings/app_settings_cubit.h"
#include "features/file_manager/cubit/file_manager_singleton.h"
#include "features/file_manager/cubit/file_manager_test_fakes.h"
#include "features/file_manager/cubit/thumbnails_cache.h"
#include "features/file_manager/widget/search/filter/filter_editors.h"
#include "features/file_manager/widget/search/search_dropdowns.h"
#include "features/smart_search/cubit/smart_search/smart_search_test_fakes.h"
#include "features/smart_search/pages/smart_search_page.h"
#include "features/smart_search/widgets/filter/chip_list.h"
#include "features/smart_search/widgets/filter/document_type_filter_dialog.h"
#include "features/smart_search/widgets/filter/filter_display.h"
#include "features/smart_search/widgets/filter/filter_items.h"
#include "features/smart_search/widgets/filter/suggestions_dialog.h"
#include "features/smart_search/widgets/search_grid/search_grid.h"
#include "features/smart_search/widgets/search_views/search_view_widgets.h"
#include "features/smart_search/widgets/smart_search.h"
#include "layout_utils/layout_utils.h"
#include "support/fake_clock.h"
#include "support/fake_user_photos.h"
#include "support/temp_hydrated_store.h"
#include "support/test_support.h"
#include "utils/localization.h"

using namespace corvanta;
using namespace corvanta::test;

namespace {

DocumentLibraryInfo library(const QString& id, const QString& tenant, const QString& site) {
    DocumentLibraryInfo l;
    l.lib.id = id;
    l.lib.name = id;
    l.site.displayName = site;
    l.tenantId = tenant;
    return l;
}

DocumentLibrariesState connected(int libraries = 3) {
    DocumentLibrariesState s;
    TenantInfo a;
    a.tenantId = QStringLiteral("T1");
    a.displayName = QStringLiteral("Contoso");
    a.key = QStringLiteral("SP");
    a.isPrimary = true;
    s.connections = std::vector<TenantInfo>{a};
    for (int i = 0; i < libraries; ++i)
        s.myLibraries.push_back(
            library(QStringLiteral("lib-%1").arg(i), "T1",
                    i % 2 ? QStringLiteral("Finance") : QStringLiteral("Projects")));
    return s;
}

void save(QWidget& widget, const char* name) {
    QCoreApplication::processEvents();
    EXPECT_TRUE(widget.grab().save(screensDir("smart_search") + QLatin1Char('/') + name + ".png"));
}

// Three document types whose names make a view's summary wider than the views dialog.
std::vector<BackEndDocumentTypeResult> longTypeNames() {
    std::vector<BackEndDocumentTypeResult> types;
    for (int i = 0; i < 3; ++i) {
        BackEndDocumentTypeResult type;
        type.documentTypeId = i;
        type.isActive = true;
        type.name = QStringLiteral("A document type with a rather long name %1").arg(i);
        types.push_back(type);
    }
    return types;
}

class SmartSearchWidgetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        services = std::make_unique<SmartSearchScreenServices>(
            SmartSearchScreenServices{search, libraries, settings, clock});
        services->openDocument = [this](SearchHitCall call) -> QCoro::Task<void> {
            opened.push_back(call.index);
            co_return;
        };
        services->openFolder = [this](SearchHitCall call) {
            folders.push_back(call.hit.documentGuid);
        };
        services->openMenu = [this](SearchHitCall call, QPoint) -> QCoro::Task<void> {
            menus.push_back(call.index);
            co_return;
        };
    }
    void spin() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    // The grid shows `page` as the answer of a new search; answers its name column.
    // A page of one hit, of the document type "Invoice".
    BackEndSearchResultV2 invoicePage() {
        BackEndSearchResultV2 page = pageOf(0, 1);
        BackEndDocumentTypeSmallResult invoice;
        invoice.documentTypeId = 7;
        invoice.name = QStringLiteral("Invoice");
        page.files[0].docType = invoice;
        return page;
    }
    int showInGrid(SearchGrid& grid, BackEndSearchResultV2 page) {
        backend.holdSearches = true;
        search.setSearch(QString());
        const int rows = int(page.files.size());
        backend.heldSearches.back()->release(std::move(page));
        EXPECT_TRUE(waitUntil([&] { return grid.model().rowCount() == rows; }));
        spin();
        for (std::size_t c = 0; c < grid.model().columns().size(); ++c)
            if (grid.model().columns()[c].cell == smart_search::GridCell::name) return int(c);
        return -1;
    }
    // The views dialog on its tab of private views, once `views` are the stored ones.
    std::unique_ptr<SearchViewSelectDialog> showPrivateViews(std::vector<SearchView> views) {
        backend.views.views = std::move(views);
        search.loadSearchViews();
        spin();
        auto dialog = std::make_unique<SearchViewSelectDialog>(*services);
        dialog->resize(560, 460);
        dialog->show();
        dialog->setCurrentTab(2);
        spin();
        return dialog;
    }
    // A search with `total` hits on `page`.
    void searchFor(int total, int page = 0) {
        backend.total = total;
        search.setSearch(QString());
        spin();
        if (page > 0) {
            search.changePage(page);
            spin();
        }
    }

    FakeClock clock;
    TempHydratedStore store;
    AppSettingsCubit settings{*store};
    Cubit<DocumentLibrariesState> libraries{connected()};
    FakeSearchBackend backend;
    SmartSearchCubit search{
        SmartSearchServices{backend, clock, [this] { return libraries.state(); }}};
    std::unique_ptr<SmartSearchScreenServices> services;
    std::vector<int> opened;
    std::vector<QString> folders;
    std::vector<int> menus;
};

}  // namespace

// Rows of the shown page, their numbers, the footer's count and pages.
TEST_F(SmartSearchWidgetsTest, TheGridShowsThePageWithItsCountAndPages) {
    struct Row {
        int total;
        int page;
        int rows;
        QString firstNumber;
        QString count;
        bool pages;
    };
    const Row rows[] = {{1, 0, 1, "1", "1", false},
                        {125, 2, 5, "121", "125", true},
                        {60, 0, 60, "1", "60", false},
                        {9960, 0, 60, "1", "> 10.000", true},
                        {10000, 1, 60, "61", "10000", true}};
    SearchGrid grid(*services);
    grid.resize(1200, 700);
    grid.show();
    QAbstractItemModelTester tester(&grid.model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.total);
        searchFor(row.total, row.page);
        EXPECT_EQ(grid.model().rowCount(), row.rows);
        EXPECT_EQ(grid.model().index(0, 0).data().toString(), row.firstNumber);
        const QString form = row.total == 1 ? QStringLiteral("one") : QStringLiteral("other");
        EXPECT_EQ(grid.countLabel()->text(),
                  corvanta::tr(QStringLiteral("common.elements_found.") + form, {row.count}));
        EXPECT_EQ(grid.pagination()->isVisibleTo(&grid), row.pages);
        EXPECT_FALSE(grid.loadingOverlay()->isVisibleTo(&grid));
    }
    save(grid, "search_grid");
}

// The header cycles the sort; the name column takes the free width beyond 991 pixels and then
// draws its divider.
TEST_F(SmartSearchWidgetsTest, HeaderPressesSortAndNarrowGridsScroll) {
    SearchGrid grid(*services);
    grid.resize(1300, 600);
    grid.show();
    searchFor(5);
    const auto sortKey = [&] {
        const auto& s = search.state().activeSearchView.tableSortOperation;
        return s ? s->keyName + (s->desc ? " desc" : " asc") : QStringLiteral("none");
    };
    EXPECT_EQ(sortKey(), "TagsEdited desc");
    grid.pressHeader(4);
    spin();
    EXPECT_EQ(sortKey(), "TagsEdited asc");
    grid.pressHeader(4);
    spin();
    EXPECT_EQ(sortKey(), "none");
    // A real click on the name header.
    auto* header = grid.table()->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(2) + 20, header->height() / 2));
    spin();
    EXPECT_EQ(sortKey(), "DocumentName asc");
    grid.pressHeader(0);
    spin();
    EXPECT_EQ(sortKey(), "DocumentName asc");

    // What a user sees at the edge of the rule: at 991 pixels the columns keep their widths and
    // no line stands beside the name column; one pixel more goes to the name column, which
    // draws its divider along its rows.
    search.clearSorting();
    spin();
    for (const auto& [width, fits] : {std::pair{991, false}, std::pair{992, true}}) {
        SCOPED_TRACE(width);
        grid.resize(width, 600);
        spin();
        ASSERT_EQ(grid.table()->viewport()->width(), width);
        EXPECT_EQ(header->sectionSize(2), fits ? 301 : 300);
        EXPECT_EQ(grid.table()->horizontalScrollBar()->maximum(), 0);
        const int edge = header->sectionViewportPosition(2) + header->sectionSize(2) - 1;
        const QImage rows = grid.table()->viewport()->grab().toImage();
        const int y = grid.rowRect(0).center().y();
        EXPECT_EQ(rows.pixelColor(edge, y) != rows.pixelColor(edge - 3, y), fits);
    }
}

// Presses on rows open hits: documents with their index, folders as folders; right clicks and
// long presses open the menu of documents only; a failed page shows its error with a retry.
TEST_F(SmartSearchWidgetsTest, RowsOpenTheirHitsAndFailuresOfferARetry) {
    SearchGrid grid(*services);
    grid.resize(1300, 800);
    grid.show();
    searchFor(70, 1);
    ASSERT_EQ(grid.model().rowCount(), 10);
    const QPoint inRow = grid.rowRect(2).center();
    QTest::mouseClick(grid.table()->viewport(), Qt::LeftButton, {}, inRow);
    spin();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], 62);
    QTest::mouseClick(grid.table()->viewport(), Qt::RightButton, {}, inRow);
    spin();
    EXPECT_EQ(menus, std::vector<int>{62});
    // A press held without moving opens the menu too, and its release opens nothing.
    const QPoint inOtherRow = grid.rowRect(3).center();
    QTest::mousePress(grid.table()->viewport(), Qt::LeftButton, {}, inOtherRow);
    clock.advance(SearchGrid::kLongPress);
    spin();
    EXPECT_EQ(menus, (std::vector<int>{62, 63}));
    QTest::mouseRelease(grid.table()->viewport(), Qt::LeftButton, {}, inOtherRow);
    spin();
    EXPECT_EQ(opened.size(), 1u);

    backend.holdSearches = true;
    search.refresh();
    backend.heldSearches.back()->fail("The backend is not reachable");
    EXPECT_TRUE(waitUntil([&] { return search.state().searchError.has_value(); }));
    spin();
    EXPECT_TRUE(grid.errorOverlay()->isVisibleTo(&grid));
    save(grid, "search_grid_error");
    backend.holdSearches = false;
    QTest::mouseClick(grid.retryButton(), Qt::LeftButton);
    spin();
    EXPECT_FALSE(grid.errorOverlay()->isVisibleTo(&grid));
    EXPECT_EQ(grid.model().rowCount(), 10);
}

// A hit's preview cell shows the file manager's picture of the file, asked of the hit's library
// once the row is on screen; the headers of the number and preview columns carry their icons.
TEST_F(SmartSearchWidgetsTest, PreviewCellsShowTheListingsPictures) {
    struct PreviewRepo : FakeRepository {
        PreviewRepo() : FakeRepository(QStringLiteral("lib-1"), QStringLiteral("T1")) {}
        QCoro::Task<std::optional<PreviewImage>> loadPreviewImage(QString fileId) override {
            asked << fileId;
            co_return PreviewImage{{}, {}, pngOf(QSize(64, 64), QColor("#3a7bd5"))};
        }
        QStringList asked;
    };
    auto repository = std::make_shared<PreviewRepo>();
    FakeServices listingServices;
    FileManagerSingleton listings(ListingEnvironment{listingServices, clock, nullptr});
    listings.setRepository(repository);
    ThumbnailsCache thumbnails;
    services->listings = &listings;
    services->thumbnails = &thumbnails;
    test::FakeUserPhotos photos;
    services->photos = &photos;
    SearchGrid grid(*services);
    grid.resize(1300, 600);
    grid.show();
    BackEndSearchResultV2 page = pageOf(0, 3);
    for (auto& hit : page.files) {
        hit.documentName = hit.documentName.value_or(QString()) + QStringLiteral(".png");
        hit.tagLastEditedByUserUPN = QStringLiteral("anna@x.test");
        hit.tagLastEditedByUser = QStringLiteral("Anna Berg");
    }
    int preview = -1;
    int editedBy = -1;
    for (std::size_t c = 0; c < grid.model().columns().size(); ++c) {
        if (grid.model().columns()[c].cell == smart_search::GridCell::preview) preview = int(c);
        if (grid.model().columns()[c].cell == smart_search::GridCell::tagsEditedBy)
            editedBy = int(c);
    }
    ASSERT_GE(preview, 0);
    ASSERT_GE(editedBy, 0);
    showInGrid(grid, std::move(page));
    ASSERT_TRUE(waitUntil([&] { return thumbnails.get("d0", *repository).has_value(); }));
    spin();
    const QRect cell = grid.table()->visualRect(grid.model().index(0, preview));
    const QRect editor = grid.table()->visualRect(grid.model().index(0, editedBy));
    QImage drawn = grid.table()->viewport()->grab().toImage();
    EXPECT_EQ(drawn.pixelColor(cell.center()), QColor("#3a7bd5"));
    EXPECT_TRUE(repository->asked.contains("d0"));
    // The editor's initials until the photo arrives, asked on the hit's library; then the photo.
    ASSERT_FALSE(photos.asked.empty());
    EXPECT_EQ(photos.asked.front().key, "anna@x.test");
    EXPECT_EQ(photos.asked.front().libraryId, "lib-1");
    const QPoint face = editor.center() + QPoint(0, 8);
    EXPECT_NE(drawn.pixelColor(face), QColor(Qt::magenta));
    photos.deliver(QStringLiteral("anna@x.test"), Qt::magenta);
    spin();
    drawn = grid.table()->viewport()->grab().toImage();
    EXPECT_EQ(drawn.pixelColor(face), QColor(Qt::magenta));
    // The number and preview columns' headers show their icons.
    auto* header = grid.table()->horizontalHeader();
    const QImage top = header->grab().toImage();
    for (int c : {0, preview}) {
        const int x = header->sectionViewportPosition(c) + header->sectionSize(c) / 2;
        int dark = 0;
        for (int dy = -9; dy < 9; ++dy)
            for (int dx = -9; dx < 9; ++dx)
                dark += top.pixelColor(x + dx, header->height() / 2 + dy).lightness() < 128;
        EXPECT_GT(dark, 10) << "no icon over column " << c;
    }
    save(grid, "search_grid_thumbnails");
}

// Names and field titles from the backend show as written in tooltips, markup and all.
TEST_F(SmartSearchWidgetsTest, OutsideTextsShowAsWrittenInTooltips) {
    SearchGrid grid(*services);
    backend.holdSearches = true;
    search.setSearch(QString());
    BackEndSearchResultV2 page = pageOf(0, 1);
    const QString name = QStringLiteral("<b>Bold</b> & <img src=x>.pdf");
    page.files[0].documentName = name;
    backend.heldSearches.back()->release(page);
    EXPECT_TRUE(waitUntil([&] { return grid.model().rowCount() == 1; }));
    QStringList tips;
    for (int c = 0; c < grid.model().columnCount(); ++c)
        if (const QString tip = grid.model().index(0, c).data(Qt::ToolTipRole).toString();
            !tip.isEmpty())
            tips << tip;
    ASSERT_EQ(tips.size(), 1);
    for (const QString& tip : {tips[0], smart_search::plainToolTip(QStringLiteral("<i>x</i>"))}) {
        EXPECT_TRUE(Qt::mightBeRichText(tip));
        QTextDocument shown;
        shown.setHtml(tip);
        EXPECT_FALSE(shown.toPlainText().isEmpty());
        EXPECT_TRUE(tip == tips[0] ? shown.toPlainText() == name
                                   : shown.toPlainText() == QStringLiteral("<i>x</i>"));
    }
    EXPECT_TRUE(smart_search::plainToolTip(QString()).isEmpty());
}

// A tags field's chip in a name cell is one chip per entry and a press selects that entry, not
// the whole value; it does not open the hit.
TEST_F(SmartSearchWidgetsTest, NameCellChipsSelectWhatTheyShow) {
    SearchGrid grid(*services);
    grid.resize(1300, 800);
    grid.show();
    BackEndSearchResultV2 page = invoicePage();
    BackEndcustomFieldValueResult keywords;
    keywords.field.customFieldName = QStringLiteral("Keywords");
    keywords.field.customFieldId = 3;
    keywords.field.typeNumber = int(AutoFormFieldType::tags);
    keywords.value = QStringLiteral("urgent,,audit");
    page.files[0].customFieldValues = {keywords};
    const int nameColumn = showInGrid(grid, std::move(page));
    ASSERT_GE(nameColumn, 0);
    const QRect cell = grid.table()->visualRect(grid.model().index(0, nameColumn));
    const auto chips = grid.delegate()->chipRects(cell, *grid.model().hitAt(0));
    ASSERT_EQ(chips.size(), 3u);
    EXPECT_EQ(chips[0].second, "Invoice");
    EXPECT_EQ(chips[1].second, "urgent");
    EXPECT_EQ(chips[2].second, "audit");
    save(grid, "search_grid_chips");

    QTest::mouseClick(grid.table()->viewport(), Qt::LeftButton, {}, chips[2].first.center());
    spin();
    const SearchView& view = search.state().activeSearchView;
    ASSERT_EQ(view.selectedTags.size(), 1u);
    ASSERT_TRUE(view.selectedTags[0].multiTagItems.has_value());
    EXPECT_EQ(*view.selectedTags[0].multiTagItems, std::vector<QString>{"audit"});
    EXPECT_TRUE(opened.empty());
}

// A hit whose chips are wider than its name cell (the grid scrolls sideways, the name column keeps
// its 300 pixels): every chip, "Customer: Nordwind GmbH" among them, is reached with the row's
// forward arrow and shows whole; its scroll bar shows while it scrolls; the pressed chip is
// chosen and the hit is not opened.
TEST_F(SmartSearchWidgetsTest, NameCellChipsThatDoNotFitScrollIntoView) {
    SearchGrid grid(*services);
    grid.resize(900, 600);
    grid.show();
    BackEndSearchResultV2 page = invoicePage();
    const auto field = [](int id, const char* name, const char* value) {
        BackEndcustomFieldValueResult v;
        v.field.customFieldName = QString::fromUtf8(name);
        v.field.customFieldId = id;
        v.field.typeNumber = int(AutoFormFieldType::string);
        v.value = QString::fromUtf8(value);
        return v;
    };
    page.files[0].customFieldValues = {field(1, "Project", "Harbour extension"),
                                       field(2, "Due date", "12.01.2025"),
                                       field(3, "Customer", "Nordwind GmbH")};
    const int nameColumn = showInGrid(grid, std::move(page));
    ASSERT_GE(nameColumn, 0);
    ASSERT_TRUE(grid.scrolling());
    const BackEndExternalDocumentResult& hit = *grid.model().hitAt(0);
    const QRect cell = grid.table()->visualRect(grid.model().index(0, nameColumn));
    const QRect area = SearchGridDelegate::chipArea(cell);
    const QString customer = QStringLiteral("Customer: Nordwind GmbH");
    const auto shownWhole = [&](const QString& text) {
        for (const auto& [box, chipText] : grid.delegate()->chipRects(cell, hit))
            if (chipText == text) return box;
        return QRect();
    };
    ASSERT_TRUE(shownWhole(customer).isNull()) << "the last chip starts out of view";
    const QPoint forward(area.right() - chip_row::kArrowWidth / 2, area.center().y());
    QStringList reached;
    for (int step = 0; step < 20; ++step) {
        for (const auto& [box, text] : grid.delegate()->chipRects(cell, hit))
            if (!reached.contains(text)) reached << text;
        if (reached.contains(customer)) break;
        QTest::mouseClick(grid.table()->viewport(), Qt::LeftButton, {}, forward);
        EXPECT_TRUE(grid.chipScroller()->scrolling(hit.documentGuid));
    }
    EXPECT_EQ(reached, (QStringList{"Invoice", "Project: Harbour extension", "Due date: 12.01.2025",
                                    customer}));
    save(grid, "search_grid_chips_scrolled");
    EXPECT_TRUE(opened.empty()) << "the arrow opened nothing";
    const QRect box = shownWhole(customer);
    ASSERT_FALSE(box.isNull());
    EXPECT_TRUE(area.contains(box));
    QTest::mouseClick(grid.table()->viewport(), Qt::LeftButton, {}, box.center());
    spin();
    const SearchView& view = search.state().activeSearchView;
    ASSERT_EQ(view.selectedTags.size(), 1u);
    EXPECT_EQ(view.selectedTags[0].text, customer);
    EXPECT_TRUE(opened.empty());
}

// Collapsed: only chosen chips; expanded: every library with the chosen ones first.
TEST_F(SmartSearchWidgetsTest, TheFilterDisplayCollapsesToTheChosenChips) {
    FilterDisplay display(*services);
    display.resize(1000, 400);
    display.show();
    searchFor(3);
    EXPECT_EQ(display.libraries()->chips().rowCount(), 0);
    EXPECT_FALSE(display.libraries()->isVisibleTo(&display));
    search.toggleDriveSelection(libraries.state().myLibraries[2]);
    spin();
    ASSERT_EQ(display.libraries()->chips().rowCount(), 1);
    EXPECT_TRUE(display.libraries()->isVisibleTo(&display));
    search.toogleShowFilter();
    spin();
    ASSERT_EQ(display.libraries()->chips().rowCount(), 3);
    EXPECT_TRUE(display.libraries()->chips().entries()[0].selected);
    EXPECT_EQ(display.libraries()->chips().entries()[0].key, "lib-2");
    save(display, "filter_display_expanded");
    // A press on a chip toggles it.
    const QRect chip = display.libraries()->visualRect(display.libraries()->chips().index(1));
    QTest::mouseClick(display.libraries()->viewport(), Qt::LeftButton, {}, chip.center());
    spin();
    EXPECT_EQ(search.state().activeSearchView.selectedDrives.size(), 2u);
}

// A new list of chips changes the rows that differ; the same keys with one of them moved move that
// row; anything else resets the list.
TEST(ChipListModelTest, ANewListChangesMovesOrResets) {
    // Chips of different widths.
    const auto chips = [](const QString& keys) {
        std::vector<ChipEntry> out;
        for (const QChar key : keys) {
            ChipEntry e;
            e.key = key;
            e.parts = {
                ChipPart{QString(key).repeated(qsizetype(out.size()) + 1), false, std::nullopt}};
            out.push_back(std::move(e));
        }
        return out;
    };
    struct Case {
        const char* name;
        QString from, to, selected;
        int resets, moves, changed;
    };
    const Case cases[] = {
        {"the same", "abcde", "abcde", "", 0, 0, 0},
        {"one chosen", "abcde", "abcde", "c", 0, 0, 1},
        {"one chosen, to the front", "abcde", "dabce", "d", 0, 1, 1},
        {"one to the back", "abcde", "acdeb", "", 0, 1, 0},
        {"two neighbours swapped", "abcde", "acbde", "", 0, 1, 0},
        {"two moved", "abcde", "dbcae", "", 1, 0, 0},
        {"one more", "abcde", "abcdef", "", 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChipListModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        const std::vector<ChipEntry> old = chips(c.from + QStringLiteral("f"));
        model.setEntries({old.begin(), old.begin() + c.from.size()});
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy moves(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // The old entries wherever they moved to, chosen as the case says.
        std::vector<ChipEntry> next;
        for (const QChar key : c.to) {
            ChipEntry e = old[std::size_t((c.from + QStringLiteral("f")).indexOf(key))];
            e.selected = c.selected.contains(key);
            next.push_back(std::move(e));
        }
        model.setEntries(next);
        EXPECT_EQ(model.entries(), next);
        for (int row = 0; row < model.rowCount(); ++row)
            EXPECT_EQ(model.contentWidth(row), ChipDelegate::contentWidth(next[std::size_t(row)]));
        EXPECT_EQ(resets.size(), c.resets);
        EXPECT_EQ(moves.size(), c.moves);
        EXPECT_EQ(changed.size(), c.changed);
    }
}

// A pressed chip of the expanded display changes alone: it shows its new state and moves to its
// place (the chosen ones first), the others keep their states and their order, and the focus
// stays on it. Pressed again, it goes back where it was.
TEST_F(SmartSearchWidgetsTest, APressedChipChangesAloneAndKeepsTheFocus) {
    libraries.emit(connected(6));
    for (int i = 0; i < 4; ++i) {
        BackEndDocumentTypeResult type;
        type.documentTypeId = i;
        type.name = QStringLiteral("Type %1").arg(i);
        type.isActive = true;
        backend.typeSuggestions.push_back(type);
    }
    FilterDisplay display(*services);
    display.resize(1000, 400);
    display.show();
    display.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&display));
    searchFor(3);
    search.toogleShowFilter();
    spin();
    const auto keys = [](const ChipListView* list) {
        QStringList out;
        for (const ChipEntry& e : list->chips().entries()) out << e.key;
        return out;
    };
    const auto chosen = [](const ChipListView* list) {
        QStringList out;
        for (const ChipEntry& e : list->chips().entries())
            if (e.selected) out << e.key;
        return out;
    };
    struct Case {
        const char* name;
        ChipListView* list;
        int row;
    };
    for (const Case& c : {Case{"libraries", display.libraries(), 4},
                          Case{"document types", display.documentTypes(), 2}}) {
        SCOPED_TRACE(c.name);
        ChipListView* list = c.list;
        ASSERT_GT(list->chips().rowCount(), c.row);
        const QStringList before = keys(list);
        const QString key = before[c.row];
        QStringList othersBefore = before;
        othersBefore.removeAt(c.row);
        const auto press = [&](int row) {
            const QRect chip = list->visualRect(list->chips().index(row));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, chip.center());
            spin();
        };
        press(c.row);
        const QStringList after = keys(list);
        ASSERT_EQ(after.size(), before.size());
        EXPECT_EQ(after[0], key);
        EXPECT_TRUE(list->chips().entries()[0].selected);
        QStringList othersAfter = after;
        othersAfter.removeAt(0);
        EXPECT_EQ(othersAfter, othersBefore);
        EXPECT_EQ(chosen(list), QStringList{key});
        EXPECT_TRUE(list->hasFocus());
        EXPECT_EQ(list->currentIndex().row(), 0);
        // The drawn chip is the moved one.
        EXPECT_EQ(list->indexAt(list->visualRect(list->chips().index(0)).center()).row(), 0);
        press(0);
        EXPECT_EQ(keys(list), before);
        EXPECT_TRUE(chosen(list).isEmpty());
        EXPECT_TRUE(list->hasFocus());
        EXPECT_EQ(list->currentIndex().row(), c.row);
    }
    EXPECT_TRUE(search.state().activeSearchView.selectedDrives.empty());
    EXPECT_TRUE(search.state().activeSearchView.selectedDocumentTypes.empty());
}

// The path under a hit's name is a row of crumbs: the library's and each folder's open that place;
// a press beside them opens the hit. A path cut short offers no crumbs. A path that ends with the
// hit itself, as the individual storage writes it, does not show the hit again under its name.
TEST_F(SmartSearchWidgetsTest, PathCrumbsOpenTheirPlaces) {
    std::vector<QStringList> crumbs;
    services->openCrumb = [&](SearchHitCall, QStringList folders) { crumbs.push_back(folders); };
    SearchGrid grid(*services);
    grid.resize(1300, 800);
    grid.show();
    BackEndSearchResultV2 page = pageOf(0, 2);
    page.files[0].siteName = QStringLiteral("Finance");
    page.files[0].externalPath = QStringLiteral("/drives/d1/root:/2024/Q1");
    page.files[1].siteName = QStringLiteral("Finance");
    page.files[1].externalPath =
        QStringLiteral("/drives/d1/root:/") + QString(300, QLatin1Char('x'));
    const int nameColumn = showInGrid(grid, std::move(page));
    ASSERT_GE(nameColumn, 0);
    const QRect cell = grid.table()->visualRect(grid.model().index(0, nameColumn));
    const auto places = grid.delegate()->crumbRects(cell, *grid.model().hitAt(0));
    ASSERT_EQ(places.size(), 3u);
    EXPECT_EQ(places[0].second, QStringList());
    EXPECT_EQ(places[2].second, (QStringList{"2024", "Q1"}));
    for (const std::size_t i : {std::size_t(0), std::size_t(2)}) {
        QTest::mouseClick(grid.table()->viewport(), Qt::LeftButton, {}, places[i].first.center());
        spin();
    }
    EXPECT_EQ(crumbs, (std::vector<QStringList>{{}, {"2024", "Q1"}}));
    EXPECT_TRUE(opened.empty());
    // Beside the crumbs the row opens its hit.
    QTest::mouseClick(grid.table()->viewport(), Qt::LeftButton, {},
                      QPoint(places[2].first.right() + 40, places[2].first.center().y()));
    spin();
    EXPECT_EQ(opened.size(), 1u);
    const QRect cut = grid.table()->visualRect(grid.model().index(1, nameColumn));
    EXPECT_TRUE(grid.delegate()->crumbRects(cut, *grid.model().hitAt(1)).empty());

    BackEndSearchResultV2 storage = pageOf(0, 1);
    storage.files[0].siteName = QStringLiteral("Demo Organisation");
    storage.files[0].documentName = QStringLiteral("Budget.xlsx");
    storage.files[0].externalPath = QStringLiteral("\\Demo Storage\\Odd names\\Budget.xlsx");
    const int storageColumn = showInGrid(grid, std::move(storage));
    const QRect storageCell = grid.table()->visualRect(grid.model().index(0, storageColumn));
    const auto storagePlaces = grid.delegate()->crumbRects(storageCell, *grid.model().hitAt(0));
    ASSERT_EQ(storagePlaces.size(), 3u);
    EXPECT_EQ(storagePlaces.back().second, (QStringList{"Demo Storage", "Odd names"}));
}

// The extended search's condition rows offer the chosen type's fields, also those that come only
// with the type's complete record: a row added while it loads, and one added after. Every control
// of the form has a name.
TEST_F(SmartSearchWidgetsTest, ConditionRowsOfferTheLoadedTypesFieldsAndEveryControlIsNamed) {
    const auto field = [](int id, const char* name) {
        BackEndCustomFieldOrder placement;
        placement.customField.customFieldId = id;
        placement.customField.customFieldName = QString::fromUtf8(name);
        return placement;
    };
    BackEndDocumentTypeResult bare;
    bare.documentTypeId = 10;
    bare.name = QStringLiteral("Invoice");
    bare.tenantId = QStringLiteral("T1");
    BackEndDocumentTypeResult complete = bare;
    complete.customFields = {field(1, "Status"), field(2, "Due date"), field(3, "customer")};
    // The view knows the type by a chip, without its fields.
    search.toggleDocumentTypeSelection(bare);
    spin();
    QTimer answer;
    answer.setSingleShot(true);
    services->documentTypesByIds =
        [&](std::vector<int> ids,
            std::optional<QString>) -> QCoro::Task<std::vector<BackEndDocumentTypeResult>> {
        co_await qCoro(&answer, &QTimer::timeout);
        co_return ids == std::vector<int>{10} ? std::vector{complete}
                                              : std::vector<BackEndDocumentTypeResult>{};
    };
    DocumentTypeFilterDialog dialog(*services);
    dialog.resize(700, 500);
    dialog.show();
    spin();
    const auto offered = [](QWidget* row) {
        auto* select = static_cast<FilterOperation*>(row)->fieldSelect();
        SearchDropdownMenu* menu = select->openMenu();
        const QStringList names = menu ? menu->model().items() : QStringList();
        if (menu) menu->close();
        return names;
    };
    QTest::mouseClick(dialog.addButton(), Qt::LeftButton);
    spin();
    ASSERT_EQ(dialog.conditionRows().size(), 1);
    answer.start(0);
    for (int i = 0; i < 10; ++i) spin();
    const QStringList byName{QStringLiteral("customer"), QStringLiteral("Due date"),
                             QStringLiteral("Status")};
    ASSERT_EQ(dialog.conditionRows().size(), 1);
    EXPECT_EQ(offered(dialog.conditionRows()[0]), byName);
    QTest::mouseClick(dialog.addButton(), Qt::LeftButton);
    spin();
    ASSERT_EQ(dialog.conditionRows().size(), 2);
    for (QWidget* row : dialog.conditionRows()) EXPECT_EQ(offered(row), byName);
    static_cast<FilterOperation*>(dialog.conditionRows()[1])->chooseField(2);
    spin();
    save(dialog, "extended_search_conditions");

    // Every control of the form tells its name to a screen reader.
    static const QList<QAccessible::Role> controls{
        QAccessible::PushButton, QAccessible::ComboBox,   QAccessible::EditableText,
        QAccessible::CheckBox,   QAccessible::List,       QAccessible::RadioButton,
        QAccessible::SpinBox,    QAccessible::ButtonMenu, QAccessible::ButtonDropDown};
    std::deque<QAccessibleInterface*> open{QAccessible::queryAccessibleInterface(&dialog)};
    int seen = 0;
    for (; !open.empty() && seen < 2000; ++seen) {
        QAccessibleInterface* face = open.front();
        open.pop_front();
        if (!face || face->state().invisible) continue;
        if (controls.contains(face->role())) {
            EXPECT_FALSE(face->text(QAccessible::Name).isEmpty())
                << face->role() << " "
                << (face->object() ? face->object()->metaObject()->className() : "");
        }
        for (int i = 0; i < face->childCount(); ++i) open.push_back(face->child(i));
    }
    EXPECT_GT(seen, 10);
}

// The extended search's "Sorted by" opens on its keys: the default ones and one per field of
// the chosen type, each row shown in the open list, in a dialog the size the program gives it.
TEST_F(SmartSearchWidgetsTest, TheSortedBySelectShowsItsRows) {
    BackEndDocumentTypeResult type;
    type.documentTypeId = 10;
    type.name = QStringLiteral("Invoice");
    type.tenantId = QStringLiteral("T1");
    for (const auto& [id, name] : std::vector<std::pair<int, const char*>>{
             {1, "Status"}, {2, "Due date"}, {3, "Customer"}, {4, "Amount"}}) {
        BackEndCustomFieldOrder placement;
        placement.customField.customFieldId = id;
        placement.customField.customFieldName = QString::fromUtf8(name);
        type.customFields.push_back(placement);
    }
    search.toggleDocumentTypeSelection(type);
    spin();
    services->documentTypesByIds = [type](std::vector<int>, std::optional<QString>)
        -> QCoro::Task<std::vector<BackEndDocumentTypeResult>> { co_return std::vector{type}; };
    QWidget window;
    window.resize(1280, 800);
    window.show();
    auto* dialog = new DocumentTypeFilterDialog(*services, &window);
    dialog->resize(700, 560);
    dialog->show();
    for (int i = 0; i < 10; ++i) spin();
    ASSERT_TRUE(dialog->sortSelect()->isEnabled());
    SearchDropdownMenu* menu = dialog->sortSelect()->openMenu();
    ASSERT_TRUE(menu);
    spin();
    const QStringList keys = menu->model().items();
    ASSERT_EQ(keys.size(), 7) << keys.join(", ").toStdString();
    QListView* list = menu->list();
    int shown = 0;
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        const QRect at = list->visualRect(list->model()->index(row, 0));
        if (!at.isEmpty() && list->viewport()->rect().contains(at)) ++shown;
    }
    EXPECT_EQ(shown, keys.size()) << "list " << list->height() << " high in a menu "
                                  << menu->height() << " high";
    save(*menu, "sorted_by_open");
    menu->close();
    delete dialog;
}

// The rows of a views tab start their names in one column, whether their summary is short or
// fills the row (a short one once stood centred, indented unlike the rest).
TEST_F(SmartSearchWidgetsTest, EveryViewsNameStartsInOneColumn) {
    SearchView shortOne;
    shortOne.id = 8;
    shortOne.name = QStringLiteral("Nordwind contracts");
    SearchView wide;
    wide.id = 9;
    wide.name = QStringLiteral("An FiBu übergeben");
    wide.selectedDocumentTypes = longTypeNames();
    const auto dialog = showPrivateViews({shortOne, wide});
    ASSERT_EQ(dialog->items().size(), 2);
    QList<int> starts;
    for (SearchViewItem* item : dialog->items())
        for (QLabel* label : item->findChildren<QLabel*>())
            if (label->text() == item->view().name)
                starts << label->mapTo(dialog.get(), QPoint(0, 0)).x();
    ASSERT_EQ(starts.size(), 2);
    EXPECT_EQ(starts[0], starts[1]);
    save(*dialog, "views_dialog_rows_aligned");
}

// A saved view whose summary is wider than the views dialog keeps its edit and favourite buttons
// in sight: the summary scrolls within its row, by its scroll bar only, shows its chips' tooltips
// and leaves a press on a chip to the row, which picks the view.
TEST_F(SmartSearchWidgetsTest, AWideSummaryKeepsTheViewsButtonsInSight) {
    SearchView wide;
    wide.id = 7;
    wide.name = QStringLiteral("My open invoices");
    wide.editable = true;
    wide.selectedDocumentTypes = longTypeNames();
    wide.selectedDrives = {library("gone", "T1", "An old site")};
    const auto shown = showPrivateViews({wide});
    SearchViewSelectDialog& dialog = *shown;
    ASSERT_EQ(dialog.items().size(), 1);
    SearchViewItem* item = dialog.items()[0];
    for (const QWidget* button : {static_cast<const QWidget*>(item->editButton()),
                                  static_cast<const QWidget*>(item->favoriteButton())}) {
        const QRect at(button->mapTo(&dialog, QPoint(0, 0)), button->size());
        EXPECT_TRUE(dialog.rect().contains(at)) << at.x() << "," << at.y();
    }
    save(dialog, "views_dialog_wide_summary");

    // The summary takes the mouse as a user's pointer meets it: what lies under a point gets the
    // press, the wheel or the tooltip.
    int chosen = 0;
    QObject::connect(item, &SearchViewItem::chosen, [&] { ++chosen; });
    QScrollBar* bar = item->summary()->row()->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    const auto under = [&](QWidget* in, QPoint at) {
        const QPoint p = in->mapTo(&dialog, at);
        QWidget* w = dialog.childAt(p);
        return std::pair(w, w ? w->mapFrom(&dialog, p) : QPoint());
    };
    // A horizontal wheel over the chips leaves the row where it is.
    const auto [overChips, chipsAt] = under(item->summary()->row()->viewport(), QPoint(20, 10));
    ASSERT_NE(overChips, nullptr);
    QWheelEvent wheel(chipsAt, overChips->mapToGlobal(chipsAt), {}, QPoint(-120, 0), Qt::NoButton,
                      {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(overChips, &wheel);
    EXPECT_EQ(bar->value(), 0);
    // The scroll bar scrolls and picks nothing.
    const auto [onBar, barAt] = under(bar, QPoint(bar->width() - 30, bar->height() / 2));
    ASSERT_EQ(onBar, bar);
    QTest::mouseClick(onBar, Qt::LeftButton, {}, barAt);
    spin();
    EXPECT_GT(bar->value(), 0);
    EXPECT_EQ(chosen, 0);
    // The missing library's chip (the first) carries its tooltip under the pointer.
    bar->setValue(0);
    spin();
    const QList<FilterItem*> chips = item->summary()->findChildren<FilterItem*>();
    const auto missing =
        std::find_if(chips.begin(), chips.end(), [](FilterItem* chip) { return chip->error(); });
    ASSERT_NE(missing, chips.end());
    const auto [onChip, chipAt] = under(*missing, (*missing)->rect().center());
    ASSERT_NE(onChip, nullptr);
    EXPECT_TRUE(onChip == *missing || (*missing)->isAncestorOf(onChip));
    EXPECT_EQ((*missing)->toolTip(), corvanta::tr("document_library.not_found"));
    // A press on a chip picks the view.
    QTest::mouseClick(onChip, Qt::LeftButton, {}, chipAt);
    spin();
    EXPECT_EQ(chosen, 1);
}

// A sort chip dragged along its row is drawn under the pointer while it moves, and dropped
// past the last chip it reports the gap at the end.
TEST_F(SmartSearchWidgetsTest, ADraggedSortChipFollowsThePointerAndDropsIntoItsGap) {
    ChipListView row;
    row.setReorderable(true);
    row.setSpacing(0);
    std::vector<ChipEntry> chips;
    for (const char* key : {"Due date", "Amount", "Customer"}) {
        ChipEntry e;
        e.key = QString::fromLatin1(key);
        e.parts = {ChipPart{e.key, false, std::nullopt}};
        e.selected = true;
        chips.push_back(e);
    }
    row.setEntries(chips);
    row.resize(700, row.sizeHint().height());
    row.show();
    spin();
    std::vector<std::pair<int, int>> moved;
    QObject::connect(&row, &ChipListView::chipMoved,
                     [&](int from, int gap) { moved.emplace_back(from, gap); });
    QWidget* viewport = row.viewport();
    const QRect first = row.visualRect(row.chips().index(0));
    const QRect last = row.visualRect(row.chips().index(2));
    const QPoint start = first.center();
    const QPoint end(last.right() + 60, first.center().y());
    const QImage before = viewport->grab().toImage();
    QTest::mousePress(viewport, Qt::LeftButton, {}, start);
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(viewport, start + (end - start) * step / 10);
    spin();
    EXPECT_TRUE(row.dragging());
    const QImage during = viewport->grab().toImage();
    EXPECT_NE(during.pixelColor(end), before.pixelColor(end))
        << "the dragged chip is drawn where the pointer is";
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, end);
    spin();
    EXPECT_FALSE(row.dragging());
    EXPECT_EQ(moved, (std::vector<std::pair<int, int>>{{0, 3}}));
}

// Each tab of the views keeps its own scroll position while the dialog is open; a tab left
// empty while the views load shows the ring, not its text.
TEST_F(SmartSearchWidgetsTest, EachViewsTabKeepsItsScrollPositionAndAnEmptyOneLoadsWithARing) {
    std::vector<SearchView> many;
    for (int i = 0; i < 30; ++i) {
        SearchView view;
        view.id = 100 + i;
        view.name = QStringLiteral("Private view %1").arg(i);
        view.isFavorite = i % 2 == 0;
        many.push_back(view);
    }
    backend.views.views = many;
    runTask(search.loadSearchViews());
    SearchViewSelectDialog dialog(*services);
    dialog.resize(560, 460);
    dialog.show();
    spin();
    QScrollBar* bar = dialog.listArea()->verticalScrollBar();
    dialog.setCurrentTab(2);
    spin();
    ASSERT_GT(bar->maximum(), 200);
    bar->setValue(200);
    dialog.setCurrentTab(0);
    spin();
    bar->setValue(40);
    dialog.setCurrentTab(2);
    spin();
    EXPECT_EQ(bar->value(), 200);
    dialog.setCurrentTab(0);
    spin();
    EXPECT_EQ(bar->value(), 40);
    // The public tab has no views: while they load it shows the ring.
    dialog.setCurrentTab(1);
    SmartSearchState loading = search.state();
    loading.searchViewsLoading = true;
    search.emit(loading);
    spin();
    EXPECT_TRUE(dialog.loadingRing()->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.emptyLabel()->isVisibleTo(&dialog));
    loading.searchViewsLoading = false;
    search.emit(loading);
    spin();
    EXPECT_FALSE(dialog.loadingRing()->isVisibleTo(&dialog));
    EXPECT_TRUE(dialog.emptyLabel()->isVisibleTo(&dialog));
}

// The summary of a saved view marks a library the user does not have.
TEST_F(SmartSearchWidgetsTest, TheSummaryMarksAMissingLibrary) {
    SearchView view;
    view.selectedDrives = {libraries.state().myLibraries[0], library("gone", "T1", "Old site")};
    SearchFilterSummaryDisplay summary(view, libraries.state());
    ASSERT_EQ(summary.items().size(), 2u);
    EXPECT_FALSE(summary.items()[0].error);
    EXPECT_TRUE(summary.items()[1].error);
    EXPECT_FALSE(SearchFilterSummaryDisplay(SearchView{}, libraries.state()).isVisibleTo(nullptr));
}

// The suggestions dialog narrows by the shown text and toggles entries in place.
TEST_F(SmartSearchWidgetsTest, SuggestionsFilterAndToggle) {
    SuggestionsDialog dialog(*services, smart_search::FilterSuggestionsType::documentLibrary);
    dialog.resize(600, 500);
    dialog.show();
    spin();
    EXPECT_EQ(dialog.shown().size(), 3u);
    QTest::keyClicks(dialog.searchField(), QStringLiteral("finance"));
    spin();
    EXPECT_EQ(dialog.shown().size(), 1u);
    const QRect first = dialog.list()->visualRect(dialog.list()->chips().index(0));
    QTest::mouseClick(dialog.list()->viewport(), Qt::LeftButton, {}, first.center());
    spin();
    EXPECT_EQ(search.state().activeSearchView.selectedDrives.size(), 1u);
    EXPECT_EQ(dialog.badge()->text(), "1");
    save(dialog, "suggestions_dialog");
}

// The saved-view buttons follow the changes; the edit dialog creates only with a name.
TEST_F(SmartSearchWidgetsTest, SavedViewButtonsAndTheEditDialog) {
    SearchViewActions actions(*services);
    actions.show();
    spin();
    EXPECT_FALSE(actions.isVisibleTo(nullptr) && actions.saveAsButton()->isVisibleTo(&actions));
    search.toggleDriveSelection(libraries.state().myLibraries[0]);
    spin();
    EXPECT_TRUE(actions.saveAsButton()->isVisibleTo(&actions));
    EXPECT_FALSE(actions.saveButton()->isVisibleTo(&actions));
    EXPECT_EQ(actions.resetButton()->accessibleName(), corvanta::tr("search.reset"));

    SearchViewEditDialog edit(*services, std::nullopt);
    edit.show();
    EXPECT_FALSE(edit.submitButton()->isEnabled());
    QTest::keyClicks(edit.nameField(), QStringLiteral("M"));
    EXPECT_TRUE(edit.submitButton()->isEnabled());
    runTask(edit.submit());
    ASSERT_EQ(backend.saved.size(), 1u);
    EXPECT_EQ(backend.saved[0].id, 0);
    EXPECT_EQ(backend.saved[0].name, "M");
    EXPECT_EQ(search.state().activeSearchView.name, "M");
}

// Deleting a view does not ask back. Refused, the view stays and the dialog is usable again;
// done, the view leaves the list (and so the favourites), also when its dialog has gone while
// the backend worked.
TEST_F(SmartSearchWidgetsTest, DeletingAViewKeepsItWhenRefusedAndDropsItEvenAfterTheDialogWent) {
    SearchView view;
    view.id = 5;
    view.name = QStringLiteral("Open invoices");
    view.editable = true;
    view.isFavorite = true;
    std::vector<SearchView> sent;
    std::optional<QString> refusal;
    auto gate = std::make_shared<QTimer>();
    gate->setSingleShot(true);
    services->deleteView = [&](SearchView v) -> QCoro::Task<void> {
        sent.push_back(v);
        co_await qCoro(gate.get(), &QTimer::timeout);
        if (refusal) throw std::runtime_error(refusal->toStdString());
    };
    struct Row {
        const char* name;
        std::optional<QString> refusal;
        bool dialogGoes;  // the dialog is gone before the backend answers
        int listed;
    };
    const Row rows[] = {{"refused", QStringLiteral("forbidden"), false, 1},
                        {"deleted while shown", std::nullopt, false, 0},
                        {"deleted after the dialog went", std::nullopt, true, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        backend.views = {{view}, true};
        runTask(search.loadSearchViews());
        ASSERT_EQ(search.state().searchViews.size(), 1);
        refusal = row.refusal;
        sent.clear();
        auto edit = std::make_unique<SearchViewEditDialog>(*services, view);
        bool closed = false;
        QObject::connect(edit.get(), &SearchViewEditDialog::done, [&] { closed = true; });
        edit->show();
        auto task = edit->remove();
        spin();
        EXPECT_EQ(edit->findChild<CorvantaDialog*>(), nullptr);  // no question
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent.back().id, 5);
        EXPECT_TRUE(edit->busy());
        if (row.dialogGoes) edit.reset();
        gate->start(0);
        QCoro::waitFor(std::move(task));
        spin();
        EXPECT_EQ(search.state().searchViews.size(), row.listed);
        if (edit) {
            EXPECT_EQ(closed, row.listed == 0);
            // Refused, the dialog is usable again; deleted, it closes as it is.
            EXPECT_EQ(edit->busy(), row.listed == 0);
        }
    }
}

// The search screen's input searches as the user types, and clears; it always shows what was
// searched, also when a query starts elsewhere; Enter searches again.
TEST_F(SmartSearchWidgetsTest, TheScreenSearchesAsTheUserTypes) {
    QWidget window;
    window.resize(1400, 900);
    auto* screen = new SmartSearch(*services, {}, &window);
    screen->resize(window.size());
    window.show();
    spin();
    ASSERT_NE(screen->actions()->input(), nullptr);
    QLineEdit* field = screen->actions()->input()->field();
    QTest::keyClicks(field, QStringLiteral("Nordwind"));
    clock.advance(std::chrono::milliseconds(SmartSearchCubit::kDebounceMs));
    spin();
    ASSERT_FALSE(backend.queries.empty());
    EXPECT_EQ(backend.queries.back().searchText, "Nordwind");
    EXPECT_EQ(backend.queries.size(), 1u);
    save(window, "smart_search");
    QTest::mouseClick(screen->actions()->input()->clearButton(), Qt::LeftButton);
    clock.advance(std::chrono::milliseconds(SmartSearchCubit::kDebounceMs));
    spin();
    EXPECT_EQ(backend.queries.back().searchText, "");

    // A listing's chip pressed after a typed query on a saved view: the box shows the search the
    // chip runs (no text), on the empty view with the chip alone.
    QTest::keyClicks(field, QStringLiteral("Nordwind"));
    clock.advance(std::chrono::milliseconds(SmartSearchCubit::kDebounceMs));
    spin();
    SearchView saved;
    saved.id = 3;
    saved.name = QStringLiteral("Paid invoices");
    saved.selectedDrives = {libraries.state().myLibraries[1]};
    search.setActiveSearchView(saved, false);
    spin();
    BackEndQuickResult chip;
    chip.tagType = TagType::customField;
    chip.value = QStringLiteral("585.43");
    chip.text = QStringLiteral("Amount: 585.43");
    search.searchByChip(chip, std::nullopt);
    spin();
    EXPECT_EQ(field->text(), "");
    EXPECT_FALSE(screen->actions()->input()->clearButton()->isVisibleTo(field));
    EXPECT_EQ(backend.queries.back().searchText, "");
    EXPECT_EQ(backend.queries.back().tags, QStringList{"585.43"});
    EXPECT_TRUE(search.state().activeSearchView.name.isEmpty());
    EXPECT_TRUE(search.state().activeSearchView.selectedDrives.empty());
    // Enter searches what the box shows at once, also when it is the running query.
    const std::size_t before = backend.queries.size();
    QTest::keyClick(field, Qt::Key_Return);
    spin();
    EXPECT_EQ(backend.queries.size(), before + 1);
}

// The stand-alone page: a failed sign-in or look-up, or site and drive lists of different
// lengths, show the error with a way back and register nothing; ids reach the look-up decoded
// and whole.
// The ids of a start link: sites and drives paired by position; a full Microsoft site id
// ("host,GUID,GUID") stays one id although the list is separated by commas.
TEST(SmartSearchPageTest, TheLinksIdsPairSitesWithTheirDrives) {
    const QString site = QStringLiteral(
        "contoso.sharepoint.test,2c1f7d3e-8a5b-4c6d-9e0f-1a2b3c4d5e6f,"
        "7a8b9c0d-1e2f-4a3b-8c4d-5e6f7a8b9c0d");
    const struct {
        QString siteIds;
        QStringList sites;
    } rows[] = {
        {QStringLiteral("s1,s2"), {QStringLiteral("s1"), QStringLiteral("s2")}},
        {site, {site}},
        {site + QStringLiteral(",s2,") + site, {site, QStringLiteral("s2"), site}},
        {QStringLiteral("a.test,s2"), {QStringLiteral("a.test"), QStringLiteral("s2")}},
        {QString(), {QString()}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.siteIds.toStdString());
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("siteIds"),
                           QString::fromLatin1(QUrl::toPercentEncoding(row.siteIds)));
        EXPECT_EQ(SmartSearchPageArgs::fromQuery(query).siteIds, row.sites);
    }
}

TEST(SmartSearchPageTest, AFailedStartShowsItsErrorWithAWayBack) {
    struct Row {
        const char* name;
        const char* query;
        bool signInFails;
        QString lookUpFailsFor;
        bool shown;
    };
    const Row rows[] = {
        {"one library", "siteIds=s1&driveIds=d%2F1", false, {}, true},
        {"two libraries", "siteIds=s1,s2&driveIds=d1,d2", false, {}, true},
        {"sign-in refused", "siteIds=s1&driveIds=d1", true, {}, false},
        {"second look-up fails", "siteIds=s1,s2&driveIds=d1,d2", false, "d2", false},
        {"unequal lists", "siteIds=s1,s2&driveIds=d1", false, {}, false},
        {"no ids", "", false, {}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<QString> registered;
        std::vector<QString> lookedUp;
        int left = 0;
        int started = 0;
        SmartSearchPageServices services;
        services.signIn = [&row](std::optional<QString>) -> QCoro::Task<void> {
            if (row.signInFails) throw std::runtime_error("access_denied");
            co_return;
        };
        services.lookUp = [&](QString drive, QString) -> QCoro::Task<DocumentLibraryInfo> {
            lookedUp.push_back(drive);
            if (drive == row.lookUpFailsFor) throw std::runtime_error("itemNotFound");
            DocumentLibraryInfo found;
            found.lib.id = drive;
            co_return found;
        };
        services.registerLibrary = [&](const DocumentLibraryInfo& library) {
            registered.push_back(library.lib.id);
            return true;
        };
        services.startSearch = [&] { ++started; };
        services.leave = [&] { ++left; };
        SmartSearchPage page(
            SmartSearchPageArgs::fromQuery(QUrlQuery(QString::fromUtf8(row.query))),
            std::move(services));
        page.resize(800, 600);
        page.show();
        EXPECT_TRUE(waitUntil([&] { return !page.loading(); }));
        if (row.shown) {
            EXPECT_TRUE(page.errorText().isEmpty());
            EXPECT_NE(page.screen(), nullptr);
            EXPECT_EQ(started, 1);
            EXPECT_EQ(registered, lookedUp);
            if (QString(row.name) == "one library") {
                EXPECT_EQ(lookedUp, std::vector<QString>{"d/1"});
            }
            continue;
        }
        EXPECT_FALSE(page.errorText().isEmpty());
        EXPECT_TRUE(registered.empty());
        EXPECT_EQ(started, 0);
        if (QString(row.name) == "sign-in refused") {
            EXPECT_TRUE(page.errorText().contains("access_denied"));
            save(page, "smart_search_page_error");
        }
        QTest::mouseClick(static_cast<QAbstractButton*>(page.backButton()), Qt::LeftButton);
        EXPECT_EQ(left, 1);
    }
}
