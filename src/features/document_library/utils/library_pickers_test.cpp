/*
 * Checks how choices for a library picker are loaded and how a default library is picked from a
 * short list. The loading tests run a LibrarySelectionLoader against a fake source that answers
 * each tenant after its own delay or fails, then wait until the loader is idle and compare its
 * items with the signals it sent. The source also logs what it was asked, so a test can tell a
 * skipped connection from one with no choices. The last test needs no loader: it passes a
 * hand-built registry state to the two plain choice functions.
 */
#include <gtest/gtest.h>

#include <qcoro/qcorotimer.h>
#include <QSignalSpy>

#include "features/document_library/cubit/registry_test_doubles.h"
#include "features/document_library/utils/library_pickers.h"

using namespace corvanta;
using namespace corvanta::test;

namespace {

LibrarySelectionItem choice(const QString& tenantId, const QString& id) {
    return LibrarySelectionItem{tenantId, id, {}, QStringLiteral("Title ") + id, std::nullopt};
}

// Choices per tenant, answered after a delay per tenant; listed tenants fail.
struct ChoiceSource {
    std::map<QString, std::vector<LibrarySelectionItem>> items;
    std::map<QString, int> delayMs;
    std::set<QString> failing;
    std::vector<QString> asked;
    int answered = 0;
};

// The tenant id is taken by value because the coroutine outlives the loader's call. Answer,
// failure and delay are read before the sleep, so changing the source later does not alter an
// answer already on its way. A tenant without a listed delay gets 1 ms.
QCoro::Task<std::vector<LibrarySelectionItem>> answerChoices(ChoiceSource* source,
                                                             QString tenantId) {
    source->asked.push_back(tenantId);
    const auto answer = source->items[tenantId];
    const bool fail = source->failing.count(tenantId) > 0;
    const int delay = source->delayMs.count(tenantId) ? source->delayMs[tenantId] : 1;
    co_await QCoro::sleepFor(std::chrono::milliseconds(delay));
    // Counted before the throw, so a failed answer counts as answered too.
    ++source->answered;
    if (fail) throw std::runtime_error("choices unavailable");
    co_return answer;
}

// Joins tenant and id, such as "B/b1", so a comparison also shows which connection an item came
// from and in what order.
std::vector<QString> idsOf(const std::vector<LibrarySelectionItem>& items) {
    std::vector<QString> out;
    for (const auto& i : items) out.push_back(i.tenantId + u'/' + i.id1);
    return out;
}

class LibraryPickersTest : public RegistryTest {
protected:
    void SetUp() override {
        RegistryTest::SetUp();
        start();
        cubit->addNewConnection(tenant(QStringLiteral("A"), QStringLiteral("SP"), true));
        cubit->addNewConnection(tenant(QStringLiteral("B"), QStringLiteral("dorvik"), false));
        source.items[QStringLiteral("A")] = {choice(QStringLiteral("A"), QStringLiteral("a1"))};
        source.items[QStringLiteral("B")] = {choice(QStringLiteral("B"), QStringLiteral("b1")),
                                             choice(QStringLiteral("B"), QStringLiteral("b2"))};
        // Both callbacks read the fixture's members when they are called, so a test can still
        // change delays and failures after this point.
        loader = std::make_unique<LibrarySelectionLoader>(
            [this](QString id) { return answerChoices(&source, std::move(id)); },
            [this]() -> const DocumentLibrariesState& { return cubit->state(); });
    }
    // The loader goes first because its state callback reads the cubit of the base fixture.
    void TearDown() override {
        loader.reset();
        RegistryTest::TearDown();
    }
    // Declared before the loader, so it is destroyed after it; running answers hold a plain
    // pointer to it.
    ChoiceSource source;
    std::unique_ptr<LibrarySelectionLoader> loader;
};

}  // namespace

TEST_F(LibraryPickersTest, OnlyTheNewestLoadCountsAndUnknownExtraConnectionsAreSkipped) {
    QSignalSpy loaded(loader.get(), &LibrarySelectionLoader::loaded);
    source.delayMs[QStringLiteral("A")] = 80;
    loader->load(QStringLiteral("A"));
    loader->load(QStringLiteral("B"), {QStringLiteral("gone"), QStringLiteral("A")});
    EXPECT_TRUE(loader->loading());
    ASSERT_TRUE(waitUntil([&] { return !loader->loading(); }));
    // The main connection's choices come first, then those of the extra connection "A"; "gone"
    // adds nothing.
    EXPECT_EQ(idsOf(loader->items()), (std::vector<QString>{"B/b1", "B/b2", "A/a1"}));
    // The first, slower load answers after the newer one and changes nothing.
    ASSERT_TRUE(waitUntil([&] { return source.answered == 3; }));
    // Gives work queued by the third answer a chance to run before the signals are counted. The
    // three answers are "A" for the first load, then "B" and "A" for the second.
    QCoreApplication::processEvents();
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(idsOf(loader->items()), (std::vector<QString>{"B/b1", "B/b2", "A/a1"}));
    // Asking for "gone" would yield an empty list and leave the items unchanged, so only the log
    // can show it was skipped.
    EXPECT_EQ(std::count(source.asked.begin(), source.asked.end(), QStringLiteral("gone")), 0);
}

TEST_F(LibraryPickersTest, AFailedLoadKeepsTheItemsAndEndsLoadingWithoutReportingNone) {
    // This load supplies the items that must survive. The spies are created after it, so its own
    // signal is not counted.
    loader->load(QStringLiteral("B"));
    ASSERT_TRUE(waitUntil([&] { return !loader->loading(); }));
    QSignalSpy loaded(loader.get(), &LibrarySelectionLoader::loaded);
    QSignalSpy failed(loader.get(), &LibrarySelectionLoader::failed);
    source.failing.insert(QStringLiteral("B"));
    loader->load(QStringLiteral("B"));
    ASSERT_TRUE(waitUntil([&] { return !loader->loading(); }));
    EXPECT_EQ(failed.count(), 1);
    EXPECT_EQ(loaded.count(), 0);
    EXPECT_EQ(idsOf(loader->items()), (std::vector<QString>{"B/b1", "B/b2"}));
    EXPECT_EQ(selectionItemOf(loader->items(), QStringLiteral("b2"))->id1, QStringLiteral("b2"));
    EXPECT_FALSE(selectionItemOf(loader->items(), QStringLiteral("zz")));
    EXPECT_FALSE(selectionItemOf(loader->items(), std::nullopt));
}

TEST_F(LibraryPickersTest, SimpleSelectKeepsTheOfferedLibraryBeforeTheFirst) {
    auto named = [](TenantInfo t, const char* custom) {
        if (custom) t.customName = QString::fromLatin1(custom);
        return t;
    };
    DocumentLibrariesState state = cubit->state();
    state.connections =
        std::vector<TenantInfo>{named(tenant(QStringLiteral("A"), QStringLiteral("SP")), "Zeta"),
                                named(tenant(QStringLiteral("B"), QStringLiteral("SP")), nullptr)};
    state.myLibraries = {library(QStringLiteral("L1"), QStringLiteral("A"), QStringLiteral("S1")),
                         library(QStringLiteral("L2"), QStringLiteral("B"), QStringLiteral("S2")),
                         library(QStringLiteral("L3"), QStringLiteral("B"), QStringLiteral("S1")),
                         library(QStringLiteral("L4"), QStringLiteral("B"), QStringLiteral("S3"))};
    // L4 is in the state but not among the offered ids, so it must not appear.
    const auto items = simpleLibraryChoices(
        state, {QStringLiteral("L1"), QStringLiteral("L2"), QStringLiteral("L3")});
    // "Name of B Site S1" < "Name of B Site S2" < "Zeta Site S1".
    EXPECT_EQ(libraryIds(items), (std::vector<QString>{"L3@B", "L2@B", "L1@A"}));

    struct Row {
        const char* name;
        std::optional<QString> current;
        std::optional<QString> offered;
        std::optional<QString> chosen;
    };
    // The order of preference is the current library if still offered, then the caller's, then the
    // first item, L3. With current L4 and caller L2, L4 is not offered and L2 wins.
    const Row rows[] = {
        {"nothing held", std::nullopt, std::nullopt, QStringLiteral("L3")},
        {"caller holds the second", std::nullopt, QStringLiteral("L2"), QStringLiteral("L2")},
        {"caller holds one not offered", std::nullopt, QStringLiteral("L4"), QStringLiteral("L3")},
        {"current still offered", QStringLiteral("L1"), QStringLiteral("L2"), QStringLiteral("L1")},
        {"current gone", QStringLiteral("L4"), QStringLiteral("L2"), QStringLiteral("L2")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::optional<DocumentLibraryInfo> current;
        // The current library is built under "B" even for L1, which is listed under "A", so that
        // row passes only if libraries are matched by id alone.
        if (row.current) current = library(*row.current, QStringLiteral("B"));
        const auto chosen = simpleLibrarySelection(items, current, row.offered);
        ASSERT_EQ(chosen.has_value(), row.chosen.has_value());
        if (chosen) {
            EXPECT_EQ(chosen->lib.id, *row.chosen);
        }
    }
    EXPECT_FALSE(simpleLibrarySelection({}, std::nullopt, QStringLiteral("L2")));
}
