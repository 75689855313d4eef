// The board record read from and written for the backend, the boards a user may manage, and
// the order of tasks in a column.
#include <gtest/gtest.h>

#include "models/task_board.h"

using namespace corvanta;

namespace {

// A custom field in the backend's form, cut down to its id, name and kind number.
json modelField(int id, const char* name, int kind) {
    return {{"customFieldId", id}, {"customFieldName", name}, {"customFieldTypeENumber", kind}};
}

// A complete record that the tests copy and then change in one place. Its fields are listed as C,
// A, B with the orders 3, 1, 2, so a read that skipped the sort would show. The document type
// carries both a tenant id and a library id.
json modelRecord() {
    return {{"id", 7},
            {"name", "Board"},
            {"description", nullptr},
            {"hiddenIds", nullptr},
            {"documentType",
             {{"documentTypeId", 3},
              {"name", "Invoice"},
              {"tenantId", "T1"},
              {"documentLibraryGuid", "L1"},
              {"namingTemplate", ""},
              {"isActive", true},
              {"isAiDetectionEnabled", false},
              {"customFieldDocumentTypes", json::array()},
              {"aIScanPageNumber", 0},
              {"isListType", false},
              {"pathTemplate", ""}}},
            {"statusCustomField", modelField(5, "Status", 7)},
            {"titleCustomField", modelField(6, "Title", 0)},
            {"customFields",
             {{{"order", 3}, {"customField", modelField(9, "C", 0)}},
              {{"order", 1}, {"customField", modelField(8, "A", 0)}},
              {{"order", 2}, {"customField", modelField(7, "B", 0)}}}},
            {"taskBoardMappedDocumentTypes", json::array()}};
}

// Without a value the task gets no entry at all, which taskValue reports as null; an empty text
// would still be an entry. The default field id 6 is the title field of modelRecord.
BackEndExternalDocumentResult modelTask(const QString& id, std::optional<QString> value,
                                        int fieldId = 6) {
    BackEndExternalDocumentResult t;
    t.documentGuid = id;
    if (value) {
        BackEndcustomFieldValueResult v;
        v.value = *value;
        v.documentGuid = id;
        v.field.customFieldId = fieldId;
        t.customFieldValues.push_back(v);
    }
    return t;
}

QStringList idsOf(const std::vector<BackEndExternalDocumentResult>& tasks) {
    QStringList out;
    for (const auto& t : tasks) out << t.documentGuid;
    return out;
}

}  // namespace

TEST(TaskBoardRecord, ReadsTheBackendsRecord) {
    struct Case {
        json hiddenIds;
        QStringList hidden;
    };
    // Null gives no entries, but an empty text gives one empty entry, because QString::split keeps
    // empty parts by default.
    const std::vector<Case> cases = {
        {nullptr, {}}, {"", {""}}, {"a,b", {"a", "b"}}, {"a,,b", {"a", "", "b"}}};
    for (const auto& c : cases) {
        json record = modelRecord();
        record["hiddenIds"] = c.hiddenIds;
        const TaskBoard b = TaskBoard::fromBackEnd(record);
        EXPECT_EQ(b.hiddenItems, c.hidden) << c.hiddenIds.dump();
    }
    const TaskBoard b = TaskBoard::fromBackEnd(modelRecord());
    ASSERT_TRUE(b.visibleCustomFields);
    QStringList names;
    for (const auto& f : *b.visibleCustomFields) names << f.customField.customFieldName;
    EXPECT_EQ(names, (QStringList{"A", "B", "C"}));
    EXPECT_EQ(b.libraryInfo, (TenantLibraryInfo{false, "T1", QString("L1")}));
    EXPECT_FALSE(b.isStringStatusField()) << "a select status";
    // A missing or mistyped required key fails the read.
    for (const char* key : {"id", "name", "documentType", "statusCustomField", "customFields",
                            "taskBoardMappedDocumentTypes"}) {
        // Each round starts from a fresh record, so exactly one key is missing at a time.
        json broken = modelRecord();
        broken.erase(key);
        EXPECT_THROW(TaskBoard::fromBackEnd(broken), std::exception) << key;
    }
    json mistyped = modelRecord();
    // A number written as text must be refused, not converted.
    mistyped["id"] = "7";
    EXPECT_THROW(TaskBoard::fromBackEnd(mistyped), std::exception);
    // A type without tenant id takes its library's connection.
    json noTenant = modelRecord();
    noTenant["documentType"].erase("tenantId");
    // The callback turns the library id it receives into the tenant, so "L1-T" shows both that it
    // was asked and with which id.
    const TaskBoard found =
        TaskBoard::fromBackEnd(noTenant, [](const QString& drive) { return drive + "-T"; });
    EXPECT_EQ(found.libraryInfo->tenantId, "L1-T");
}

TEST(TaskBoardRecord, WritesTheUpdateInput) {
    TaskBoard b = TaskBoard::fromBackEnd(modelRecord());
    // With neither an id nor a list of fields, the output must still carry both keys, as null and
    // as []. The record's null hiddenIds becomes an empty text.
    b.id.reset();
    b.visibleCustomFields.reset();
    const ordered_json m = b.toEditorMap();
    // Comparing the dumped text pins the order of the keys as well as their values.
    EXPECT_EQ(m.dump(),
              R"({"name":"Board","description":null,"taskBoardId":null,"documentTypeId":3,)"
              R"("statusCustomFieldId":5,"titleCustomFieldId":6,"hiddenIds":"",)"
              R"("visibleCustomFields":[],"mappedDocumentTypeIds":[]})");
    b.hiddenItems = {"x", "y"};
    EXPECT_EQ(b.toEditorMap()["hiddenIds"], "x,y");
    // One missing part of the three required ones is enough to throw, and isStringStatusField has
    // to cope with the same gap.
    b.statusCustomField.reset();
    EXPECT_THROW(b.toEditorMap(), std::exception);
    EXPECT_FALSE(b.isStringStatusField());
}

// The library board and the connection-wide board share tenant T1, so mixing up the two id lists
// would show. The third board has no place and must not appear in a result.
TEST(TaskBoardRecord, AdminBoardsFollowTheirPlace) {
    TaskBoardState s;
    TaskBoard library;
    library.name = "lib";
    library.libraryInfo = TenantLibraryInfo{false, "T1", QString("L1")};
    TaskBoard wide;
    wide.name = "wide";
    wide.libraryInfo = TenantLibraryInfo{true, "T1", std::nullopt};
    TaskBoard nowhere;
    nowhere.name = "nowhere";
    s.boards = {library, wide, nowhere};
    const auto names = [](const std::vector<TaskBoard>& boards) {
        QStringList out;
        for (const auto& b : boards) out << b.name;
        return out;
    };
    EXPECT_EQ(names(s.adminBoards({"T1"}, {})), QStringList{"wide"})
        << "a library board needs its library administered, not its connection";
    EXPECT_EQ(names(s.adminBoards({}, {"L1"})), QStringList{"lib"});
    // With both rights held, the result keeps the sequence of the boards in the state.
    EXPECT_EQ(names(s.adminBoards({"T1"}, {"L1"})), (QStringList{"lib", "wide"}));
}

TEST(TaskBoardSorting, OrdersByTheFieldsKind) {
    // Its title field has id 6 and kind 0, which the cases without a field of their own sort by as
    // text.
    TaskBoard board = TaskBoard::fromBackEnd(modelRecord());
    // Sorting needs only the id and the type number, so the other members keep their defaults.
    const auto field = [](int id, int kind) {
        BackEndcustomFieldResult f;
        f.customFieldId = id;
        f.typeNumber = kind;
        return f;
    };
    // As text, "10" would come before "2", so the expected orders prove a numeric comparison. The
    // two unparsable values "x" and "y" must keep their loaded order even when descending, where
    // comparing them as text would swap them.
    const std::vector<BackEndExternalDocumentResult> ints = {
        modelTask("ten", "10", 20), modelTask("none", std::nullopt, 20),
        modelTask("two", "2", 20),  modelTask("bad", "x", 20),
        modelTask("bad2", "y", 20), modelTask("minus", "-1", 20)};
    struct Case {
        const char* name;
        std::vector<BackEndExternalDocumentResult> items;
        std::optional<TaskBoardSorting> entry;
        QStringList expected;
    };
    // In field(20, 2) the first number is the field id and the second its kind. Among the doubles,
    // "1e1" reads as 10 and so follows 2.5; the dates mix a plain date with a date and time.
    const std::vector<Case> cases = {
        {"ints ascending: no value first, unparsable last in loaded order",
         ints,
         TaskBoardSorting{field(20, 2), true},
         {"none", "minus", "two", "ten", "bad", "bad2"}},
        {"ints descending: no value last",
         ints,
         TaskBoardSorting{field(20, 2), false},
         {"ten", "two", "minus", "bad", "bad2", "none"}},
        {"text by code units: B before a",
         {modelTask("a", "a"), modelTask("B", "B"), modelTask("b", "b")},
         std::nullopt,
         {"B", "a", "b"}},
        {"no field, descending: the title field",
         {modelTask("a", "a"), modelTask("c", "c"), modelTask("b", "b")},
         TaskBoardSorting{std::nullopt, false},
         {"c", "b", "a"}},
        {"dates",
         {modelTask("late", "2024-05-02T00:00:00", 21), modelTask("early", "2023-01-01", 21),
          modelTask("bad", "someday", 21)},
         TaskBoardSorting{field(21, 4), true},
         {"early", "late", "bad"}},
        {"doubles",
         {modelTask("b", "2.5", 22), modelTask("a", "1e1", 22), modelTask("c", "-0.5", 22)},
         TaskBoardSorting{field(22, 3), true},
         {"c", "b", "a"}},
        {"\"nan\" and \"inf\" count as unparsable, not as numbers",
         {modelTask("nan", "nan", 22), modelTask("b", "2.5", 22), modelTask("inf", "inf", 22),
          modelTask("a", "1", 22)},
         TaskBoardSorting{field(22, 3), true},
         {"a", "b", "nan", "inf"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(idsOf(sortItems(c.items, c.entry, board)), c.expected) << c.name;
    // Without a board no field is known, so even "10" and "2" stay as loaded.
    EXPECT_EQ(idsOf(sortItems(ints, std::nullopt, std::nullopt)), idsOf(ints)) << "no board";
    // Many unparsable values keep a valid order (a broken order would crash the sort).
    std::vector<BackEndExternalDocumentResult> many;
    // Indices divisible by 3 hold "5"; the others hold x1, x2, x4 and so on, which rank as
    // unparsed.
    for (int i = 0; i < 2000; ++i)
        many.push_back(modelTask(QString::number(i), i % 3 ? QString("x%1").arg(i) : "5", 20));
    const auto sorted = sortItems(many, TaskBoardSorting{field(20, 2), true}, board);
    EXPECT_EQ(sorted.size(), many.size());
    // The fives are equal among themselves, so the one loaded first, task 0, must lead.
    EXPECT_EQ(sorted.front().documentGuid, "0");
}
