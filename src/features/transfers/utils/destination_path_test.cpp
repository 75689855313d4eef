/*
 * Checks how a transfer's place is opened in a tab and how a chain of folder names is resolved,
 * against a repository that records its calls and a clock that the tests advance. The fixture
 * fills the repository with four folders and hands its own libraries, tabs and listings to the
 * code under test, so the tests read the outcome from those objects, from the recorded calls and
 * from what the callbacks noted. A test that opens a folder starts the task first, then advances
 * the clock by the switch delay, and only then runs the task to its end.
 */
#include "features/transfers/utils/destination_path.h"

#include "features/file_manager/cubit/file_manager_cubit.h"
#include "features/file_manager/cubit/tabs_manager_cubit.h"
#include "features/file_manager/utils/path_crumbs_test_fixture.h"
#include "features/transfers/cubit/upload/file_upload.h"
#include "support/fake_clock.h"
#include "support/test_support.h"

namespace corvanta::test {
namespace {

// Folders by id with their paths; name look-ups find only the folders it holds.
class DestinationRepository : public CrumbRepository {
public:
    using CrumbRepository::CrumbRepository;
    // Keyed by folder id. The name look-up below walks it in id order, so of two folders with the
    // same name and parent the smaller id would win.
    std::map<QString, FileManagerDirectory> known;

    // An unknown id is still recorded as a call and answers none instead of failing.
    QCoro::Task<std::optional<FileManagerDirectory>> getEmptyDirectory(QString id) override {
        calls.push_back({"getEmptyDirectory", id, std::nullopt, std::nullopt, std::nullopt});
        const auto it = known.find(id);
        co_return it == known.end() ? std::nullopt : std::optional(it->second);
    }
    QCoro::Task<std::optional<FileManagerDirectory>> checkIfFolderWithNameExists(
        std::optional<QString> parentId, QString name) override {
        // Parent and name are joined into the recorded id: looking up B under A records "A/B",
        // looking up A at the top records "root/A".
        calls.push_back({"lookUp", parentId.value_or("root") + "/" + name, std::nullopt,
                         std::nullopt, std::nullopt});
        // The parent has to match as well as the name, so B, which lies in A, is not found at the
        // top.
        for (const auto& [id, folder] : known)
            if (folder.name == name && folder.parentId == parentId) co_return folder;
        co_return std::nullopt;
    }
    void add(const QString& id, const QString& name, std::optional<QString> parent,
             std::optional<QString> path) {
        FileManagerDirectory d = makeFolder(id, {}, std::move(parent));
        d.name = name;
        d.path = std::move(path);
        known[id] = d;
    }
};

class Destination : public CrumbOpenerTest {
protected:
    Destination() {
        repo = std::make_shared<DestinationRepository>("lib1", "t1");
        listings.setRepository(repo);
        // P is a folder whose name reads like a file's, and N has no path, so it can only be
        // opened by its id.
        repo->add("A", "A", std::nullopt, "/A");
        repo->add("B", "B", "A", "/A/B");
        repo->add("P", "report.pdf", "A", "/A/report.pdf");
        repo->add("N", "N", std::nullopt, std::nullopt);
    }
    FakeClock fakeClock;
    std::shared_ptr<DestinationRepository> repo;
    std::vector<std::pair<QString, QString>> properties;
    // Filled by position, so the order here must follow the fields of DestinationServices. The
    // callbacks capture the fixture, so the result must not be used after the test has ended.
    DestinationServices services() {
        return {&libraries,
                &tabs,
                &listings,
                &fakeClock,
                [this] { ++shown; },
                [this](const QString& lib, const FileManagerFile& f) {
                    properties.emplace_back(lib, f.id);
                }};
    }
    TabsManagerCubit& tabsOf() { return tabs.getTabsManagerCubit("t1"); }
    // Counts over all panes, so that an extra tab in another pane is noticed too.
    int tabCount() {
        int n = 0;
        for (const auto& pane : tabsOf().state().tabViews) n += int(pane.size());
        return n;
    }
};

struct DestinationCase {
    const char* name;
    QString folder;
    std::optional<QString> filename;
    // The breadcrumb's look-up, or empty when the folder is opened directly.
    QString byPath;
};

TEST_F(Destination, OpensTheFolderOnceInATabOfItsLibraryAfterTheSwitchDelay) {
    const DestinationCase cases[] = {
        {"folder with a path", "B", std::nullopt, "A/B"},
        {"folder named like the file stays", "P", QStringLiteral("report.pdf"), "A/report.pdf"},
        {"folder without a path", "N", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture lives through the whole loop, so what the last case recorded is cleared. The
        // tabs are kept, because the checks after the loop count them.
        repo->calls.clear();
        properties.clear();
        shown = 0;
        FileManagerFile stored = makeFile("f1", c.folder);
        // A QCoro task starts running when it is called and not when it is awaited, so everything
        // before its first wait has happened once this line is done.
        auto task =
            openTabWithDestination(services(), repo->known.at(c.folder), stored, repo, c.filename);
        // The tab is chosen and the properties shown before the wait; the switch after it.
        EXPECT_EQ(properties, (std::vector<std::pair<QString, QString>>{{"lib1", "f1"}}));
        EXPECT_EQ(shown, 0);
        EXPECT_TRUE(repo->callsOf("getDirectory").empty());
        // The task waits on this clock, so the advance has to come before runTask; otherwise
        // nothing would wake the task that runTask waits for.
        fakeClock.advance(kDestinationSwitchDelay);
        EXPECT_TRUE(runTask(std::move(task)));
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(libraries.state().selectedWorkspaceId, std::optional<QString>("t1"));
        // One navigation: the folder is listed once.
        EXPECT_EQ(repo->callsOf("getDirectory").size(), 1u);
        const auto byPath = repo->callsOf("getDirectoryByPath");
        if (QString(c.byPath).isEmpty()) {
            EXPECT_TRUE(byPath.empty());
            EXPECT_EQ(repo->callsOf("getDirectory").front().id, c.folder);
        } else {
            ASSERT_FALSE(byPath.empty());
            // Only the last look-up by path is compared, which leaves room for others before it.
            EXPECT_EQ(byPath.back().id, c.byPath);
        }
        const FileManagerTab& focused = tabsOf().state().tabViews.back().back();
        ASSERT_TRUE(focused.config);
        EXPECT_EQ(focused.config->lib.id, "lib1");
        EXPECT_TRUE(listings.getCubit(focused.id));
    }
    // Every case after the first reused the tab of the library.
    EXPECT_EQ(listings.cubits().size(), 1u);
    EXPECT_EQ(tabCount(), 1);
}

TEST_F(Destination, NothingHappensWithoutAFolderOrAConnection) {
    EXPECT_FALSE(runTask(openTabWithDestination(services(), std::nullopt, std::nullopt, repo)));
    // The same library id under another connection, t9, so the refusal has to come from the
    // connection and not from the folder, which exists in this repository.
    auto stranger = std::make_shared<DestinationRepository>("lib1", "t9");
    stranger->add("A", "A", std::nullopt, "/A");
    EXPECT_FALSE(runTask(
        openTabWithDestination(services(), stranger->known.at("A"), std::nullopt, stranger)));
    // Neither call needed the clock advanced, so both refusals come before the switch delay.
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(properties.empty());
    EXPECT_TRUE(listings.cubits().empty());
}

TEST_F(Destination, ASmartPathIsOnlyLookedUpNeverCreated) {
    struct LookUp {
        QStringList names;
        std::optional<QString> found;
    };
    // The empty name in the second chain is skipped. In the third, A exists but Missing does not,
    // and the answer is none rather than A, the deepest folder found.
    const LookUp cases[] = {
        {{"A", "B"}, "B"},
        {{"A", "", "B"}, "B"},
        {{"A", "Missing", "Deeper"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names.join('/').toStdString());
        const auto folder = runTask(findDirectoryByPathComponents(repo, c.names));
        EXPECT_EQ(folder ? std::optional(folder->id) : std::nullopt, c.found);
    }
    // The calls are not cleared between the cases, so this covers all of the chains.
    EXPECT_TRUE(repo->callsOf("createDirectory").empty());
}

TEST_F(Destination, AnUploadRowOpensItsFolderOrTheFolderItsSmartPathFinds) {
    struct Case {
        const char* name;
        std::optional<QString> directory;
        std::optional<QStringList> smartPath;
        // The folder listed at the end, or none when nothing opens.
        std::optional<QString> opened;
    };
    const Case cases[] = {
        {"target folder", QStringLiteral("N"), std::nullopt, QStringLiteral("N")},
        {"smart path of existing folders", std::nullopt, QStringList{"A", "B"},
         QStringLiteral("A/B")},
        {"smart path to a missing folder", std::nullopt, QStringList{"A", "New"}, std::nullopt},
        {"neither", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        repo->calls.clear();
        auto upload = std::make_shared<FileUpload>();
        upload->id = QStringLiteral("u1");
        upload->repository = repo;
        if (c.directory) upload->directory = repo->known.at(*c.directory);
        upload->smartPathComponents = c.smartPath;
        auto task = openTransferDestination(services(), upload);
        // Advanced for the refused entries too, so that one which wrongly went on would list its
        // folder and fail the check below.
        fakeClock.advance(kDestinationSwitchDelay);
        EXPECT_EQ(runTask(std::move(task)), c.opened.has_value());
        const auto listed = repo->callsOf("getDirectory");
        const auto byPath = repo->callsOf("getDirectoryByPath");
        if (c.opened) {
            ASSERT_EQ(listed.size(), 1u);
            // The expected value is an id for a folder opened directly and a path for one opened
            // through its breadcrumb: N has no path, so its id is compared, while the smart path
            // finds B and ends in a look-up of "A/B".
            EXPECT_EQ(byPath.empty() ? listed.front().id : byPath.back().id, *c.opened);
        } else {
            EXPECT_TRUE(listed.empty());
        }
        EXPECT_TRUE(repo->callsOf("createDirectory").empty());
    }
}

}  // namespace
}  // namespace corvanta::test
