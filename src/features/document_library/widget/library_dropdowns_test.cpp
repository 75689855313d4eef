/*
 * Drives the dropdown widgets against a registry filled by the fixture, with rights and choices
 * answered by coroutines that wait a moment, so that loading states and late answers really occur.
 * The tests set the fixture's fields to steer the next answers, wait until loading ends, and
 * compare the items, the selection and what onChanged received. The compact picker's delayed
 * report runs on the fixture's clock, which the test advances by hand, while the other waits take
 * real time.
 */
#include "features/document_library/widget/library_dropdowns.h"

#include <gtest/gtest.h>

#include <qcoro/qcorotimer.h>
#include <QLineEdit>
#include <QListView>

#include "features/document_library/cubit/registry_test_doubles.h"
#include "features/file_manager/widget/search/search_dropdowns.h"

using namespace corvanta;
using namespace corvanta::test;

namespace {

using Type = DocumentLibraryDropdownType;

// Two connections the user may administer, each with libraries; one library stands for its
// whole connection.
class LibraryDropdownsTest : public RegistryTest {
protected:
    // Libraries a1 and a2 belong to connection A and b1 to B, so narrowing to B must leave just
    // b1.
    void SetUp() override {
        RegistryTest::SetUp();
        start();
        for (const auto& t : {alpha, beta}) cubit->addNewConnection(t);
        cubit->addNewLibrary(
            library(QStringLiteral("a1"), QStringLiteral("A"), QStringLiteral("S1")));
        cubit->addNewLibrary(
            library(QStringLiteral("a2"), QStringLiteral("A"), QStringLiteral("S2")));
        cubit->addNewLibrary(
            library(QStringLiteral("b1"), QStringLiteral("B"), QStringLiteral("S3")));
        DocumentLibraryInfo all = library(QStringLiteral("A_ALL_"), QStringLiteral("A"));
        // This flag is what keeps the library out of the lists. Its id is also in owned, so its
        // absence there cannot come from missing ownership.
        all.lib.isGlobalLibrary = true;
        cubit->addNewLibrary(all);
    }
    LibraryPickerServices services() {
        LibraryPickerServices s;
        s.registry = cubit.get();
        s.clock = &clock;
        // The answer and the failure flag are copied before the wait. A test can therefore change
        // admins for the next call without altering one under way. The copies also matter when the
        // dropdown is destroyed meanwhile: this closure goes with it, so nothing may be read
        // through its capture after the wait.
        s.adminTenants = [this]() -> QCoro::Task<std::vector<TenantInfo>> {
            ++adminCalls;
            const int call = adminCalls;
            const auto answer = admins;
            const bool fail = failAdmins;
            // Only the first call takes the adjustable delay; later ones take 1 ms. With 60 ms
            // set, the second call overtakes the first.
            co_await QCoro::sleepFor(std::chrono::milliseconds(call == 1 ? firstAdminDelayMs : 1));
            if (fail) throw std::runtime_error("rights unavailable");
            co_return answer;
        };
        s.ownedLibraryIds = [this] { return owned; };
        s.selectionItems =
            [this](QString tenantId) -> QCoro::Task<std::vector<LibrarySelectionItem>> {
            // Recorded before the wait and in call order, so a test can check which connections
            // were asked, and that none was.
            asked.push_back(tenantId);
            // A connection without an entry gets an empty list, as the map creates one on access.
            auto answer = choices[tenantId];
            const bool fail = failingChoices.count(tenantId) > 0;
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
            if (fail) throw std::runtime_error("choices unavailable");
            co_return answer;
        };
        return s;
    }
    void saveScreen(QWidget& widget, const char* name) {
        // Lets pending layout and paint events run before the widget is grabbed.
        QCoreApplication::processEvents();
        EXPECT_TRUE(widget.grab().save(screensDir(QStringLiteral("document_library")) +
                                       QLatin1Char('/') + QLatin1String(name) + ".png"));
    }
    // Gives each item a short key for comparing. The prefix keeps a connection apart from a
    // library with the same id: connection A becomes "tenant:A", library a1 stays "a1".
    static std::vector<QString> itemKeys(const std::vector<TenantLibraryInfo>& items) {
        std::vector<QString> out;
        for (const auto& i : items)
            out.push_back(i.isTenantItem ? QStringLiteral("tenant:") + i.tenantId
                                         : i.docLibId.value_or(QString()));
        return out;
    }
    const TenantInfo alpha = tenant(QStringLiteral("A"), QStringLiteral("SP"), true);
    const TenantInfo beta = tenant(QStringLiteral("B"), QStringLiteral("dorvik"), false);
    // Must be declared after alpha and beta, since members are initialized in the order of
    // declaration and this list copies both.
    std::vector<TenantInfo> admins{alpha, beta};
    QStringList owned{QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("b1"),
                      QStringLiteral("A_ALL_")};
    bool failAdmins = false;
    int adminCalls = 0;
    int firstAdminDelayMs = 1;
    std::map<QString, std::vector<LibrarySelectionItem>> choices;
    std::vector<QString> asked;
    std::set<QString> failingChoices;
};

}  // namespace

// What each type offers and what it selects and reports by itself, with and without a
// preselection; a library standing for a whole connection is never offered.
TEST_F(LibraryDropdownsTest, EachTypeOffersItsItemsAndSelectsAsExpected) {
    // One row gives the options a caller passes and the final state expected. reported lists each
    // onChanged call in order, so an unwanted second report fails the case too.
    struct Case {
        const char* name;
        Type type;
        std::optional<QString> selectedLibraryId;
        std::optional<QString> selectedTenantId;
        std::optional<QString> tenantId;
        std::vector<QString> items;
        std::optional<QString> selection;  // item key
        std::vector<QString> reported;
    };
    // With both kinds offered and nothing given, the first check lists A and B, then the owner
    // step adds a1, a2 and b1 and reports the first item, A. The second check rebuilds the same
    // list without reporting, so one report is expected. Cases with a given connection or library
    // expect none, because the caller already knows that choice.
    const std::vector<Case> cases = {
        {"global, nothing given",
         Type::globalOnly,
         {},
         {},
         {},
         {"tenant:A", "tenant:B"},
         "tenant:A",
         {"tenant:A"}},
        {"global, connection given",
         Type::globalOnly,
         {},
         QStringLiteral("B"),
         {},
         {"tenant:A", "tenant:B"},
         "tenant:B",
         {}},
        {"both, nothing given",
         Type::globalAndDocumentLibraryOnly,
         {},
         {},
         {},
         {"tenant:A", "tenant:B", "a1", "a2", "b1"},
         "tenant:A",
         {"tenant:A"}},
        {"libraries, nothing given",
         Type::documentLibraryOnly,
         {},
         {},
         {},
         {"a1", "a2", "b1"},
         "a1",
         {"a1"}},
        {"libraries of one connection",
         Type::documentLibraryOnly,
         {},
         {},
         QStringLiteral("B"),
         {"b1"},
         "b1",
         {"b1"}},
        {"both, one connection's libraries",
         Type::globalAndDocumentLibraryOnly,
         QStringLiteral("b1"),
         {},
         QStringLiteral("B"),
         {"tenant:A", "tenant:B", "b1"},
         "b1",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QString> reported;
        DocumentLibraryDropdown::Options options;
        options.type = c.type;
        options.selectedLibraryId = c.selectedLibraryId;
        options.selectedTenantId = c.selectedTenantId;
        options.tenantId = c.tenantId;
        options.onChanged = [&](TenantLibraryInfo i) { reported.push_back(itemKeys({i}).front()); };
        // Declared after reported, so the widget is destroyed first and its callback does not
        // outlive the vector it writes to.
        DocumentLibraryDropdown dropdown(services(), options);
        ASSERT_TRUE(waitUntil([&] { return !dropdown.loading(); }));
        QTest::qWait(10);  // the owner step's second administrator check
        EXPECT_FALSE(dropdown.loading());
        // Checked after the extra wait, so the list must also survive the rebuild by the second
        // check.
        EXPECT_EQ(itemKeys(dropdown.items()), c.items);
        EXPECT_EQ(dropdown.selection() ? std::optional(itemKeys({*dropdown.selection()}).front())
                                       : std::nullopt,
                  c.selection);
        EXPECT_EQ(reported, c.reported);
    }
}

// A preselected library the user does not own stays shown though the list lacks it; switching
// the type rebuilds the list (each owned library once) and selects and reports its first item.
TEST_F(LibraryDropdownsTest, AnUnownedPreselectionStaysShownAndATypeSwitchRebuilds) {
    // Only a1 is owned while b1 is preselected, so the selection has no row in the final list.
    owned = {QStringLiteral("a1")};
    std::vector<TenantLibraryInfo> reported;
    DocumentLibraryDropdown::Options options;
    options.selectedLibraryId = QStringLiteral("b1");
    options.onChanged = [&](TenantLibraryInfo i) { reported.push_back(i); };
    QWidget window;
    window.resize(420, 500);
    // The window owns the dropdown as its Qt parent and deletes it, hence no delete here.
    auto& dropdown = *new DocumentLibraryDropdown(services(), options, &window);
    dropdown.setGeometry(10, 10, 400, 60);
    window.show();
    // Checked before any waiting: the title must be there as soon as the constructor returns. The
    // same check after loading shows that the rebuilt list, which holds just a1, did not replace
    // it.
    EXPECT_TRUE(dropdown.dropdown()->field()->valueText().contains(QStringLiteral("Lib b1")));
    ASSERT_TRUE(waitUntil([&] { return !dropdown.loading(); }));
    EXPECT_EQ(itemKeys(dropdown.items()), (std::vector<QString>{"a1"}));
    EXPECT_TRUE(dropdown.dropdown()->field()->valueText().contains(QStringLiteral("Lib b1")));
    // The preselection stops the owner step from choosing a1 by itself, although a1 is the first
    // item.
    EXPECT_TRUE(reported.empty());

    // The preselected b1 is still in the options, yet a type change takes the first item of the
    // new list and reports it.
    dropdown.setType(Type::globalOnly);
    ASSERT_TRUE(waitUntil([&] { return !reported.empty() && !dropdown.loading(); }));
    EXPECT_EQ(itemKeys(dropdown.items()), (std::vector<QString>{"tenant:A", "tenant:B"}));
    EXPECT_EQ(itemKeys({reported.back()}).front(), QStringLiteral("tenant:A"));
    dropdown.setType(Type::documentLibraryOnly);
    ASSERT_TRUE(waitUntil([&] { return !dropdown.loading(); }));
    QTest::qWait(10);
    // The owner step has run again for this type, so a list that was not emptied first would show
    // a1 twice.
    EXPECT_EQ(itemKeys(dropdown.items()), (std::vector<QString>{"a1"}));
    EXPECT_EQ(itemKeys({reported.back()}).front(), QStringLiteral("a1"));
    EXPECT_FALSE(dropdown.dropdown()->field()->accessibleName().isEmpty());

    // Connections and libraries as the open list draws them.
    owned = {QStringLiteral("a1"), QStringLiteral("b1")};
    dropdown.setType(Type::globalAndDocumentLibraryOnly);
    ASSERT_TRUE(waitUntil([&] { return !dropdown.loading(); }));
    QTest::qWait(10);
    // Opened only after loading has ended, as the dropdown is disabled until then. The four rows
    // are the connections A and B followed by the libraries a1 and b1.
    SearchDropdownMenu* menu = dropdown.dropdown()->openMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->list()->model()->rowCount(), 4);
    saveScreen(*menu, "library_dropdown_menu");
}

// Only the newest administrator check counts; a failed one keeps what was listed, ends the
// loading state and reports nothing.
TEST_F(LibraryDropdownsTest, LateAndFailedAdministratorChecksChangeNothing) {
    firstAdminDelayMs = 60;
    std::vector<TenantLibraryInfo> reported;
    DocumentLibraryDropdown::Options options;
    options.type = Type::globalAndDocumentLibraryOnly;
    options.onChanged = [&](TenantLibraryInfo i) { reported.push_back(i); };
    auto dropdown = std::make_unique<DocumentLibraryDropdown>(services(), options);
    // The owner step's check answers first with one connection; the slow first one with both.
    admins = {beta};
    // Starts the second check while the first still waits. The second answers after about 1 ms
    // with B alone; the first follows at 60 ms with A and B, but its generation is old.
    dropdown->setType(Type::globalOnly);
    ASSERT_TRUE(waitUntil([&] { return adminCalls >= 2 && !dropdown->loading(); }));
    // Longer than the 60 ms of the first check, so its late answer has come in and been ignored
    // before the items are compared.
    QTest::qWait(100);
    EXPECT_EQ(itemKeys(dropdown->items()), (std::vector<QString>{"tenant:B"}));

    // From here the checks throw. The report expected below comes from the owner step and the
    // refill, which still run after a failed check and choose the first item of the rebuilt list.
    failAdmins = true;
    const auto before = reported.size();
    dropdown->setType(Type::globalAndDocumentLibraryOnly);
    ASSERT_TRUE(waitUntil([&] { return !dropdown->loading(); }));
    QTest::qWait(10);
    EXPECT_FALSE(dropdown->loading());
    // The connection known from the last good check stays listed, before the owned libraries.
    EXPECT_EQ(itemKeys(dropdown->items()), (std::vector<QString>{"tenant:B", "a1", "a2", "b1"}));
    ASSERT_GT(reported.size(), before);
    EXPECT_EQ(itemKeys({reported.back()}).front(), QStringLiteral("tenant:B"));
    // A check answering after the control is gone touches nothing.
    failAdmins = false;
    firstAdminDelayMs = 1;
    // Leaves a check waiting when the dropdown is destroyed on the next line. The wait after it
    // gives that check time to resume, find the alive flag false and stop.
    dropdown->setType(Type::globalOnly);
    dropdown.reset();
    QTest::qWait(20);
}

// Given items are taken as they are: nothing loads and nothing is reported by itself. Loaded
// items of further known connections are appended, and an initial value that matches nothing is
// reported as none.
TEST_F(LibraryDropdownsTest, LibrarySelectionTakesGivenItemsOrLoadsAndReportsTheInitialValue) {
    const LibrarySelectionItem invoices{QStringLiteral("A"), QStringLiteral("s1"), QString(),
                                        QStringLiteral("Invoices"), QStringLiteral("Finance")};
    const LibrarySelectionItem bids{QStringLiteral("B"), QStringLiteral("s9"), QString(),
                                    QStringLiteral("Bids"), std::nullopt};
    std::vector<std::optional<LibrarySelectionItem>> reported;
    LibrarySelectionDropdown::Options given;
    given.name = QStringLiteral("cf_7");
    given.items = std::vector<LibrarySelectionItem>{invoices};
    given.initialValue = QStringLiteral("s1");
    given.onChanged = [&](std::optional<LibrarySelectionItem> i) { reported.push_back(i); };
    LibrarySelectionDropdown withItems(services(), given);
    // Gives a load started by mistake time to show up in asked or reported before both are checked
    // to be empty.
    QTest::qWait(10);
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(withItems.dropdown()->field()->valueText(), QStringLiteral("Invoices"));

    choices[QStringLiteral("A")] = {invoices};
    choices[QStringLiteral("B")] = {bids};
    LibrarySelectionDropdown::Options loaded;
    loaded.name = QStringLiteral("cf_8");
    loaded.tenantId = QStringLiteral("A");
    // The registry has no connection with the first of these ids, so it must be skipped: asked is
    // expected to hold A and B only, and the items of A come before those of B.
    loaded.additionalTenantIds = {QStringLiteral("unknown"), QStringLiteral("B")};
    loaded.initialValue = QStringLiteral("nothing");
    loaded.decoration.hint = QStringLiteral("Pick one");
    loaded.onChanged = [&](std::optional<LibrarySelectionItem> i) { reported.push_back(i); };
    LibrarySelectionDropdown field(services(), loaded);
    // The load starts in the constructor, so the field is loading and disabled before any event is
    // processed.
    EXPECT_TRUE(field.loading());
    EXPECT_FALSE(field.dropdown()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !field.loading(); }));
    EXPECT_EQ(asked, (std::vector<QString>{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(field.items(), (std::vector<LibrarySelectionItem>{invoices, bids}));
    // The initial value matches neither s1 nor s9. One report with an empty optional is expected,
    // and the field shows the hint instead of a title.
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_FALSE(reported[0].has_value());
    EXPECT_EQ(field.dropdown()->field()->valueText(), QStringLiteral("Pick one"));
    // Index 1 is the item appended from connection B, so its id s9 becomes the value and the whole
    // item is reported.
    field.pick(1);
    EXPECT_EQ(field.value(), QStringLiteral("s9"));
    EXPECT_EQ(reported.back(), bids);
}

// The multiple choice reports every load and every change, and keeps its choice across loads.
TEST_F(LibraryDropdownsTest, TheMultipleChoiceKeepsItsChoiceAcrossLoads) {
    const LibrarySelectionItem one{QStringLiteral("A"), QStringLiteral("1"), QString(),
                                   QStringLiteral("One"), std::nullopt};
    const LibrarySelectionItem two{QStringLiteral("A"), QStringLiteral("2"), QString(),
                                   QStringLiteral("Two"), std::nullopt};
    // Both connections offer Two but only A offers One, so switching to B leaves one chosen item
    // without a row.
    choices[QStringLiteral("A")] = {one, two};
    choices[QStringLiteral("B")] = {two};
    int loads = 0;
    std::vector<std::vector<LibrarySelectionItem>> changes;
    LibrarySelectionMultiDropdown::Options options;
    options.tenantId = QStringLiteral("A");
    options.decoration.hint = QStringLiteral("Libraries");
    options.onItemsLoaded = [&](std::vector<LibrarySelectionItem>) { ++loads; };
    options.onChanged = [&](std::vector<LibrarySelectionItem> c) { changes.push_back(c); };
    LibrarySelectionMultiDropdown multi(services(), options);
    ASSERT_TRUE(waitUntil([&] { return loads == 1; }));
    // Nothing chosen: the hint in the field, nothing to clear.
    EXPECT_EQ(multi.dropdown()->field()->valueText(), QString());
    // Here the hint is a property of the field and the value text stays empty, unlike the single
    // choice, which writes its hint as the text.
    EXPECT_EQ(multi.dropdown()->field()->hint(), QStringLiteral("Libraries"));
    EXPECT_TRUE(multi.dropdown()->clearButton()->isHidden());
    multi.choose({0, 1});
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(multi.dropdown()->field()->valueText(), QStringLiteral("One, Two"));
    EXPECT_FALSE(multi.dropdown()->clearButton()->isHidden());
    EXPECT_TRUE(multi.dropdown()->chipRemoveButtons().isEmpty()) << "the titles are in the field";
    // One and Two stay chosen although B lists just Two. The dropdown marks index 0, which is
    // Two's place in the new list and not its former index 1.
    multi.setTenantId(QStringLiteral("B"));
    ASSERT_TRUE(waitUntil([&] { return loads == 2; }));
    EXPECT_EQ(multi.selected(), (std::vector<LibrarySelectionItem>{one, two}));
    EXPECT_EQ(multi.dropdown()->selected(), (std::vector<int>{0}));
}

// The compact picker chooses the first offered library and reports it a second later unless
// the caller holds it; an offered choice of the caller is kept; no ids, no choice.
TEST_F(LibraryDropdownsTest, SimpleSelectChoosesReportsAfterASecondAndKeepsAnOfferedChoice) {
    struct Case {
        const char* name;
        QStringList ids;
        std::optional<QString> held;
        std::optional<QString> shown;
        std::vector<QString> reported;
    };
    // The ids name b1 first, yet a2 is expected when nothing usable is held, so the first choice
    // does not follow the order of the ids. Holding zz, which is not offered, counts like holding
    // nothing: a2 is shown and reported. Without ids nothing is chosen and no report is due.
    const std::vector<Case> cases = {
        {"nothing held", {"b1", "a2"}, {}, "a2", {"a2"}},
        {"held and offered", {"b1", "a2"}, "b1", "b1", {}},
        {"held the first", {"b1", "a2"}, "a2", "a2", {}},
        {"held but not offered", {"b1", "a2"}, "zz", "a2", {"a2"}},
        {"no ids", {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QString> reported;
        SimpleLibrarySelect::Options options;
        options.libraryIds = c.ids;
        options.selectedLibraryId = c.held;
        options.onChanged = [&](DocumentLibraryInfo l) { reported.push_back(l.lib.id); };
        SimpleLibrarySelect select(services(), options);
        EXPECT_EQ(select.selection() ? std::optional(select.selection()->lib.id) : std::nullopt,
                  c.shown);
        // One millisecond short of the second nothing may be reported yet; the next step reaches
        // exactly 1000 ms and lets the report through.
        clock.advance(std::chrono::milliseconds(999));
        EXPECT_TRUE(reported.empty());
        clock.advance(std::chrono::milliseconds(1));
        EXPECT_EQ(reported, c.reported);
    }
}

// A load that fails ends the loading state and reports nothing, so the stored value of the
// field is not cleared; a later connection loads afresh.
TEST_F(LibraryDropdownsTest, AFailedLoadOfChoicesReportsNothingAndEndsLoading) {
    const LibrarySelectionItem invoices{QStringLiteral("B"), QStringLiteral("s1"), QString(),
                                        QStringLiteral("Invoices"), std::nullopt};
    // Only A fails, and the initial value s1 exists in B, so the second load can find it.
    choices[QStringLiteral("B")] = {invoices};
    failingChoices.insert(QStringLiteral("A"));
    std::vector<std::optional<LibrarySelectionItem>> reported;
    LibrarySelectionDropdown::Options options;
    options.name = QStringLiteral("cf_1");
    options.tenantId = QStringLiteral("A");
    options.initialValue = QStringLiteral("s1");
    options.onChanged = [&](std::optional<LibrarySelectionItem> i) { reported.push_back(i); };
    LibrarySelectionDropdown field(services(), options);
    ASSERT_TRUE(waitUntil([&] { return !field.loading(); }));
    // A report of none here would tell the caller that its value had gone, while the value is
    // merely unconfirmed. The field keeps s1 and can be used again.
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(field.value(), QStringLiteral("s1"));
    EXPECT_TRUE(field.dropdown()->isEnabled());

    // The switch starts a new load, and its success reports the item behind the initial value that
    // the failed load could not deliver.
    field.setTenantId(QStringLiteral("B"));
    ASSERT_TRUE(waitUntil([&] { return !field.loading() && !reported.empty(); }));
    EXPECT_EQ(reported.back(), invoices);
    EXPECT_EQ(field.dropdown()->field()->valueText(), QStringLiteral("Invoices"));
}
