/*
 * Exercises the listing's state record: its defaults, which stored JSON it accepts or refuses,
 * what it writes back, and the order its sorted and selected views give. Helpers build files,
 * folders and a minimal stored record, and table-driven tests then alter these. A record can be
 * read from a json value or from text, and the tests require both readers to agree and a written
 * record to read back equal. Sorting is checked against fixed expected names, and then by
 * comparing the order reached after a change with a full sort of the same files.
 */
#include <gtest/gtest.h>

#include "features/file_manager/cubit/file_manager_state.h"

using namespace corvanta;

namespace {

// The name doubles as the id, so tests can select by id using the names, and two files with the
// same name would share an id. The size also sets the date: size 3 gives 3000 microseconds, so
// orders by size and by date agree.
FileManagerFile fileNamed(const QString& name, qint64 size = 0,
                          std::optional<QString> creator = std::nullopt) {
    FileManagerFile f;
    f.name = name;
    f.id = name;
    f.size = size;
    f.lastModified = DateTime::fromMicroseconds(size * 1000, true);
    // The remaining user fields are the same constants for every creator, so only the creator text
    // can decide an order between two users.
    if (creator) f.createdBy = FileUser{creator, "u", "U", std::nullopt, std::nullopt};
    return f;
}

FileManagerDirectory folderNamed(const QString& name) {
    FileManagerDirectory d;
    d.name = name;
    d.id = name;
    return d;
}

// Accepts any range whose elements have a name, so plain lists and sorted views can be compared in
// the same way.
QStringList itemNames(const auto& items) {
    QStringList out;
    for (const auto& i : items) out << i.name;
    return out;
}

// Holds the older set of keys: loadingMore, navigationHistory, navigationHistoryIndex, viewMode
// and directoryHasMoreItems are absent. It returns a new value on each call, so one case's edits
// never reach the next.
json storedState() {
    return json::parse(R"({"directory":null,"loading":false,"navigation":[],"customFields":[],
        "hasError":false,"errorMessage":"","exceptionCode":null,"sortColumnDetails":null,
        "directoryFilter":null})");
}

}  // namespace

TEST(FileManagerStateTest, InitialRecordTakesTheAppSettings) {
    FileManagerState fresh = FileManagerState::initial();
    EXPECT_TRUE(fresh.loading);
    EXPECT_EQ(fresh.navigationHistoryIndex, -1);
    EXPECT_FALSE(fresh.selectedFiles.has_value());
    EXPECT_EQ(fresh.sortColumnDetails, (SortColumnDetails{"name", SortDirection::ascending}));
    // Passing defaults replaces both the sort column and the view mode; the call above without
    // them falls back to name, ascending.
    fresh = FileManagerState::initial(FileManagerDefaults{
        SortColumnDetails{"size", SortDirection::descending}, DirectoryViewMode::tileBig});
    EXPECT_EQ(fresh.viewMode, DirectoryViewMode::tileBig);
    EXPECT_EQ(fresh.sortColumnDetails->name, "size");
}

TEST(FileManagerStateTest, ReadsStoredStatesOrRejectsThem) {
    struct Case {
        const char* name;
        std::function<void(json&)> change;
        std::function<void(const FileManagerState&)> check;  // null: the read must fail
    };
    const Case cases[] = {
        {"old form without the later keys", [](json&) {},
         [](const FileManagerState& s) {
             EXPECT_FALSE(s.loadingMore);
             EXPECT_TRUE(s.navigationHistory->empty());
             // The index is -1 beside the empty history, because 0 would already point at an
             // entry.
             EXPECT_EQ(s.navigationHistoryIndex, -1);
             EXPECT_EQ(s.viewMode, DirectoryViewMode::list);
             EXPECT_FALSE(s.sortColumnDetails.has_value());
         }},
        {"sort direction in capitals",
         [](json& j) {
             j["sortColumnDetails"] = {{"name", "size"}, {"sortDirection", "ASCENDING"}};
         },
         [](const FileManagerState& s) {
             // The direction is matched by exact spelling: "ASCENDING" is not "ascending", so it
             // reads as descending instead of failing. A missing direction ends the same way in
             // the next case.
             EXPECT_EQ(s.sortColumnDetails->sortDirection, SortDirection::descending);
         }},
        {"sort direction missing",
         [](json& j) {
             j["sortColumnDetails"] = {{"name", "size"}};
         },
         [](const FileManagerState& s) {
             EXPECT_EQ(s.sortColumnDetails->sortDirection, SortDirection::descending);
         }},
        {"tile view and known page state",
         [](json& j) {
             j["viewMode"] = "tileBig";
             j["directoryHasMoreItems"] = false;
             j["exceptionCode"] = 404;
         },
         [](const FileManagerState& s) {
             EXPECT_EQ(s.viewMode, DirectoryViewMode::tileBig);
             EXPECT_EQ(s.directoryHasMoreItems, false);
             EXPECT_EQ(s.exceptionCode, 404);
         }},
        {"view mode grid", [](json& j) { j["viewMode"] = "grid"; }, nullptr},
        {"loading missing", [](json& j) { j.erase("loading"); }, nullptr},
        {"navigation missing", [](json& j) { j.erase("navigation"); }, nullptr},
        {"customFields missing", [](json& j) { j.erase("customFields"); }, nullptr},
        {"error message a number", [](json& j) { j["errorMessage"] = 3; }, nullptr},
        {"broken folder",
         [](json& j) {
             // A folder with only a name is refused, and the failure rejects the whole state
             // rather than leaving the folder empty.
             j["directory"] = {{"name", "x"}};
         },
         nullptr},
        {"sort without name", [](json& j) { j["sortColumnDetails"] = json::object(); }, nullptr},
        {"folder with children, breadcrumb entries with their own",
         [](json& j) {
             // Files sit at three places: in the shown folder, in its subfolder and in a
             // breadcrumb entry. A reader that stopped at the first level would lose "deep", and
             // one that stripped the breadcrumb would lose "c".
             FileManagerDirectory shown = folderNamed("shown");
             shown.files = {fileNamed("a", 1), fileNamed("b", 2)};
             FileManagerDirectory sub = folderNamed("sub");
             sub.files = {fileNamed("deep")};
             shown.directories = {sub};
             FileManagerDirectory crumb = folderNamed("crumb");
             crumb.files = {fileNamed("c")};
             j["directory"] = json(shown);
             j["navigation"] = json::array({json(crumb)});
         },
         [](const FileManagerState& s) {
             EXPECT_EQ(itemNames(s.dir()->files), (QStringList{"a", "b"}));
             EXPECT_EQ(itemNames(s.dir()->directories), QStringList{"sub"});
             EXPECT_EQ(itemNames(s.dir()->directories[0].files), QStringList{"deep"});
             EXPECT_EQ(itemNames(s.navigation->at(0).files), QStringList{"c"});
         }},
        {"a file of the folder without its id",
         [](json& j) {
             FileManagerDirectory shown = folderNamed("shown");
             shown.files = {fileNamed("a")};
             j["directory"] = json(shown);
             // The id is erased after the conversion to JSON because fileNamed sets one. A single
             // bad child is enough to refuse the state.
             j["directory"]["files"][0].erase("id");
         },
         nullptr},
        {"folder files not a list",
         [](json& j) {
             j["directory"] = json(folderNamed("shown"));
             // A braced list of pairs that start with a string becomes a JSON object, so this
             // stores {"a": {...}} where an array is expected.
             j["directory"]["files"] = {{"a", json(fileNamed("a"))}};
         },
         nullptr},
        {"not an object", [](json& j) { j = json::array(); }, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh record, so the cases do not depend on their order.
        json j = storedState();
        c.change(j);
        if (!c.check) {
            // Both readers have to refuse the input. The kind of exception is left open, so
            // callers can't rely on a particular type from this test.
            EXPECT_ANY_THROW(FileManagerState::fromJson(j));
            EXPECT_ANY_THROW(FileManagerState::fromStoreText(j.dump()));
            continue;
        }
        const FileManagerState s = FileManagerState::fromJson(j);
        c.check(s);
        // From here on the record itself is the yardstick: the text reader must give the same one,
        // and writing and reading back must lose nothing in either form. This also covers old
        // records, which are rewritten with the later keys filled in.
        EXPECT_EQ(FileManagerState::fromStoreText(j.dump()), s) << "the text reader agrees";
        EXPECT_EQ(FileManagerState::fromJson(s.toStoreJson()), s);
        EXPECT_EQ(FileManagerState::fromStoreText(s.toStoreText()), s);
    }
}

TEST(FileManagerStateTest, PersistsAllButSelectionAndSelectMode) {
    FileManagerState s = FileManagerState::initial();
    FileManagerDirectory shown = folderNamed("docs");
    shown.files = {fileNamed("a.txt", 3)};
    s.directory = shown;
    s.navigation = DirectoryList{folderNamed("root"), shown};
    s.navigationHistory = DirectoryList{folderNamed("root").withoutChildren()};
    s.navigationHistoryIndex = 0;
    s.customFields = std::vector<CustomFieldJson>{CustomFieldJson{{"id", "cf"}, {"type", 1}}};
    // The selection and select mode are given values that differ from the defaults, since
    // otherwise their loss on writing could not be seen.
    s.selectedFiles = IdList{"a.txt"};
    s.selectMode = true;
    s.directoryFilter = "a";
    s.hasError = true;
    s.errorMessage = "boom";
    const ordered_json j = s.toJson();
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    // The vector comparison pins the order of the fourteen keys as well as their presence. A newly
    // stored field has to be added here at the place where it is written.
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "directory", "loading", "loadingMore", "navigation", "customFields",
                        "hasError", "errorMessage", "exceptionCode", "sortColumnDetails",
                        "directoryFilter", "navigationHistory", "navigationHistoryIndex",
                        "viewMode", "directoryHasMoreItems"}));
    EXPECT_EQ(j["sortColumnDetails"].dump(), R"({"name":"name","sortDirection":"ascending"})");
    // Converting to plain json sorts the keys by name, so this read also shows that the reader
    // does not depend on the written order.
    const FileManagerState back = FileManagerState::fromJson(json(j));
    FileManagerState expected = s;
    // The expected record is the original minus exactly the two fields that are not stored; a
    // difference in any other compared field fails the test.
    expected.selectedFiles.reset();
    expected.selectMode = false;
    EXPECT_EQ(back, expected);
    // Records that compare equal must hash equal, or a hashed container would miss them.
    EXPECT_EQ(hashValue(back), hashValue(expected));
    // The selection and select mode take part in equality although they are not stored.
    EXPECT_NE(back, s);
    EXPECT_TRUE(back.samePersistedFields(back));
    EXPECT_TRUE(
        s.toString().startsWith("FileManagerState(directory: FileManagerDirectory(name: docs"));
}

TEST(FileManagerStateTest, StoredTextReadsBackAsTheOrderedForm) {
    // The strings are chosen for the text writer's escaping: quotes, a backslash, a newline, a
    // tab, letters outside ASCII and an emoji that takes two UTF-16 units.
    FileManagerDirectory shown = folderNamed(QStringLiteral("Dossiers \"ä\" 📁"));
    FileManagerFile tagged = fileNamed(QStringLiteral("a\\b\n.txt"), 3, QStringLiteral("ü@x"));
    tagged.tags = std::vector<FileTag>{FileTag{{"text", "Rot"}, {"value", "r"}}};
    // 0xDC00 is the second half of a surrogate pair without its first half, so it has no valid
    // UTF-8 form. The text writer and toJson must treat it alike.
    FileManagerFile untagged = fileNamed(QString(QChar(char16_t(0xDC00))) + QStringLiteral("z"), 7);
    untagged.tags = std::vector<FileTag>{};
    shown.files = {tagged, untagged};
    shown.directories = {folderNamed(QStringLiteral("中"))};
    FileManagerState full = FileManagerState::initial();
    full.directory = shown;
    full.loading = false;
    full.navigation = DirectoryList{folderNamed("root"), shown};
    full.navigationHistory =
        DirectoryList{folderNamed("root").withoutChildren(), shown.withoutChildren()};
    full.navigationHistoryIndex = 1;
    // A custom field with a nested array and one that is an empty object check that the text
    // writer handles free-form values as toJson does.
    full.customFields = std::vector<CustomFieldJson>{
        CustomFieldJson{{"id", "cf"}, {"type", 1}, {"options", {"b", "a"}}},
        CustomFieldJson::object()};
    full.directoryFilter = QStringLiteral("\t*");
    full.hasError = true;
    full.errorMessage = QStringLiteral("Zugriff verweigert: \"x\"");
    full.exceptionCode = 403;
    full.viewMode = DirectoryViewMode::tile;
    full.directoryHasMoreItems = true;
    full.selectedFiles = IdList{"a"};  // not stored
    // The variant covers the null branches, with no folder and no sort column, and turns the page
    // flag to false so both values are written once.
    FileManagerState unsorted = full;
    unsorted.sortColumnDetails.reset();
    unsorted.directoryHasMoreItems = false;
    unsorted.directory.reset();

    const std::pair<const char*, FileManagerState> cases[] = {
        {"initial", FileManagerState::initial()},
        {"folder, breadcrumb, history and custom fields", full},
        {"no folder and no sort column", unsorted},
    };
    for (const auto& [name, state] : cases) {
        SCOPED_TRACE(name);
        const std::string text = state.toStoreText();
        // Parsing with exceptions off returns a discarded value for bad text, which lets the
        // assertion print the text that failed.
        const auto parsed = ordered_json::parse(text, nullptr, false);
        ASSERT_FALSE(parsed.is_discarded()) << text;
        EXPECT_EQ(parsed, state.toJson());
        EXPECT_EQ(parsed.dump(), state.toJson().dump()) << "same keys in the same order";
    }
}

// Ascending names of files ignore case, so "b" comes before "C". Folders compare case-sensitively,
// so "C" (67) comes before "b" (98). Descending is case-sensitive for both: "cherry" (99), "apple"
// (97), "Banana" (66). The column "Size" is matched like "size", and "type" and the unknown column
// leave the order as it was.
TEST(FileManagerStateTest, SortsByTheColumnRules) {
    struct Case {
        const char* column;
        SortDirection direction;
        QStringList files;
        QStringList expected;
        // Runs the row on folders and sortedDirectories instead of files and sortedFiles.
        bool folders = false;
    };
    const auto asc = SortDirection::ascending;
    const auto desc = SortDirection::descending;
    const Case cases[] = {
        {"name", asc, {"beta", "Alpha", "alpha2"}, {"Alpha", "alpha2", "beta"}},
        {"name", asc, {"beta", "Alpha", "alpha2"}, {"Alpha", "alpha2", "beta"}, true},
        {"name", asc, {"b", "C"}, {"C", "b"}, true},
        {"name", asc, {"b", "C"}, {"b", "C"}},
        {"name", desc, {"apple", "Banana", "cherry"}, {"cherry", "apple", "Banana"}},
        {"name", desc, {"apple", "Banana", "cherry"}, {"cherry", "apple", "Banana"}, true},
        {"Size", asc, {"c", "a", "b"}, {"a", "b", "c"}},  // sizes follow the names below
        {"size", desc, {"c", "a", "b"}, {"c", "b", "a"}},
        {"lastModified", desc, {"a", "c", "b"}, {"c", "b", "a"}},
        {"type", asc, {"c", "a", "b"}, {"c", "a", "b"}},
        {"nothing", asc, {"c", "a", "b"}, {"c", "a", "b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + c.files.join(",").toStdString() +
                     (c.folders ? " folders" : " files"));
        FileManagerDirectory shown;
        // The first letter in lower case gives the size: "a" is 97, "b" 98 and "c" 99, so "Size"
        // ascending turns c, a, b into a, b, c.
        for (const auto& n : c.files) {
            // size and date grow with the letter
            const qint64 size = n.isEmpty() ? 0 : n.at(0).toLower().unicode();
            if (c.folders) {
                auto d = folderNamed(n);
                d.size = size;
                shown.directories.push_back(d);
            } else {
                shown.files.push_back(fileNamed(n, size));
            }
        }
        FileManagerState s;
        s.directory = shown;
        s.sortColumnDetails = SortColumnDetails{c.column, c.direction};
        EXPECT_EQ(c.folders ? itemNames(s.sortedDirectories()) : itemNames(s.sortedFiles()),
                  c.expected);
    }

    // Without a folder and without a sort column the sorted view is empty rather than an error.
    FileManagerState none;
    none.sortColumnDetails.reset();
    EXPECT_TRUE(none.sortedFiles().empty());
}

// A new record of the listing builds its order on the previous record's: the result must be
// the order a full sort gives, ties included, whatever changed in between.
TEST(FileManagerStateTest, OrderAfterAChangeEqualsAFullSort) {
    auto file = [](int i) {
        // Few distinct names, sizes and dates, so ties are everywhere.
        FileManagerFile f =
            fileNamed(QStringLiteral("%1name %2").arg(i % 2 ? "N" : "n").arg(i % 37), i % 53,
                      QStringLiteral("u%1").arg(i % 5));
        // fileNamed took the id from the name, which repeats here, so the number replaces it.
        // Files 1 and 75 are both "Nname 1", while 38 is "nname 1" and ties with them only when
        // case is ignored.
        f.id = QString::number(i);
        return f;
    };
    FileManagerDirectory start = folderNamed("big");
    for (int i = 0; i < 2500; ++i) start.files.push_back(file(i));
    using Change = std::function<void(FileManagerDirectory&)>;
    // Each change takes the place where the earlier order can be reused to a different spot: the
    // end, the tail's contents, the front and the middle. The new files use numbers from 5000 and
    // 9000, so their ids stay clear of the first 2500.
    const std::pair<const char*, Change> changes[] = {
        {"a page appended",
         [&](FileManagerDirectory& d) {
             for (int i = 0; i < 1000; ++i) d.files.push_back(file(5000 + i));
         }},
        {"the last page renamed",
         [&](FileManagerDirectory& d) {
             // The last 300 files get the names n0 to n6. These repeat and sort ahead of "nname
             // ...", so under the ascending name column they must move away from their old places.
             for (std::size_t i = d.files.size() - 300; i < d.files.size(); ++i)
                 d.files.edit(i).name = QStringLiteral("n%1").arg(i % 7);
         }},
        {"an item added in front", [&](FileManagerDirectory& d) { d.files.insert(0, file(9000)); }},
        {"an item deleted", [&](FileManagerDirectory& d) { d.files.erase(1500); }},
    };
    const std::pair<const char*, SortDirection> columns[] = {
        {"name", SortDirection::ascending},      {"name", SortDirection::descending},
        {"size", SortDirection::ascending},      {"lastModified", SortDirection::descending},
        {"createdBy", SortDirection::ascending},
    };
    for (const auto& [column, direction] : columns) {
        FileManagerState s;
        s.sortColumnDetails = SortColumnDetails{column, direction};
        s.directory = start;
        // The changes add up within one column: 2500 files become 3500, 300 of them are renamed,
        // then one is added and one removed. Each column starts again from the first folder.
        for (const auto& [name, change] : changes) {
            SCOPED_TRACE(std::string(column) + ", " + name);
            // The result is dropped on purpose. Without this call there would be no earlier order
            // for the next record to build on, and the test would only compare two full sorts.
            s.sortedFiles();  // the previous record's order
            FileManagerDirectory next = s.directory->get();
            change(next);
            s.directory = next;
            const auto& view = s.sortedFiles();
            const auto full = sortOrder(next.files, s.sortColumnDetails);
            // The orders are compared instead of the names, because two files with equal names
            // that swapped places would look the same by name.
            ASSERT_EQ(view.order(), full);
        }
    }
}

TEST(FileManagerStateTest, UserColumnsOrderByEmailAndCacheFollowsTheRecord) {
    FileManagerDirectory shown;
    shown.files = {fileNamed("1", 1, "b@x"), fileNamed("2", 2, "c@x"), fileNamed("3", 3, "a@x")};
    FileManagerState s;
    s.directory = shown;
    s.sortColumnDetails = SortColumnDetails{"createdBy", SortDirection::descending};
    // The emails are b, c and a for files 1, 2 and 3, so descending gives c, b, a, which is 2, 1,
    // 3.
    EXPECT_EQ(itemNames(s.sortedFiles()), (QStringList{"2", "1", "3"}));
    const auto* first = &s.sortedFiles();
    // Equal addresses show that the second call returned the same view, not merely one with equal
    // content.
    EXPECT_EQ(&s.sortedFiles(), first);  // cached for the same folder and column

    FileManagerState copy = s;
    // The copy may share the cached order with the original, so changing its direction must give
    // it an order of its own and leave the original's untouched, as the two checks below confirm.
    copy.sortColumnDetails->sortDirection = SortDirection::ascending;
    EXPECT_EQ(itemNames(copy.sortedFiles()), (QStringList{"3", "1", "2"}));
    EXPECT_EQ(itemNames(s.sortedFiles()), (QStringList{"2", "1", "3"}));

    // an item without a creator compares equal to every other: nothing crashes, all kept
    shown.files.push_back(fileNamed("4", 4));
    copy.directory = shown;
    // Only the count is checked, since an item that ties with every other has no fixed place in
    // the order.
    EXPECT_EQ(copy.sortedFiles().size(), 4u);
}

TEST(FileManagerStateTest, SelectedViewsFollowListingOrder) {
    FileManagerDirectory shown;
    shown.files = {fileNamed("a"), fileNamed("b"), fileNamed("c")};
    shown.directories = {folderNamed("d")};
    FileManagerState s;
    // No folder gives no value at all, whereas a folder with nothing selected gives an empty list,
    // so callers can tell the two apart.
    EXPECT_FALSE(s.selectedFileManagerFiles().has_value());
    s.directory = shown;
    EXPECT_TRUE(s.selectedFileManagerFiles()->empty());
    // The ids are given out of order and with one that matches nothing: c, zzz, a over the listing
    // a, b, c yields a, c.
    s.selectedFiles = IdList{"c", "zzz", "a"};
    s.selectedDirectories = IdList{"d"};
    EXPECT_EQ(itemNames(*s.selectedFileManagerFiles()), (QStringList{"a", "c"}));
    EXPECT_EQ(itemNames(*s.selectedFileManagerDirectories()), (QStringList{"d"}));
}
