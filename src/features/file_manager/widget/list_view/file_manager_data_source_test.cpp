// The list view's table over a tab's listing: which rows it shows, how it follows the holder in
// range signals, and the list view's clicks, keys and selection against a real holder.
#include "features/file_manager/widget/list_view/file_manager_data_source.h"
#include "models/file_user.h"

#include <gtest/gtest.h>

#include <QCheckBox>

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <set>

#include "corvanta_branding/cv_theme.h"
#include "features/app_settings/app_settings_cubit.h"
#include "features/file_manager/cubit/file_manager_cubit.h"
#include "features/file_manager/cubit/file_manager_test_fakes.h"
#include "features/file_manager/cubit/resize_column_cubit.h"
#include "features/file_manager/cubit/thumbnails_cache.h"
#include "features/file_manager/widget/list_view/directory_list_view.h"
#include "features/file_manager/widget/screen_test_support.h"
#include "support/fake_clock.h"
#include "support/temp_hydrated_store.h"
#include "support/test_support.h"
#include "utils/localization.h"

using namespace corvanta;
using namespace corvanta::test;

namespace {

FileManagerFile namedFile(const QString& id, const QString& name, qint64 size = 10) {
    FileManagerFile f = makeFile(id, "root");
    f.name = name;
    f.size = size;
    return f;
}

FileManagerDirectory subfolder(const QString& id, const QString& name, bool hidden = false) {
    FileManagerDirectory d = makeFolder(id, {}, QString("root"));
    d.name = name;
    d.hidden = hidden;
    return d;
}

FileManagerState stateOf(FileManagerDirectory folder,
                         std::optional<SortColumnDetails> column = SortColumnDetails{
                             "name", SortDirection::ascending}) {
    FileManagerState s = FileManagerState::initial();
    s.directory = std::move(folder);
    s.sortColumnDetails = std::move(column);
    return s;
}

QStringList rowNames(const FileManagerDataSource& source) {
    QStringList out;
    for (int r = 0; r < source.rowCount(); ++r)
        out << source.data(source.index(r, FileManagerDataSource::nameColumn), Qt::DisplayRole)
                   .toString();
    return out;
}

using Kind = cv::ListStep::Kind;

}  // namespace

// The change from one state to the next, as the view is told it.
TEST(FileManagerDataSource, FollowsEachKindOfStateChangeWithTheSmallestSignal) {
    FileManagerDirectory base = makeFolder("root");
    base.directories.push_back(subfolder("d1", "Alpha"));
    for (int i = 0; i < 4; ++i)
        base.files.push_back(namedFile(QString("f%1").arg(i), QString("file %1").arg(i)));
    const FileManagerState shown = stateOf(base);

    struct Case {
        const char* what;
        std::function<FileManagerState()> next;
        cv::ListChange expected;
    };
    const std::vector<Case> cases = {
        {"a selection",
         [&] {
             FileManagerState s = shown;
             s.selectedFiles = SelectedIds{"f1"};
             return s;
         },
         {}},
        {"a page appended",
         [&] {
             FileManagerDirectory d = *shown.dir();
             d.files.push_back(namedFile("f4", "file 4"));
             d.files.push_back(namedFile("f5", "file 5"));
             FileManagerState s = shown;
             s.directory = d;
             return s;
         },
         {{Kind::inserted, 5, 6, {}}}},
        {"an item changed in place",
         [&] {
             FileManagerDirectory d = *shown.dir();
             d.files.edit(2).size = 999;
             FileManagerState s = shown;
             s.directory = d;
             return s;
         },
         {{Kind::changed, 3, 3, {Qt::DisplayRole, Qt::ToolTipRole, Qt::DecorationRole}}}},
        {"an added folder",
         [&] {
             FileManagerDirectory d = *shown.dir();
             d.directories.push_back(subfolder("d2", "Beta"));
             FileManagerState s = shown;
             s.directory = d;
             return s;
         },
         {{Kind::inserted, 1, 1, {}}}},
        {"another folder",
         [&] {
             FileManagerDirectory d = *shown.dir();
             d.id = "other";
             FileManagerState s = shown;
             s.directory = d;
             return s;
         },
         {cv::ListStep{}}},
        {"another order",
         [&] {
             FileManagerState s = shown;
             s.sortColumnDetails = SortColumnDetails{"name", SortDirection::descending};
             return s;
         },
         {cv::ListStep{}}},
    };
    for (const auto& c : cases) {
        const FileManagerState next = c.next();
        EXPECT_EQ(listingRowsChange(listingRows(shown, false), listingRows(next, false)),
                  c.expected)
            << c.what;
    }
    // Showing hidden items is another set of rows.
    EXPECT_EQ(listingRowsChange(listingRows(shown, false), listingRows(shown, true)),
              cv::ListChange{cv::ListStep{}});
}

// Rows: folders first, each in the holder's sorted order, hidden items left out.
TEST(FileManagerDataSource, RowsFollowTheSortedOrderWithoutHiddenItems) {
    FileManagerDirectory d = makeFolder("root");
    d.directories.push_back(subfolder("d1", "zeta"));
    d.directories.push_back(subfolder("d2", "Hidden dir", true));
    d.directories.push_back(subfolder("d3", "alpha"));
    FileManagerFile apple = namedFile("a", "apple", 300);
    FileManagerFile banana = namedFile("b", "Banana", 100);
    banana.createdBy = FileUser{QString("b@x"), "u1", "Bea", {}, {}};
    FileManagerFile cherry = namedFile("c", "cherry", 200);
    cherry.createdBy = FileUser{QString("a@x"), "u2", "Al", {}, {}};
    FileManagerFile hidden = namedFile("h", ".hidden", 50);
    hidden.hidden = true;
    for (const auto& f : {cherry, hidden, apple, banana}) d.files.push_back(f);

    struct Case {
        SortColumnDetails column;
        bool showHidden;
        QStringList files;
    };
    const std::vector<Case> cases = {
        {{"name", SortDirection::ascending}, false, {"apple", "Banana", "cherry"}},
        {{"name", SortDirection::ascending}, true, {".hidden", "apple", "Banana", "cherry"}},
        {{"size", SortDirection::descending}, false, {"apple", "cherry", "Banana"}},
    };
    for (const auto& c : cases) {
        FileManagerDataSource source;
        QAbstractItemModelTester tester(&source,
                                        QAbstractItemModelTester::FailureReportingMode::Warning);
        source.apply(stateOf(d, c.column), c.showHidden);
        const QStringList names = rowNames(source);
        // Folders first, each in the holder's order; the hidden folder only when shown.
        const int folders = c.showHidden ? 3 : 2;
        EXPECT_EQ(names.mid(folders), c.files) << c.column.toString().toStdString();
        EXPECT_EQ(names.contains("Hidden dir"), c.showHidden);
        EXPECT_TRUE(names.mid(0, folders).contains("zeta"));
    }

    // The people columns' badges name their person in a tooltip; a row without one has none.
    FileManagerDataSource source;
    source.apply(stateOf(d), false);
    const auto tooltip = [&](const QString& name, int column) {
        const int row = int(rowNames(source).indexOf(name));
        return source.data(source.index(row, column), Qt::ToolTipRole);
    };
    EXPECT_EQ(tooltip("Banana", FileManagerDataSource::createdByColumn), QVariant("Bea"));
    EXPECT_EQ(tooltip("cherry", FileManagerDataSource::createdByColumn), QVariant("Al"));
    EXPECT_FALSE(tooltip("apple", FileManagerDataSource::createdByColumn).isValid());
    EXPECT_FALSE(tooltip("apple", FileManagerDataSource::modifiedByColumn).isValid());
}

// What a name shows on its one line.
TEST(ListingPaint, NamesShowOnOneLineInTheirStoredOrder) {
    struct Case {
        QString name;
        QString shown;
    };
    const Case cases[] = {
        {"plain.txt", "plain.txt"},
        {"a\nb\rc\td", "a b c d"},
        {QString::fromUtf8("\u202Egnp.exe"), "gnp.exe"},
        {QString::fromUtf8("x\u2066y\u2069z\u202Ab\u202C"), "xyzb"},
        {QString::fromUtf8("\u05E9\u05DC\u05D5\u05DD.txt"),
         QString::fromUtf8("\u05E9\u05DC\u05D5\u05DD.txt")},  // right-to-left text stays
        {"<b>bold</b>", "<b>bold</b>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(listing_paint::singleLine(c.name), c.shown) << c.name.toStdString();
}

// A chip row wider than its place keeps every chip whole and scrolls: at the start the first
// chips show and only the forward arrow, at the end the last chip shows whole and only the back
// arrow, and the steps between show every chip; a row that fits has no arrows.
TEST(ChipRow, EveryChipStaysWholeAndIsReachedByScrolling) {
    const std::vector<chip_row::Chip> chips = {{"Contract", Qt::red},
                                               {"Customer: Nordwind GmbH", Qt::blue},
                                               {"Due date: 12.01.2025", Qt::darkGreen},
                                               {"q1", Qt::gray}};
    const auto laid = chip_row::boxes(chips);
    ASSERT_EQ(laid.size(), chips.size());
    listing_paint::FontCache fonts;
    for (std::size_t i = 0; i < chips.size(); ++i)
        EXPECT_EQ(laid[i].width(), fonts.metrics(11).horizontalAdvance(chips[i].text) + 12)
            << chips[i].text.toStdString();
    const int content = chip_row::contentWidth(laid);
    for (const int width : {content + 40, content - 1, laid[1].right(), 60}) {
        SCOPED_TRACE(width);
        const QRect area(10, 5, width, chip_row::kHeight);
        const int max = chip_row::maxOffset(content, width);
        const auto arrows = [&](int offset) {
            std::pair<bool, bool> out{false, false};
            for (const auto& part : chip_row::shown(area, chips, offset)) {
                if (part.kind == chip_row::Hit::Kind::back) out.first = true;
                if (part.kind == chip_row::Hit::Kind::forward) out.second = true;
            }
            return out;
        };
        EXPECT_EQ(arrows(0), std::pair(false, max > 0));
        EXPECT_EQ(arrows(max), std::pair(max > 0, false));
        std::set<int> seen;
        for (int offset = 0;; offset = std::min(max, offset + chip_row::kStep)) {
            for (const auto& part : chip_row::shown(area, chips, offset)) {
                EXPECT_TRUE(area.contains(part.box));
                if (part.kind == chip_row::Hit::Kind::chip) seen.insert(part.chip);
            }
            if (offset == max) break;
        }
        EXPECT_EQ(seen.size(), chips.size()) << "every chip shows at one of the steps";
        // At the end the last chip is whole, and a press on it finds it.
        const QRect last = laid.back().translated(area.left() - max, area.top());
        EXPECT_TRUE(area.contains(last));
        EXPECT_EQ(chip_row::hitAt(area, chips, max, last.center()).chip, int(chips.size()) - 1);
    }
}

// A chip as wide as its text measures shows it whole (eliding at that measured width cuts some
// words by its rounding: "Invoi…"); a narrower one ends in an ellipsis.
TEST(ListingPaint, AChipsTextShowsWholeInTheWidthMeasuredForIt) {
    listing_paint::FontCache fonts;
    const QString words[] = {"Invoice",      "Contract",       "Receipt",       "Amount: 124.17",
                             "Status: Open", "Project report", "Nordwind GmbH", "2024-01-17"};
    for (const auto& [size, bold] : {std::pair{11, false}, {12, false}, {13, true}}) {
        const QFontMetrics& m = fonts.metrics(size, bold);
        for (const QString& word : words) {
            SCOPED_TRACE(word.toStdString() + " at " + std::to_string(size));
            const int width = m.horizontalAdvance(word);
            EXPECT_EQ(listing_paint::fitted(m, word, width).toStdString(), word.toStdString());
            const QString cut = listing_paint::fitted(m, word, width / 2);
            EXPECT_TRUE(cut.endsWith(QChar(0x2026))) << cut.toStdString();
            EXPECT_LE(m.horizontalAdvance(cut), width / 2);
        }
    }
}

// A multi-value tag field shows a chip per value whether its type is stored by name or by number;
// the rows' avatars take their initials by the avatars' own rule.
TEST(ListingPaint, TagChipsPerValueAndTheAvatarsInitials) {
    for (const FileTag& type : {FileTag("tags"), FileTag(8)}) {
        const FileTag tag = {
            {"customField", {{"type", type}}},
            {"multiTagItems", FileTag::array({"red", {{"text", "blue"}}, "green"})},
            {"text", "red, blue, green"}};
        EXPECT_EQ(listing_paint::tagChipTexts(tag), (QStringList{"red", "blue", "green"}))
            << type.dump();
    }
    const FileTag single = {{"customField", {{"type", "string"}}}, {"text", "Invoice"}};
    EXPECT_EQ(listing_paint::tagChipTexts(single), QStringList{"Invoice"});

    struct Case {
        QString displayName;
        std::optional<QString> email;
        QString initials;
    };
    const Case cases[] = {
        {"Ada Lovelace", std::nullopt, "AL"},
        {"Ada King Lovelace", std::nullopt, "AK"},
        {"  ", QStringLiteral("ada@example.com"), "a"},
        {QStringLiteral("\U0001D49Cda \U0001F600mile"), std::nullopt,
         QStringLiteral("\U0001D49C\U0001F600")},
    };
    for (const Case& c : cases) {
        FileUser user;
        user.id = "u1";
        user.displayName = c.displayName;
        user.email = c.email;
        EXPECT_EQ(listing_paint::initialsOf(&user), c.initials) << c.displayName.toStdString();
    }
    EXPECT_EQ(listing_paint::initialsOf(nullptr), "NA");
}

class ListViewTest : public testing::Test {
protected:
    FakeClock clock;
    TempHydratedStore temp{&clock};
    FakeServices services;
    std::shared_ptr<FakeRepository> repo = std::make_shared<FakeRepository>();
    std::unique_ptr<FileManagerCubit> cubit;
    std::unique_ptr<AppSettingsCubit> settings;
    ResizeColumnCubit widths;
    std::unique_ptr<QWidget> window;

    void SetUp() override {
        repo->root = makeFolder("root");
        repo->root.isRoot = true;
        repo->root.directories.push_back(subfolder("d1", "Projects"));
        repo->root.directories.push_back(subfolder("d2", ".git", true));
        for (int i = 0; i < 30; ++i)
            repo->root.files.push_back(namedFile(QString("f%1").arg(i, 2, 10, QChar('0')),
                                                 QString("file %1.txt").arg(i, 2, 10, QChar('0')),
                                                 1024 * i));
        cubit = std::make_unique<FileManagerCubit>(
            repo, QString(), ListingEnvironment{services, clock, nullptr}, false);
        runTask(cubit->navigateToRoot());
        settings = std::make_unique<AppSettingsCubit>(*temp.store);
        window = std::make_unique<QWidget>();
        setCvTheme(window.get(), &cvThemeLight());
        window->resize(900, 600);
    }
    DirectoryListView* show(ThumbnailsCache* thumbnails = nullptr) {
        auto* view =
            new DirectoryListView(*cubit, *settings, widths, thumbnails, false, window.get());
        return showFilling(*window, view);
    }
};

TEST_F(ListViewTest, APageAppendIsOneInsertOfItsRangeAndNoReset) {
    std::vector<FileManagerFile> page;
    for (int i = 30; i < 40; ++i)
        page.push_back(namedFile(QString("f%1").arg(i), QString("file %1.txt").arg(i)));
    repo->pages.push_back(page);
    cubit->setSorting(SortColumnDetails{"name", SortDirection::ascending});
    auto* view = show();
    QAbstractItemModelTester tester(view->source(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy inserted(view->source(), &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(view->source(), &QAbstractItemModel::modelReset);
    QSignalSpy changed(view->source(), &QAbstractItemModel::dataChanged);
    runTask(cubit->handleLoadMoreRows());
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 31);  // one folder and 30 files before the page
    EXPECT_EQ(inserted[0][2].toInt(), 40);
    EXPECT_EQ(reset.size(), 0);
    EXPECT_EQ(changed.size(), 0);
    // A selection rebuilds no row.
    cubit->setSelected({}, {"f01"});
    EXPECT_EQ(changed.size(), 0);
    EXPECT_EQ(reset.size(), 0);
}

// Painting keeps what it measured: a repaint of the same rows shapes no text again, while a
// renamed item, a new size or a narrower column shows its new text.
TEST_F(ListViewTest, RepaintsReuseCellTextsUntilTheirSourceOrWidthChanges) {
    auto* view = show();
    auto* delegate = static_cast<ListingDelegate*>(view->table()->itemDelegate());
    auto render = [&] {
        QImage image(view->table()->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        view->table()->viewport()->render(&image);
    };
    render();
    const qint64 first = delegate->texts().made();
    ASSERT_GT(first, 0);
    render();
    EXPECT_EQ(delegate->texts().made(), first);

    struct Case {
        const char* what;
        std::function<void()> change;
        QString expectedName;
        QString expectedSize;
    };
    const std::vector<Case> cases = {
        {"a rename",
         [&] {
             repo->root.files.edit(0).name = "file 00 renamed.txt";
             runTask(cubit->navigateToRoot());
         },
         "file 00 renamed.txt", "0 B"},
        {"a new size",
         [&] {
             repo->root.files.edit(0).size = 2048;
             runTask(cubit->navigateToRoot());
         },
         "file 00 renamed.txt", "2 KB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 before = delegate->texts().made();
        c.change();
        QCoreApplication::processEvents();
        render();
        EXPECT_GT(delegate->texts().made(), before);
        // What is painted, not only what the model answers.
        const auto* name = delegate->texts().find("f00", FileManagerDataSource::nameColumn);
        const auto* size = delegate->texts().find("f00", FileManagerDataSource::sizeColumn);
        ASSERT_TRUE(name && size);
        EXPECT_EQ(name->text, c.expectedName);
        EXPECT_EQ(size->text, c.expectedSize);
    }
    // A narrower name column fits its names again.
    const qint64 before = delegate->texts().made();
    widths.resizeColumnOnUpdate("name", 220);
    QCoreApplication::processEvents();
    render();
    EXPECT_GT(delegate->texts().made(), before);
}

TEST_F(ListViewTest, ANameClickOpensTheItemByIdAndNothingWhenItIsGone) {
    auto* view = show();
    // Hidden items are not rows: the row after them is still the item drawn there.
    ASSERT_EQ(view->source()->rowCount(), 31);
    EXPECT_EQ(view->source()->rowAt(0).item->name, "Projects");
    std::vector<std::pair<int, QString>> opened;
    QObject::connect(
        view, &DirectoryListView::fileOpened,
        [&](int index, const FileManagerFile& f) { opened.emplace_back(index, f.id); });
    const QRect fileName =
        view->table()->visualRect(view->source()->index(3, FileManagerDataSource::nameColumn));
    QTest::mouseClick(view->table()->viewport(), Qt::LeftButton, {},
                      fileName.topLeft() + QPoint(12, fileName.height() / 2));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].second, "f02");
    EXPECT_EQ(opened[0].first, 2);
    // The click landed on the name: no row was selected by it.
    EXPECT_FALSE(view->table()->selectionModel()->hasSelection());

    // An item that left the listing between the row's drawing and the action opens nothing.
    view->openItem(false, "gone");
    view->openItem(true, "gone");
    EXPECT_EQ(opened.size(), 1);
    EXPECT_TRUE(repo->callsOf("getDirectory").empty());

    const QRect folderName =
        view->table()->visualRect(view->source()->index(0, FileManagerDataSource::nameColumn));
    repo->folders["d1"] = subfolder("d1", "Projects");
    QTest::mouseClick(view->table()->viewport(), Qt::LeftButton, {},
                      folderName.topLeft() + QPoint(12, folderName.height() / 2));
    ASSERT_TRUE(waitUntil([&] { return !repo->callsOf("getDirectory").empty(); }));
    EXPECT_EQ(repo->callsOf("getDirectory")[0].id, "d1");
}

TEST_F(ListViewTest, SelectionSortingWidthsAndKeysReachTheHolders) {
    auto* view = show();
    auto* table = view->table();
    // A click outside the name toggles the row; the holder hears the ids.
    const QRect size =
        table->visualRect(view->source()->index(2, FileManagerDataSource::sizeColumn));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, size.center());
    ASSERT_TRUE(cubit->state().selectedFiles);
    EXPECT_EQ(cubit->state().selectedFiles->ids(), IdList{"f01"});
    const QRect folder =
        table->visualRect(view->source()->index(0, FileManagerDataSource::sizeColumn));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, folder.center());
    EXPECT_EQ(cubit->state().selectedDirectories->ids(), IdList{"d1"});

    // Keys alone do nothing; Ctrl+A selects every row; Ctrl+C is reported.
    QTest::keyClick(table, Qt::Key_Down);
    QTest::keyClick(table, Qt::Key_Delete);
    EXPECT_EQ(cubit->state().selectedFiles->size(), 1u);
    QSignalSpy copied(view, &DirectoryListView::copyRequested);
    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
    ASSERT_EQ(copied.size(), 1);
    EXPECT_FALSE(copied[0][0].toBool());
    QTest::keyClick(table, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(cubit->state().selectedFiles->size(), 30u);
    EXPECT_EQ(cubit->state().selectedDirectories->size(), 1u);

    // The holder clearing its selection clears the table's.
    cubit->setSelected({}, {});
    EXPECT_FALSE(table->selectionModel()->hasSelection());

    // The header's box selects every row and empties the selection again; it follows the rows.
    QCheckBox* all = view->selectAllBox();
    ASSERT_TRUE(all);
    QCoreApplication::processEvents();
    EXPECT_TRUE(all->isVisible());
    EXPECT_LE(all->geometry().bottom(), DirectoryListView::kHeaderHeight);
    QTest::mouseClick(all, Qt::LeftButton, {}, all->rect().center());
    EXPECT_EQ(cubit->state().selectedFiles->size(), 30u);
    EXPECT_TRUE(all->isChecked());
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, size.center());
    EXPECT_FALSE(all->isChecked());
    QTest::mouseClick(all, Qt::LeftButton, {}, all->rect().center());
    EXPECT_TRUE(all->isChecked());
    QTest::mouseClick(all, Qt::LeftButton, {}, all->rect().center());
    EXPECT_FALSE(all->isChecked());
    EXPECT_TRUE(!cubit->state().selectedFiles || cubit->state().selectedFiles->empty());

    // A header tap sorts through the holder; a second tap reverses.
    auto* header = table->horizontalHeader();
    const int x = header->sectionViewportPosition(FileManagerDataSource::sizeColumn) + 10;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, 10));
    ASSERT_TRUE(cubit->state().sortColumnDetails);
    EXPECT_EQ(cubit->state().sortColumnDetails->name, "size");
    const auto first = cubit->state().sortColumnDetails->sortDirection;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, 10));
    EXPECT_NE(cubit->state().sortColumnDetails->sortDirection, first);
    EXPECT_EQ(view->source()->rowAt(0).item->name, "Projects");  // folders stay on top

    // Resizing a resizable column stores its width; the others are fixed.
    header->resizeSection(FileManagerDataSource::sizeColumn, 140);
    EXPECT_EQ(widths.state().sizeColumnWidth, 140);
    EXPECT_EQ(header->sectionResizeMode(FileManagerDataSource::typeColumn), QHeaderView::Fixed);
    widths.resizeColumnOnUpdate("name", 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(header->sectionSize(FileManagerDataSource::nameColumn), 300);
    EXPECT_FALSE(table->isColumnHidden(FileManagerDataSource::fillerColumn));
}

TEST_F(ListViewTest, DrawsTagsThumbnailsAndBadInputAsPlainText) {
    FileManagerDirectory d = makeFolder("root");
    d.isRoot = true;
    d.directories.push_back(subfolder("d1", "Projects"));
    FileManagerFile tagged = namedFile("t1", "Contract <b>bold</b>.pdf", 1572864);
    tagged.tags = std::vector<FileTag>{tag("Invoice"), tag("2024")};
    tagged.createdBy = FileUser{QString("a@x"), "u1", "Ada Lovelace", {}, {}};
    FileManagerFile longName =
        namedFile("t2", QString("Line one\nline two ") + QString(1000, QChar('x')) + ".docx");
    longName.canWrite = false;
    FileManagerFile picture = namedFile("t3", "photo.png", 2048);
    FileManagerFile broken = namedFile("t4", "broken.jpg", 10);
    FileManagerFile rtl = namedFile("t5", QString::fromUtf8("\u202Egnp.exe"), 10);
    for (const auto& f : {tagged, longName, picture, broken, rtl}) d.files.push_back(f);
    // The chips come from the backend's tags of the document.
    services.tags.insert("t1", *tagged.tags);
    repo->root = d;
    runTask(cubit->navigateToRoot());

    // Previews: a real picture for one file, bytes that do not decode for another.
    struct PreviewRepo : FakeRepository {
        QCoro::Task<std::optional<PreviewImage>> loadPreviewImage(QString fileId) override {
            asked << fileId;
            if (fileId == "t3")
                co_return PreviewImage{{}, {}, test::pngOf(QSize(64, 48), QColor("#3a7bd5"))};
            if (fileId == "t4") co_return PreviewImage{{}, {}, QByteArray("not a picture")};
            co_return std::nullopt;
        }
        QStringList asked;
    };
    auto previews = std::make_shared<PreviewRepo>();
    previews->root = d;
    cubit = std::make_unique<FileManagerCubit>(previews, QString(),
                                               ListingEnvironment{services, clock, nullptr}, false);
    runTask(cubit->navigateToRoot());
    ThumbnailsCache thumbnails;
    auto* view = show(&thumbnails);
    ASSERT_TRUE(waitUntil([&] { return previews->asked.size() >= 5; }));
    ASSERT_TRUE(
        waitUntil([&] { return thumbnails.isMissing(ThumbnailsCache::key("t4", *previews)); }));
    EXPECT_TRUE(thumbnails.get("t3", *previews).has_value());
    EXPECT_FALSE(thumbnails.get("t4", *previews).has_value());
    // A row with tags is taller.
    const int tagged_row = view->source()->rowOf("t1", false);
    ASSERT_TRUE(waitUntil([&] { return view->source()->rowAt(tagged_row).file().hasAnyTag(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(view->table()->rowHeight(tagged_row), DirectoryListView::kTaggedRowHeight);
    EXPECT_EQ(view->table()->rowHeight(0), DirectoryListView::kRowHeight);
    EXPECT_EQ(
        view->source()->data(view->source()->index(tagged_row, FileManagerDataSource::sizeColumn),
                             Qt::DisplayRole),
        "1.50 MB");
    saveScreen(*window, "list-tags-thumbnails");
}

// A press on a tag chip reports that chip's tag and text (a tags field's entry), not the file;
// the name above it still opens the file.
TEST_F(ListViewTest, ATagChipPressReportsItsTagAndText) {
    FileManagerFile tagged = namedFile("t1", "Contract.pdf", 10);
    FileTag keywords = {{"customField", {{"type", "tags"}}},
                        {"multiTagItems", FileTag::array({"urgent", "audit"})},
                        {"text", "Keywords: urgent,audit"}};
    tagged.tags = std::vector<FileTag>{tag("Invoice"), keywords};
    repo->root.files = {tagged};
    services.tags.insert("t1", *tagged.tags);
    runTask(cubit->navigateToRoot());
    auto* view = show();
    const int row = view->source()->rowOf("t1", false);
    ASSERT_TRUE(waitUntil([&] { return view->source()->rowAt(row).file().hasAnyTag(); }));
    QCoreApplication::processEvents();
    QSignalSpy pressed(view->table(), &ListingTable::tagChipPressed);
    std::vector<FileManagerFile> opened;
    QObject::connect(view, &DirectoryListView::fileOpened,
                     [&](int, const FileManagerFile& f) { opened.push_back(f); });

    QStyleOptionViewItem option;
    option.rect =
        view->table()->visualRect(view->source()->index(row, FileManagerDataSource::nameColumn));
    // The chips' row, scanned from the left: three chips in their order.
    QStringList seen;
    for (int x = option.rect.left(); x < option.rect.right(); x += 2) {
        const QPoint at(x, option.rect.bottom() - 15);
        const auto chip = view->delegate()->tagChipAt(
            option, view->source()->index(row, FileManagerDataSource::nameColumn), at);
        if (chip && (seen.isEmpty() || seen.back() != chip->second)) {
            seen << chip->second;
            if (chip->second == "audit") {
                QTest::mouseClick(view->table()->viewport(), Qt::LeftButton, {}, at);
            }
        }
    }
    EXPECT_EQ(seen, (QStringList{"Invoice", "urgent", "audit"}));
    ASSERT_EQ(pressed.size(), 1);
    EXPECT_EQ(pressed[0][0].toInt(), row);
    EXPECT_EQ(pressed[0][1].toInt(), 1);
    EXPECT_EQ(pressed[0][2].toString(), "audit");
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(view->table()->selectionModel()->hasSelection());
}

// A file whose chips are wider than its name cell: the forward arrow, a sideways wheel and Shift
// with the wheel scroll its row until its last chip shows; a press on each chip reports it; the
// row keeps its place when the pointer leaves, and the hovered row offers its chips and arrows
// to screen readers by name.
TEST_F(ListViewTest, AChipRowWiderThanItsCellScrollsToEveryChip) {
    FileManagerFile tagged = namedFile("t1", "Contract.pdf", 10);
    FileTag keywords = {{"customField", {{"type", "tags"}}},
                        {"multiTagItems", FileTag::array({"urgent", "audit", "q1"})},
                        {"text", "Keywords"}};
    tagged.tags = std::vector<FileTag>{tag("Customer: Nordwind GmbH"), tag("Due date: 12.01.2025"),
                                       tag("Project: Harbour extension"), keywords};
    repo->root.files = {tagged, namedFile("f2", "Plain.txt", 20)};
    services.tags.insert("t1", *tagged.tags);
    runTask(cubit->navigateToRoot());
    window->resize(700, 400);
    auto* view = show();
    const int row = view->source()->rowOf("t1", false);
    ASSERT_TRUE(waitUntil([&] { return view->source()->rowAt(row).file().hasAnyTag(); }));
    QCoreApplication::processEvents();
    const QModelIndex name = view->source()->index(row, FileManagerDataSource::nameColumn);
    const QRect area = ListingDelegate::chipArea(view->table()->visualRect(name));
    const QStringList all = {"Customer: Nordwind GmbH",
                             "Due date: 12.01.2025",
                             "Project: Harbour extension",
                             "urgent",
                             "audit",
                             "q1"};
    QSignalSpy pressed(view->table(), &ListingTable::tagChipPressed);
    QStyleOptionViewItem option;
    option.rect = view->table()->visualRect(name);
    const auto shownChips = [&] {
        QStringList out;
        for (int x = area.left(); x <= area.right(); ++x)
            if (const auto chip =
                    view->delegate()->tagChipAt(option, name, QPoint(x, area.center().y()));
                chip && (out.isEmpty() || out.back() != chip->second))
                out << chip->second;
        return out;
    };
    const QStringList first = shownChips();
    ASSERT_FALSE(first.isEmpty());
    ASSERT_NE(first.back(), all.back()) << "the row is wider than the cell";
    saveScreen(*window, "list_chip_row_start");
    const QPoint forward(area.right() - chip_row::kArrowWidth / 2, area.center().y());

    // Every chip is reached with the forward arrow and pressed.
    QStringList reached;
    for (int step = 0; step < 40 && reached.size() < all.size(); ++step) {
        for (const QString& text : shownChips())
            if (!reached.contains(text)) reached << text;
        if (reached.size() < all.size())
            QTest::mouseClick(view->table()->viewport(), Qt::LeftButton, {}, forward);
    }
    EXPECT_EQ(reached, all);
    EXPECT_EQ(shownChips().back(), all.back());
    saveScreen(*window, "list_chip_row_end");
    EXPECT_TRUE(pressed.isEmpty()) << "the arrow pressed no chip";
    EXPECT_FALSE(view->table()->selectionModel()->hasSelection()) << "nor selected the row";
    // The last chip, pressed where it is drawn.
    for (int x = area.right(); x > area.left(); --x)
        if (const auto chip =
                view->delegate()->tagChipAt(option, name, QPoint(x, area.center().y()));
            chip && chip->second == all.back()) {
            QTest::mouseClick(view->table()->viewport(), Qt::LeftButton, {},
                              QPoint(x - 2, area.center().y()));
            break;
        }
    ASSERT_EQ(pressed.size(), 1);
    EXPECT_EQ(pressed[0][1].toInt(), 3);
    EXPECT_EQ(pressed[0][2].toString(), "q1");

    // The pointer over the row: its chips and arrows are buttons by name where they are drawn;
    // the back arrow's button scrolls back, a chip's presses it.
    view->chipScroller()->hover(area.center());
    QCoreApplication::processEvents();
    QStringList names;
    QAbstractButton* back = nullptr;
    QAbstractButton* q1 = nullptr;
    for (QAbstractButton* b : view->chipScroller()->buttons()) {
        names << b->accessibleName();
        EXPECT_TRUE(waitUntil([&] {
            return area.contains(
                QRect(b->mapTo(view->table()->viewport(), QPoint(0, 0)), b->size()));
        })) << b->accessibleName().toStdString();
        if (b->accessibleName() == corvanta::tr("file_manager_screens.tags_back")) back = b;
        if (b->accessibleName() == "q1") q1 = b;
    }
    ASSERT_TRUE(back && q1) << names.join(", ").toStdString();
    q1->click();
    ASSERT_TRUE(waitUntil([&] { return pressed.size() == 2; }));
    EXPECT_EQ(pressed[1][2].toString(), "q1");

    // Wheels: a plain turn leaves the row, sideways or with Shift it scrolls back to the start.
    const auto wheel = [&](QPoint delta, Qt::KeyboardModifiers mods) {
        QWheelEvent event(area.center(), view->table()->viewport()->mapToGlobal(area.center()), {},
                          delta, Qt::NoButton, mods, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view->table()->viewport(), &event);
    };
    const QStringList atEnd = shownChips();
    wheel(QPoint(0, 120), Qt::NoModifier);
    EXPECT_EQ(shownChips(), atEnd);
    for (int i = 0; i < 20; ++i) wheel(QPoint(120, 0), Qt::NoModifier);
    EXPECT_EQ(shownChips(), first);
    for (int i = 0; i < 20; ++i) wheel(QPoint(0, -120), Qt::ShiftModifier);
    EXPECT_EQ(shownChips().back(), all.back());
    // Left alone, the row stays where it was scrolled to.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(view->table()->viewport(), &leave);
    EXPECT_EQ(shownChips().back(), all.back());
}

// The name column fills the list's free width whenever the list's own area changes, also when only
// the scroll bar comes or goes: the same window shows the same chips after a restart, and after
// the list was narrower for a while (the transfers panel open beside it).
TEST_F(ListViewTest, TheSameWidthShowsTheSameChips) {
    FileManagerFile tagged = namedFile("t1", "Contract.pdf", 10);
    tagged.tags = std::vector<FileTag>{tag("Customer: Nordwind GmbH"), tag("Due date: 12.01.2025"),
                                       tag("q1")};
    repo->root.files.push_back(tagged);
    services.tags.insert("t1", *tagged.tags);
    runTask(cubit->navigateToRoot());
    window->resize(1000, 400);
    const auto look = [&](DirectoryListView* view) {
        const int row = view->source()->rowOf("t1", false);
        EXPECT_TRUE(waitUntil([&] { return view->source()->rowAt(row).file().hasAnyTag(); }));
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        auto* header = view->table()->horizontalHeader();
        int filled = 0;
        for (int c = 0; c < FileManagerDataSource::kColumnCount; ++c)
            if (!view->table()->isColumnHidden(c)) filled += header->sectionSize(c);
        const QRect cell = view->table()->visualRect(
            view->source()->index(row, FileManagerDataSource::nameColumn));
        std::vector<chip_row::Chip> chips;
        for (const auto& c : view->delegate()->chipsOf(view->source()->rowAt(row)))
            chips.push_back(c.chip);
        int shown = 0;
        for (const auto& part : chip_row::shown(ListingDelegate::chipArea(cell), chips, 0))
            shown += part.kind == chip_row::Hit::Kind::chip ? 1 : 0;
        return std::tuple(header->sectionSize(FileManagerDataSource::nameColumn),
                          view->table()->viewport()->width() - filled, shown);
    };
    auto* view = show();
    const auto start = look(view);
    EXPECT_EQ(std::get<1>(start), 0) << "the columns fill the list";

    // Fewer rows: the scroll bar goes and the name takes its room.
    repo->root.files = {repo->root.files[0], repo->root.files[1], repo->root.files[2], tagged};
    runTask(cubit->reload());
    const auto fewer = look(view);
    EXPECT_EQ(std::get<1>(fewer), 0) << "the name column fills the room the scroll bar left";

    // Narrower for a while, then as wide as before.
    window->resize(760, 400);
    view->resize(window->size());
    look(view);
    window->resize(1000, 400);
    view->resize(window->size());
    EXPECT_EQ(look(view), fewer);

    // A restart at the same width.
    delete view;
    ResizeColumnCubit fresh;
    auto* again = new DirectoryListView(*cubit, *settings, fresh, nullptr, false, window.get());
    showFilling(*window, again)->show();
    EXPECT_EQ(look(again), fewer);
}
