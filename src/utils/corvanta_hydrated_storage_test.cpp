#include "utils/corvanta_hydrated_storage.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <functional>

#include "support/fake_clock.h"
#include "support/test_support.h"
#include "utils/json_text_writer.h"

using namespace corvanta;
using corvanta::test::FakeClock;
using corvanta::test::readFile;
using corvanta::test::writeFile;

namespace {

class StoreTest : public testing::Test {
protected:
    QTemporaryDir dir;
    QTemporaryDir legacyDir;
    void SetUp() override { CorvantaHydratedStorage::forgetSingleStore(); }
    void TearDown() override { CorvantaHydratedStorage::forgetSingleStore(); }

    std::shared_ptr<CorvantaHydratedStorage> open(Clock* clock = nullptr) {
        CorvantaHydratedStorage::forgetSingleStore();
        return CorvantaHydratedStorage::build(dir.path(), {legacyDir.path()}, clock);
    }
    QString legacyFile(const QTemporaryDir& d) {
        return d.filePath(CorvantaHydratedStorage::kLegacyFileName);
    }
};

class FakeSync : public IWorkspaceSync {
public:
    bool registryReady = true;
    bool authenticated = true;
    bool reportChange = true;
    std::vector<QDateTime> checks;
    int uploads = 0;
    FakeClock* clock = nullptr;

    bool connectionRegistryReady() const override { return registryReady; }
    bool allTenantsAuthenticated() const override { return authenticated; }
    QCoro::Task<bool> checkForWorkspaceChanged() override {
        checks.push_back(clock->now());
        co_return reportChange;
    }
    QCoro::Task<void> saveWorkspace() override {
        ++uploads;
        co_return;
    }
};

}  // namespace

TEST_F(StoreTest, WritesReadsDeletesAndSurvivesReopening) {
    auto store = open();
    ASSERT_TRUE(store->isOpen());
    EXPECT_EQ(CorvantaHydratedStorage::build(dir.path()), store) << "one store per process";
    EXPECT_FALSE(store->read("ThemeCubit"));
    store->write("ThemeCubit", json{{"currentMode", "dark"}});
    store->write("TabsManagerCubittenant-1", json{{"tabs", json::array({"ä", 1, nullptr})}});
    store->write("gone", json(true));
    store->remove("gone");
    EXPECT_EQ(store->read("ThemeCubit"), (json{{"currentMode", "dark"}}));
    EXPECT_TRUE(store->changed());

    store.reset();
    auto reopened = open();
    EXPECT_EQ(reopened->read("ThemeCubit"), (json{{"currentMode", "dark"}}));
    EXPECT_EQ(reopened->read("TabsManagerCubittenant-1"),
              (json{{"tabs", json::array({"ä", 1, nullptr})}}));
    EXPECT_FALSE(reopened->read("gone"));
    EXPECT_FALSE(reopened->changed());
}

TEST_F(StoreTest, KeepsWrittenTextAndParsesItWhenRead) {
    struct Case {
        const char* key;
        std::string text;
        std::optional<json> expected;  // nullopt: the text does not parse
    };
    const std::vector<Case> cases = {
        {"object", R"({"b":1,"a":[true,null,"\u00e4\n"]})",
         json{{"b", 1}, {"a", json::array({true, nullptr, "ä\n"})}}},
        {"number", "42", json(42)},
        {"cut off", R"({"a":[1,2)", std::nullopt},
        {"empty", "", std::nullopt},
    };
    auto store = open();
    for (const auto& c : cases) store->writeText(c.key, c.text);
    EXPECT_TRUE(store->changed());
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "as written" : "after reopening");
        for (const auto& c : cases) {
            SCOPED_TRACE(c.key);
            EXPECT_EQ(store->read(c.key), c.expected);
        }
        auto keys = store->keys();
        EXPECT_EQ(keys.size(), cases.size()) << "an unreadable value is still a stored key";
        store.reset();
        store = open();
    }
    // A later write replaces an unreadable value.
    store->write("cut off", json::array({1, 2}));
    EXPECT_EQ(store->read("cut off"), json::array({1, 2}));
}

TEST_F(StoreTest, ClearEmptiesTheBoxAndForgetsTheSingleStore) {
    auto store = open();
    store->write("a", json(1));
    store->clear();
    EXPECT_FALSE(store->read("a"));
    store->write("b", json(2));  // the held store stays usable
    EXPECT_EQ(store->read("b"), json(2));
    auto next = CorvantaHydratedStorage::build(dir.path());
    EXPECT_NE(next, store);
    EXPECT_EQ(next->read("b"), json(2));
    EXPECT_FALSE(next->read("a"));
}

TEST_F(StoreTest, MigratesTheEarlierFormatOnceAndSkipsBadValues) {
    struct Case {
        const char* name;
        QByteArray fileText;
        json expected;  // the box's content after build
    };
    const Case cases[] = {
        {"two keys, one unreadable",
         R"({"ThemeCubit":"{\"currentMode\":\"dark\"}","Broken":"{not json"})",
         json{{"ThemeCubit", {{"currentMode", "dark"}}}}},
        {"invalid JSON", "{\"ThemeCubit\":", json::object()},
        {"not an object", "[1,2]", json::object()},
        {"value not a text", R"({"A":{"x":1},"B":"[1]"})", json{{"B", json::array({1})}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        writeFile(folder.filePath(CorvantaHydratedStorage::kLegacyFileName), c.fileText);
        CorvantaHydratedStorage::forgetSingleStore();
        auto store = CorvantaHydratedStorage::build(folder.path());
        json content = json::object();
        for (const auto& key : store->keys()) content[key] = *store->read(key);
        EXPECT_EQ(content, c.expected);
        EXPECT_FALSE(QFile::exists(folder.filePath(CorvantaHydratedStorage::kLegacyFileName)));
    }
}

TEST_F(StoreTest, MigratesFromTheTemporaryFolderOnlyAFileOfThisUser) {
    writeFile(legacyFile(legacyDir), R"({"ThemeCubit":"{\"currentMode\":\"light\"}"})");
    auto store = open();
    EXPECT_EQ(store->read("ThemeCubit"), (json{{"currentMode", "light"}}));
    EXPECT_FALSE(QFile::exists(legacyFile(legacyDir)));

    // A link planted in the shared folder is never followed.
    QTemporaryDir elsewhere;
    writeFile(elsewhere.filePath("planted.json"), R"({"DocumentLibrariesCubit":"{}"})");
    QFile::link(elsewhere.filePath("planted.json"), legacyFile(legacyDir));
    auto again = open();
    EXPECT_FALSE(again->read("DocumentLibrariesCubit"));
    EXPECT_TRUE(QFile::exists(elsewhere.filePath("planted.json")));
}

TEST_F(StoreTest, UnopenableFolderGivesAClosedBoxThatIgnoresEverything) {
    CorvantaHydratedStorage::forgetSingleStore();
    auto store = CorvantaHydratedStorage::build("/proc/corvanta-cannot-exist");
    EXPECT_FALSE(store->isOpen());
    store->write("a", json(1));
    EXPECT_FALSE(store->read("a"));
    store->remove("a");
    store->clear();
    EXPECT_FALSE(store->changed());
}

TEST_F(StoreTest, ThrottleChecksOnce2SecondsAfterTheLastOfABurst) {
    FakeClock clock;
    auto sync = std::make_shared<FakeSync>();
    sync->clock = &clock;
    auto store = open(&clock);
    store->setWorkspaceSync(sync);
    const QDateTime start = clock.now();
    for (int i = 0; i < 10; ++i) {
        // Both kinds of write count as a change.
        if (i % 2)
            store->writeText("k", std::to_string(i));
        else
            store->write("k", json(i));
        clock.advance(std::chrono::milliseconds(500));
    }
    clock.advance(std::chrono::seconds(10));
    ASSERT_EQ(sync->checks.size(), 1u);
    EXPECT_EQ(start.msecsTo(sync->checks[0]), 4500 + 2000);
    EXPECT_EQ(sync->uploads, 1);
    EXPECT_FALSE(store->throttleRunning());
    // The store's timer belongs to the fake clock: the store goes first.
    store.reset();
    CorvantaHydratedStorage::forgetSingleStore();
}

TEST_F(StoreTest, ThrottleKeepsTickingUntilEveryConnectionIsSignedIn) {
    FakeClock clock;
    auto sync = std::make_shared<FakeSync>();
    sync->clock = &clock;
    sync->authenticated = false;
    sync->registryReady = false;
    sync->reportChange = false;
    auto store = open(&clock);
    store->setWorkspaceSync(sync);
    const QDateTime start = clock.now();
    store->write("k", json(1));
    clock.advance(std::chrono::seconds(5));
    sync->registryReady = true;
    clock.advance(std::chrono::seconds(4));
    EXPECT_TRUE(sync->checks.empty());
    EXPECT_TRUE(store->throttleRunning());
    sync->authenticated = true;
    clock.advance(std::chrono::milliseconds(1500));
    ASSERT_EQ(sync->checks.size(), 1u);
    EXPECT_EQ(start.msecsTo(sync->checks[0]), 10000);
    EXPECT_EQ(sync->uploads, 0) << "no change, no upload";
    clock.advance(std::chrono::seconds(10));
    EXPECT_EQ(sync->checks.size(), 1u);
    store.reset();
    CorvantaHydratedStorage::forgetSingleStore();
}

namespace {

// A second connection to a store's database, as another process of the program would hold it.
class SecondConnection {
public:
    explicit SecondConnection(const QString& folder) {
        const QByteArray path =
            QDir(folder)
                .filePath(QString::fromLatin1(CorvantaHydratedStorage::kBoxName) + ".sqlite")
                .toUtf8();
        EXPECT_EQ(sqlite3_open(path.constData(), &db_), SQLITE_OK);
    }
    ~SecondConnection() {
        unlock();
        sqlite3_close(db_);
    }
    // Takes the write lock and keeps it until `unlock`.
    void lock() { ASSERT_EQ(sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), 0); }
    void unlock() {
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    }
    // What the disk holds under the key.
    std::optional<std::string> row(const std::string& key) const {
        sqlite3_stmt* select = nullptr;
        sqlite3_prepare_v2(db_, "SELECT value FROM box WHERE key = ?1", -1, &select, nullptr);
        sqlite3_bind_text(select, 1, key.data(), int(key.size()), SQLITE_STATIC);
        std::optional<std::string> value;
        if (sqlite3_step(select) == SQLITE_ROW)
            value.emplace(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)));
        sqlite3_finalize(select);
        return value;
    }
    // The name of the file the key's row points to; empty when the value is in the row.
    std::string file(const std::string& key) const {
        sqlite3_stmt* select = nullptr;
        sqlite3_prepare_v2(db_, "SELECT file FROM box WHERE key = ?1", -1, &select, nullptr);
        sqlite3_bind_text(select, 1, key.data(), int(key.size()), SQLITE_STATIC);
        std::string name;
        if (sqlite3_step(select) == SQLITE_ROW && sqlite3_column_text(select, 0))
            name = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
        sqlite3_finalize(select);
        return name;
    }
    void exec(const char* sql) { ASSERT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), 0); }

private:
    sqlite3* db_ = nullptr;
};

// A value of about `items` * 40 bytes of text.
json listOf(int items, int mark) {
    json list = json::array();
    for (int i = 0; i < items; ++i)
        list.push_back({{"name", "file " + std::to_string(i)}, {"n", mark}});
    return list;
}

// Writes `list` with a text writer, as a holder writing its own text does: an array item by
// item, anything else at once.
std::function<void(JsonTextWriter&)> listWriter(const json& list) {
    return [list](JsonTextWriter& w) {
        if (!list.is_array()) {
            w.value(list);
            return;
        }
        w.beginArray();
        for (const json& item : list) w.value(item);
        w.endArray();
    };
}

// A store of its own in `folder` on `clock` that waits only briefly for another connection's
// write lock, so that a refused change is seen quickly.
std::shared_ptr<CorvantaHydratedStorage> storeNotWaitingLong(const QTemporaryDir& folder,
                                                             FakeClock& clock) {
    CorvantaHydratedStorage::forgetSingleStore();
    auto store = CorvantaHydratedStorage::build(folder.path(), {}, &clock);
    store->setBusyTimeout(std::chrono::milliseconds(20));
    return store;
}

QStringList valueFiles(const QTemporaryDir& folder) {
    return QDir(folder.filePath(CorvantaHydratedStorage::kValuesFolderName))
        .entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

}  // namespace

TEST_F(StoreTest, ChangeRefusedByTheDatabaseIsReportedKeptAndWrittenLater) {
    struct Case {
        const char* name;
        std::function<bool(CorvantaHydratedStorage&)> change;
        // What "a" reads, and what the disk holds under "a", once the change is done.
        std::optional<json> after;
    };
    const Case cases[] = {
        {"writeText", [](auto& s) { return s.writeText("a", R"({"n":10})"); }, json{{"n", 10}}},
        {"write",
         [](auto& s) {
             return s.write("a", json::array({1, "zwei"}));
         },
         json::array({1, "zwei"})},
        {"large write", [](auto& s) { return s.write("a", listOf(5000, 7)); }, listOf(5000, 7)},
        // Longer than a piece: refused part-way through the streaming, kept whole for the retry.
        {"streamed write", [](auto& s) { return s.write("a", listOf(30000, 8)); },
         listOf(30000, 8)},
        {"streamed by a writer",
         [](auto& s) { return s.writeWith("a", listWriter(listOf(30000, 9))); }, listOf(30000, 9)},
        {"remove", [](auto& s) { return s.remove("a"); }, std::nullopt},
        {"clear", [](auto& s) { return s.clear(); }, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        QTemporaryDir folder;
        auto store = storeNotWaitingLong(folder, clock);
        ASSERT_TRUE(store->write("a", json{{"n", 1}}));
        ASSERT_TRUE(store->write("b", json(2)));
        const auto onDisk = [&](const std::string& key) -> std::optional<json> {
            SecondConnection disk(folder.path());
            auto text = disk.row(key);
            if (!text) return std::nullopt;
            // A large value is in the file its row names.
            if (const std::string file = disk.file(key); !file.empty()) {
                return json::parse(
                    readFile(QDir(folder.filePath(CorvantaHydratedStorage::kValuesFolderName))
                                 .filePath(QString::fromStdString(file)))
                        .toStdString());
            }
            return json::parse(*text);
        };

        SecondConnection other(folder.path());
        other.lock();
        EXPECT_FALSE(c.change(*store)) << "the refused change is reported";
        EXPECT_EQ(store->read("a"), c.after) << "reads see the change at once";
        EXPECT_TRUE(store->isUnsaved("a"));
        EXPECT_EQ(onDisk("a"), json({{"n", 1}}));

        // Still locked: the retry fails and keeps the change.
        clock.advance(CorvantaHydratedStorage::kRetryPeriod);
        EXPECT_TRUE(store->hasUnsaved());
        EXPECT_EQ(onDisk("a"), json({{"n", 1}}));

        other.unlock();
        clock.advance(CorvantaHydratedStorage::kRetryPeriod);
        EXPECT_FALSE(store->hasUnsaved());
        EXPECT_EQ(onDisk("a"), c.after);
        EXPECT_EQ(onDisk("b"),
                  c.name == std::string("clear") ? std::nullopt : std::optional<json>(json(2)));
        // A later change goes straight to the disk again.
        EXPECT_TRUE(store->write("c", json(3)));
        EXPECT_EQ(onDisk("c"), json(3));
        // The store's timers belong to the fake clock: the store goes first.
        store.reset();
        CorvantaHydratedStorage::forgetSingleStore();
    }
}

TEST_F(StoreTest, LargeValuesLiveInFilesSmallOnesInRowsAndEitherSurvivesReopening) {
    const json small = json{{"tabs", json::array({1, 2})}};
    const json large = listOf(5000, 1), larger = listOf(8000, 2), huge = listOf(30000, 3);
    ASSERT_GE(large.dump().size(), CorvantaHydratedStorage::kFileValueSize);
    ASSERT_GE(huge.dump().size(), 3 * CorvantaHydratedStorage::kWritePieceSize);
    // One key through every change of size; what it reads, and where, after each.
    struct Step {
        const char* name;
        std::function<bool(CorvantaHydratedStorage&)> change;
        std::optional<json> expected;
        bool inFile;
        // The key's files: a second one is made by the second large write.
        int files;
    };
    const Step steps[] = {
        {"small", [&](auto& s) { return s.write("k", small); }, std::optional<json>(small), false,
         0},
        {"small to large", [&](auto& s) { return s.write("k", large); }, std::optional<json>(large),
         true, 1},
        {"large to larger", [&](auto& s) { return s.write("k", json(larger)); },
         std::optional<json>(larger), true, 2},
        {"larger to large as text", [&](auto& s) { return s.writeText("k", large.dump()); },
         std::optional<json>(large), true, 2},
        {"large to small", [&](auto& s) { return s.write("k", small); }, std::optional<json>(small),
         false, 0},
        {"small to large again", [&](auto& s) { return s.write("k", larger); },
         std::optional<json>(larger), true, 1},
        // Written to the file in pieces; the text read back from there.
        {"large to huge, streamed", [&](auto& s) { return s.write("k", json(huge)); },
         std::optional<json>(huge), true, 2},
        {"huge to large by a writer", [&](auto& s) { return s.writeWith("k", listWriter(large)); },
         std::optional<json>(large), true, 2},
        {"large to huge by a writer", [&](auto& s) { return s.writeWith("k", listWriter(huge)); },
         std::optional<json>(huge), true, 2},
        {"huge to small by a writer", [&](auto& s) { return s.writeWith("k", listWriter(small)); },
         std::optional<json>(small), false, 0},
        {"removed", [](auto& s) { return s.remove("k"); }, std::nullopt, false, 0},
    };
    auto store = open();
    ASSERT_TRUE(store->write("other", large));
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(step.change(*store));
        EXPECT_EQ(store->read("k"), step.expected);
        const auto text = store->readText("k");
        EXPECT_EQ(text ? std::optional<json>(json::parse(*text)) : std::nullopt, step.expected);
        store.reset();
        store = open();
        EXPECT_EQ(store->read("k"), step.expected) << "after reopening";
        EXPECT_EQ(store->read("other"), large) << "the other key is untouched";
        SecondConnection disk(dir.path());
        EXPECT_EQ(!disk.file("k").empty(), step.inFile);
        if (step.expected && !step.inFile) {
            EXPECT_EQ(json::parse(*disk.row("k")), *step.expected);
        }
        // The other key's file (written once) and the key's own.
        EXPECT_EQ(valueFiles(dir).size(), 1 + step.files)
            << valueFiles(dir).join(' ').toStdString();
    }
    EXPECT_TRUE(store->clear());
    EXPECT_TRUE(valueFiles(dir).isEmpty());
    EXPECT_FALSE(open()->read("other"));
}

TEST_F(StoreTest, ATreeWithATextThatIsNotUtf8IsRefusedAndTheOldValueStays) {
    // Short, or found only after pieces of a long one went to the file.
    for (const int items : {10, 30000}) {
        SCOPED_TRACE(items);
        auto store = open();
        ASSERT_TRUE(store->write("k", listOf(items, 1)));
        json bad = listOf(items, 2);
        bad.back()["name"] = std::string("caf\xe9");
        EXPECT_THROW(store->write("k", std::move(bad)), json::type_error);
        EXPECT_EQ(store->read("k"), listOf(items, 1));
        store.reset();
        EXPECT_EQ(open()->read("k"), listOf(items, 1)) << "after reopening";
        // The database is usable: no write was left open.
        EXPECT_TRUE(open()->write("k", json(3)));
    }
}

// The large value a write replaces is let go while the new one is written: whatever the write
// ends in, the key reads the new value or, when the write went wrong half-way, the old one;
// and what a holder still holds of the old value stays as it was.
TEST_F(StoreTest, AWriteReplacingALargeValueLeavesTheNewOneOrOnAFailureTheOldOne) {
    const json oldValue = listOf(30000, 1), newValue = listOf(30000, 2);
    // How the old value was written: as a tree (kept by the store), as its text, or as a tree
    // the database refused, so that it is in memory only.
    enum class Old { tree, text, refused };
    struct Case {
        const char* name;
        Old old;
        bool holderKeepsOld;
        std::function<bool(CorvantaHydratedStorage&)> replace;
        // True: the write throws; false: the database refuses it.
        std::optional<bool> fails;
    };
    const auto throwsHalfWay = [&](JsonTextWriter& w) {
        w.beginArray();
        for (const json& item : newValue) w.value(item);
        // Found wrong after pieces of the text reached the file.
        throw std::runtime_error("holder failed");
    };
    const Case cases[] = {
        {"tree by a tree", Old::tree, false, [&](auto& s) { return s.write("k", json(newValue)); },
         std::nullopt},
        {"tree by a text", Old::tree, false,
         [&](auto& s) { return s.writeText("k", newValue.dump()); }, std::nullopt},
        {"text by a writer", Old::text, false,
         [&](auto& s) { return s.writeWith("k", listWriter(newValue)); }, std::nullopt},
        {"held tree by a tree", Old::tree, true,
         [&](auto& s) { return s.write("k", json(newValue)); }, std::nullopt},
        {"tree by a writer that throws", Old::tree, false,
         [&](auto& s) { return s.writeWith("k", throwsHalfWay); }, true},
        {"text by a writer that throws", Old::text, false,
         [&](auto& s) { return s.writeWith("k", throwsHalfWay); }, true},
        {"tree by a tree the database refuses", Old::tree, false,
         [&](auto& s) { return s.write("k", json(newValue)); }, false},
        // Not on the disk: the file holds the value before it.
        {"refused tree by a writer that throws", Old::refused, false,
         [&](auto& s) { return s.writeWith("k", throwsHalfWay); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        QTemporaryDir folder;
        auto store = storeNotWaitingLong(folder, clock);
        ASSERT_TRUE(store->write("k", listOf(30000, 0)));
        SecondConnection other(folder.path());
        if (c.old == Old::refused) other.lock();
        EXPECT_EQ(c.old == Old::text ? store->writeText("k", oldValue.dump())
                                     : store->write("k", json(oldValue)),
                  c.old != Old::refused);
        other.unlock();
        std::shared_ptr<const json> heldTree;
        std::shared_ptr<const std::string> heldText;
        if (c.holderKeepsOld) heldTree = store->readShared("k"), heldText = store->readText("k");

        if (c.fails == false) other.lock();
        if (c.fails == true) {
            EXPECT_THROW(c.replace(*store), std::runtime_error);
        } else {
            EXPECT_EQ(c.replace(*store), !c.fails.has_value());
        }
        other.unlock();
        const json expected = c.fails == true ? oldValue : newValue;
        EXPECT_EQ(store->read("k"), expected);
        const auto text = store->readText("k");
        ASSERT_TRUE(text);
        EXPECT_EQ(json::parse(*text), expected);
        if (c.holderKeepsOld) {
            EXPECT_EQ(*heldTree, oldValue);
            EXPECT_EQ(json::parse(*heldText), oldValue);
        }
        // A refused write is written again later.
        clock.advance(CorvantaHydratedStorage::kRetryPeriod);
        EXPECT_FALSE(store->hasUnsaved());
        store.reset();
        CorvantaHydratedStorage::forgetSingleStore();
        EXPECT_EQ(CorvantaHydratedStorage::build(folder.path())->read("k"), expected)
            << "after reopening";
        CorvantaHydratedStorage::forgetSingleStore();
    }
}

TEST_F(StoreTest, ReadsAStoreWrittenBeforeLargeValuesWereKeptInFiles) {
    const json small = json{{"currentMode", "dark"}};
    const json large = listOf(5000, 1);
    {
        // The earlier box: every value in its row, no column naming a file.
        sqlite3* db = nullptr;
        const QByteArray path = dir.filePath("hydrated_box.sqlite").toUtf8();
        ASSERT_EQ(sqlite3_open(path.constData(), &db), SQLITE_OK);
        const std::string sql =
            "PRAGMA page_size=65536; PRAGMA journal_mode=WAL;"
            "CREATE TABLE box(key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL);"
            "INSERT INTO box VALUES('small', '" +
            small.dump() + "'), ('large', '" + large.dump() + "');";
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    auto store = open();
    EXPECT_EQ(store->read("small"), small);
    EXPECT_EQ(store->read("large"), large);
    // Written again, the large value moves to its file; the small one stays as it was.
    const json changed = listOf(5000, 2);
    ASSERT_TRUE(store->write("large", changed));
    store.reset();
    store = open();
    EXPECT_EQ(store->read("small"), small);
    EXPECT_EQ(store->read("large"), changed);
    EXPECT_FALSE(SecondConnection(dir.path()).file("large").empty());
}

TEST_F(StoreTest, ACrashBetweenTheStepsOfALargeWriteLeavesTheOldOrTheNewValue) {
    const json small = json{{"n", 1}};
    const json oldValue = listOf(5000, 1), newValue = listOf(5000, 2);
    const QString values = dir.filePath(CorvantaHydratedStorage::kValuesFolderName);
    // Each case leaves the disk as a write cut off at one step would, then reopens the store.
    struct Case {
        const char* name;
        std::function<void(CorvantaHydratedStorage&, SecondConnection&)> cutOff;
        json expected;
    };
    const Case cases[] = {
        {"new text half written to the file the row does not name",
         [&](auto& s, auto& disk) {
             s.write("k", oldValue);
             s.write("k", newValue);
             s.write("k", oldValue);  // both files exist; the row names the old value's
             for (const QString& name : valueFiles(dir)) {
                 if (name.toStdString() != disk.file("k"))
                     writeFile(QDir(values).filePath(name),
                               QByteArray::fromStdString(newValue.dump().substr(0, 9000)));
             }
         },
         oldValue},
        {"new file written, row not yet changed from a small value",
         [&](auto& s, auto&) {
             s.write("k", small);
             // The key's first file, named as the store names it.
             const QByteArray hash =
                 QCryptographicHash::hash("k", QCryptographicHash::Sha256).toHex();
             writeFile(QDir(values).filePath(QString::fromLatin1(hash) + ".a.json"),
                       QByteArray::fromStdString(newValue.dump()));
         },
         small},
        {"row changed to a small value, the files not yet removed",
         [&](auto& s, auto& disk) {
             s.write("k", oldValue);
             s.write("k", newValue);
             disk.exec("UPDATE box SET value = '{\"n\":1}', file = NULL WHERE key = 'k'");
         },
         small},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            auto store = open();
            store->clear();
            store = open();
            SecondConnection disk(dir.path());
            c.cutOff(*store, disk);
        }
        auto store = open();
        EXPECT_EQ(store->read("k"), c.expected);
        // Files no row names are gone; a key in its file keeps its two.
        EXPECT_EQ(valueFiles(dir).size(), SecondConnection(dir.path()).file("k").empty() ? 0 : 2);
        // The store goes on from there.
        ASSERT_TRUE(store->write("k", listOf(5000, 3)));
        EXPECT_EQ(open()->read("k"), listOf(5000, 3));
    }
}

TEST_F(StoreTest, ALargeWriteNeverOverwritesTheFileAnotherConnectionsRowNames) {
    auto store = open();
    ASSERT_TRUE(store->write("k", listOf(5000, 1)));
    ASSERT_TRUE(store->write("k", listOf(5000, 2)));
    SecondConnection other(dir.path());
    const QDir values(dir.filePath(CorvantaHydratedStorage::kValuesFolderName));
    // Another process of the program wrote the key since: its value is in the other file.
    const std::string mine = other.file("k");
    QString theirs;
    for (const QString& name : valueFiles(dir)) {
        if (name.toStdString() != mine) theirs = name;
    }
    ASSERT_FALSE(theirs.isEmpty());
    const QByteArray theirValue = QByteArray::fromStdString(listOf(5000, 3).dump());
    writeFile(values.filePath(theirs), theirValue);
    other.exec(("UPDATE box SET file = '" + theirs.toStdString() + "' WHERE key = 'k'").c_str());

    ASSERT_TRUE(store->write("k", listOf(5000, 4)));
    EXPECT_EQ(other.file("k"), mine) << "the new value went to the file the row did not name";
    EXPECT_EQ(readFile(values.filePath(theirs)), theirValue);
    EXPECT_EQ(open()->read("k"), listOf(5000, 4));
}

TEST_F(StoreTest, ChangeStillRefusedAtTheEndIsTriedOnceMoreBeforeTheStoreCloses) {
    FakeClock clock;
    auto store = open();
    store->setBusyTimeout(std::chrono::milliseconds(20));
    SecondConnection other(dir.path());
    other.lock();
    EXPECT_FALSE(store->writeText("k", "[1]"));
    other.unlock();
    store.reset();
    CorvantaHydratedStorage::forgetSingleStore();
    EXPECT_EQ(other.row("k"), "[1]");
}

// Run as a separate process by the next test: writes until it is killed.
TEST(StoreKillHelper, WriteForever) {
    const QString folder = qEnvironmentVariable("CORVANTA_KILL_TEST_FOLDER");
    if (folder.isEmpty()) GTEST_SKIP() << "helper for KilledWriterLeavesEveryKeyReadable";
    auto store = CorvantaHydratedStorage::build(folder);
    json big = json::array();
    for (int i = 0; i < 20000; ++i)
        big.push_back({{"name", "file " + std::to_string(i)}, {"n", i}});
    for (int round = 0;; ++round) {
        big[0]["n"] = round;
        store->write("key" + std::to_string(round % 5), big);
        // One key changes between a value in its row and one in its file.
        store->write("mixed", round % 2 ? big : json::array({round}));
        if (round == 3) std::printf("writing\n"), std::fflush(stdout);
    }
}

TEST_F(StoreTest, KilledWriterLeavesEveryKeyReadable) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        QProcess writer;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("CORVANTA_KILL_TEST_FOLDER", dir.path());
        writer.setProcessEnvironment(env);
        writer.start(QCoreApplication::applicationFilePath(),
                     {"--gtest_filter=StoreKillHelper.WriteForever"});
        ASSERT_TRUE(writer.waitForStarted());
        QByteArray output;
        while (!output.contains("writing") && writer.waitForReadyRead(20000))
            output += writer.readAllStandardOutput();
        ASSERT_TRUE(output.contains("writing"));
        QThread::msleep(50 + 40 * attempt);
        ::kill(pid_t(writer.processId()), SIGKILL);
        writer.waitForFinished();

        auto store = open();
        ASSERT_TRUE(store->isOpen());
        const auto keys = store->keys();
        EXPECT_GE(keys.size(), 1u);
        for (const auto& key : keys) {
            auto value = store->read(key);
            ASSERT_TRUE(value && value->is_array()) << key;
            if (key == "mixed" && value->size() == 1u) continue;
            EXPECT_EQ(value->size(), 20000u) << key;
        }
    }
}

// A new user's store, built to be deferred: nothing touches the disk until it is made, reads see
// every change meanwhile, and the making writes them all, a large value in its file too. Each of
// the ways it is made (the call once the window shows, the first retry, the store's end) keeps
// every change.
TEST_F(StoreTest, ANewStoreBuiltDeferredIsMadeLaterWithEveryChange) {
    const QString database =
        QString::fromLatin1(CorvantaHydratedStorage::kBoxName) + QStringLiteral(".sqlite");
    struct Case {
        const char* name;
        std::function<void(std::shared_ptr<CorvantaHydratedStorage>&, FakeClock&)> make;
    };
    const Case cases[] = {
        {"made once the window shows", [](auto& store, auto&) { store->createDeferred(); }},
        {"made by the first retry",
         [](auto&, FakeClock& clock) { clock.advance(CorvantaHydratedStorage::kRetryPeriod); }},
        {"made as the store ends",
         [](auto& store, auto&) {
             store.reset();
             CorvantaHydratedStorage::forgetSingleStore();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home;
        const QString folder = home.filePath(QStringLiteral("Corvanta"));
        FakeClock clock;
        CorvantaHydratedStorage::forgetSingleStore();
        auto store = CorvantaHydratedStorage::build(folder, {legacyDir.path()}, &clock, true);
        ASSERT_TRUE(store->isOpen());
        EXPECT_TRUE(store->isDeferred());
        EXPECT_FALSE(store->write("ThemeCubit", json{{"currentMode", "dark"}}))
            << "not on the disk yet";
        store->write("gone", json(1));
        EXPECT_TRUE(store->remove("gone"));
        store->write("large", listOf(5000, 1));
        EXPECT_EQ(store->read("ThemeCubit"), (json{{"currentMode", "dark"}}));
        EXPECT_EQ(store->read("large"), listOf(5000, 1));
        EXPECT_TRUE(store->isUnsaved("ThemeCubit"));
        EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(database)))
            << "no database before it is made";

        c.make(store, clock);
        if (store) {
            EXPECT_FALSE(store->isDeferred());
            EXPECT_FALSE(store->hasUnsaved());
            EXPECT_TRUE(store->write("later", json(2))) << "later changes go straight to the disk";
            store.reset();
        }
        CorvantaHydratedStorage::forgetSingleStore();
        auto reopened = CorvantaHydratedStorage::build(folder, {}, nullptr, true);
        EXPECT_FALSE(reopened->isDeferred());
        EXPECT_EQ(reopened->read("ThemeCubit"), (json{{"currentMode", "dark"}}));
        EXPECT_EQ(reopened->read("large"), listOf(5000, 1));
        EXPECT_FALSE(reopened->read("gone"));
        EXPECT_EQ(SecondConnection(folder).file("large").empty(), false)
            << "the large value in its file";
        reopened.reset();
        CorvantaHydratedStorage::forgetSingleStore();
    }
}

// Only a store with nothing on the disk to keep is deferred: an existing database, a file of the
// earlier format to migrate and a folder that cannot be written are dealt with at once.
TEST_F(StoreTest, AStoreIsDeferredOnlyWhenNothingOnTheDiskIsToBeKept) {
    struct Case {
        const char* name;
        std::function<QString(const QTemporaryDir&)> prepare;  // answers the store's folder
        bool deferred;
        bool open;
    };
    const Case cases[] = {
        {"new folder", [](const QTemporaryDir& d) { return d.filePath(QStringLiteral("new")); },
         true, true},
        {"existing database",
         [](const QTemporaryDir& d) {
             CorvantaHydratedStorage::forgetSingleStore();
             CorvantaHydratedStorage::build(d.path())->write("a", json(1));
             CorvantaHydratedStorage::forgetSingleStore();
             return d.path();
         },
         false, true},
        {"earlier format in the folder",
         [](const QTemporaryDir& d) {
             writeFile(d.filePath(CorvantaHydratedStorage::kLegacyFileName), R"({"a":"1"})");
             return d.path();
         },
         false, true},
        {"unwritable folder",
         [](const QTemporaryDir&) { return QStringLiteral("/proc/corvanta-cannot-exist"); }, false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home;
        const QString folder = c.prepare(home);
        CorvantaHydratedStorage::forgetSingleStore();
        auto store = CorvantaHydratedStorage::build(folder, {legacyDir.path()}, nullptr, true);
        EXPECT_EQ(store->isDeferred(), c.deferred);
        EXPECT_EQ(store->isOpen(), c.open);
        if (c.open && !c.deferred) {
            EXPECT_EQ(store->read("a"), json(1));
        }
        store.reset();
        CorvantaHydratedStorage::forgetSingleStore();
    }
    // A file of the earlier format in a legacy folder is migrated at once, too.
    writeFile(legacyFile(legacyDir), R"({"a":"1"})");
    QTemporaryDir home;
    CorvantaHydratedStorage::forgetSingleStore();
    auto store = CorvantaHydratedStorage::build(home.filePath(QStringLiteral("new")),
                                                {legacyDir.path()}, nullptr, true);
    EXPECT_FALSE(store->isDeferred());
    EXPECT_EQ(store->read("a"), json(1));
}
