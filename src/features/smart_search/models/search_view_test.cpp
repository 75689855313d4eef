/*
 * Checks the search view's reading and writing against golden JSON files and the sparse result
 * model against small hand-made results. The view tests break or extend a copy of one stored
 * record, so a failure points at the field that was changed. The condition test takes one row
 * through a series of edits, each assertion depending on the edits above it. The model tests give
 * hits ids equal to their positions, which makes each move after a delete readable from the id
 * alone.
 */
#include "models/search_view.h"

#include <gtest/gtest.h>

#include "features/smart_search/models/search_model.h"
#include "support/test_support.h"

using namespace corvanta;

namespace {

// Parses the file anew on each call and returns it by value, so a test may change its record
// without affecting another. Malformed JSON throws and fails the calling test.
json golden(const char* name) {
    return json::parse(
        test::readFile(test::sourcePath(QStringLiteral("src/features/smart_search/models/golden/") +
                                        QString::fromLatin1(name)))
            .toStdString());
}

}  // namespace

// The server's record reads into the view and the view writes the save request, both as the
// golden files hold them; the stored grid sort comes back.
TEST(SearchViewFormsTest, TheServerRecordAndTheSaveRequestMatchTheGoldenFiles) {
    const SearchView view = SearchView::fromResponseMap(golden("search_view_server.json"));
    EXPECT_EQ(view.id, 42);
    EXPECT_EQ(view.name, "2024");
    EXPECT_FALSE(view.isPublic);
    EXPECT_TRUE(view.isExtendedSearch());
    ASSERT_EQ(view.filterOperations.size(), 1u);
    EXPECT_EQ(view.filterOperations[0].filterOperator, FilterOperator::between);
    EXPECT_EQ(view.filterOperations[0].customField->customFieldName, "Due");
    EXPECT_TRUE(view.customFields.empty());
    // The golden record carries no grid sort; the second half of the test adds one.
    EXPECT_FALSE(view.tableSortOperation.has_value());
    EXPECT_EQ(json(view.toRequestMap()), golden("search_view_request.json"));

    // The sort is stored as JSON text inside the JSON record, so it is set as a string and has to
    // be parsed a second time by the read. Its type 3 is the one getType gives for TagsEdited
    // further down.
    json sorted = golden("search_view_server.json");
    sorted["tableSortOperationJsonText"] =
        R"({"type":3,"keyName":"TagsEdited","desc":true,"name":null})";
    const SearchView withSort = SearchView::fromResponseMap(sorted);
    ASSERT_TRUE(withSort.tableSortOperation.has_value());
    EXPECT_EQ(withSort.tableSortOperation->keyName, "TagsEdited");
}

// Every way a record can be unreadable fails the read (the connection then skips that view).
TEST(SearchViewFormsTest, UnreadableRecordsFail) {
    // Each entry replaces one field of a record that is otherwise readable: a number given as
    // text, a null, text that does not parse, or JSON of the wrong shape or with unknown numbers.
    const std::pair<const char*, json> breaks[] = {
        {"id", "7"},
        {"isPrivate", nullptr},
        {"filterOperationsJsonText", "not json"},
        {"filterOperationsJsonText", R"({"an":"object"})"},
        {"filterOperationsJsonText", R"([{"combineOperator":1,"filterOperator":42}])"},
        {"filterOperationsJsonText", R"([{"combineOperator":3}])"},
        {"orderOperationsJsonText", R"([{"type":"3","keyName":"x","desc":true}])"},
        {"selectedTagsJsonText", nullptr},
        {"tableSortOperationJsonText", "[1]"},
    };
    for (const auto& [key, value] : breaks) {
        // The expectation below does not stop the loop, so the trace is what tells which of the
        // entries was read without an error.
        SCOPED_TRACE(std::string(key) + " = " + value.dump());
        // A fresh record for each entry; with a shared one, the first break would make all later
        // reads fail as well and prove nothing about them.
        json record = golden("search_view_server.json");
        record[key] = value;
        EXPECT_THROW(SearchView::fromResponseMap(record), std::exception);
    }
}

// The default view follows the setting; the sort types of the grid's columns.
TEST(SearchViewFormsTest, TheDefaultViewFollowsTheSettingAndColumnsHaveTheirTypes) {
    const SortColumnDetails setting{QStringLiteral("TagsEdited"), SortDirection::descending};
    const SearchView a = SearchView::defaultView(setting);
    // Two views built from the same setting are equal, so nothing that differs from call to call
    // may enter the comparison.
    EXPECT_EQ(a, SearchView::defaultView(setting));
    EXPECT_EQ(a.tableSortOperation->type, 3);
    EXPECT_TRUE(a.tableSortOperation->desc);
    EXPECT_FALSE(a.isExtendedSearch());
    EXPECT_NE(a,
              SearchView::defaultView({QStringLiteral("DocumentName"), SortDirection::ascending}));
    // The last entry covers a column without a sort type, which gives -1.
    const std::pair<const char*, int> types[] = {{"DocumentName", 0}, {"FileModified", 3},
                                                 {"TagsEdited", 3},   {"TagsModifiedBy", 3},
                                                 {"LastChange", 4},   {"FileCreated", -1}};
    for (const auto& [key, type] : types) EXPECT_EQ(SearchGridColums::getType(key), type) << key;
}

// The stored, generic and sent forms of a condition; its validity.
TEST(SearchViewFormsTest, ConditionFormsAndValidity) {
    // The row starts as a range with only its first value set, which is not valid until the second
    // one follows below.
    BackEndFilterOperation row;
    row.keyName = QStringLiteral("12");
    row.filterOperator = FilterOperator::between;
    row.value1 = QStringLiteral("2024-03-05T14:30:00Z");
    row.displayValue1 = QStringLiteral("5 March");
    row.customField = BackEndcustomFieldResult{};
    row.customField->typeNumber = int(AutoFormFieldType::dateTime);
    EXPECT_FALSE(row.isValid());
    row.value2 = QString();
    // For a date-time field the sent form is the digits from year to minute: 2024-03-05T14:30:00Z
    // becomes 202403051430, without separators or seconds.
    EXPECT_EQ(json(row.toWireJson())["value1"], "202403051430");
    EXPECT_EQ(json(row.toWireJson())["value2"], "");
    // The display text and the field definition stay out of the sent form but are part of the
    // search request map, which is why only the latter can restore an equal row below.
    EXPECT_FALSE(json(row.toWireJson()).contains("displayValue1"));
    EXPECT_FALSE(json(row.toWireJson()).contains("customField"));
    EXPECT_EQ(json(row.toSearchRequestMap())["displayValue1"], "5 March");
    row.value2 = QStringLiteral("2024-03-06");
    EXPECT_TRUE(row.isValid());
    // A date without a time is sent as midnight, so 2024-03-06 gains 0000.
    EXPECT_EQ(json(row.toWireJson())["value2"], "202403060000");
    EXPECT_EQ(BackEndFilterOperation::fromJson(json(row.toSearchRequestMap())), row);
    // Unlike a range, equality is valid with its second value empty.
    row.filterOperator = FilterOperator::equals;
    row.value2.clear();
    EXPECT_TRUE(row.isValid());
    // The conversion goes by the field's type and not by how the text looks: in a string field the
    // same kind of date is sent unchanged.
    row.customField->typeNumber = int(AutoFormFieldType::string);
    row.value1 = QStringLiteral("2024-03-05");
    EXPECT_EQ(json(row.toWireJson())["value1"], "2024-03-05");
}

// The sparse result: the slots of a page, deletes moving later hits up, no slot per hit.
TEST(SearchModelTest, PagesAreSlicesOfTheLoadedHits) {
    SearchModel model;
    // 130 slots make pages of 60, 60 and 10.
    model.totalItems = model.slotCount = 130;
    std::vector<BackEndExternalDocumentResult> page(60);
    for (int i = 0; i < 60; ++i) page[std::size_t(i)].documentGuid = QString::number(120 + i);
    // 60 hits are offered from position 120 on, but only positions 120 to 129 exist, so 10 are
    // kept.
    model.place(120, page);
    EXPECT_EQ(model.loadedCount(), 10);
    model.curPage = 2;
    EXPECT_EQ(model.curPageItems().size(), 10u);
    EXPECT_EQ(model.curPageItems()[0]->documentGuid, "120");
    // Page 3 would start at position 180, past the last slot.
    model.curPage = 3;
    EXPECT_TRUE(model.curPageItems().empty());
    // Loading is read from the page flags and not from the hits: a page without a flag counts as
    // loading, just like one whose flag is false.
    EXPECT_TRUE(model.curPageLoading());
    model.loadedPages[3] = false;
    EXPECT_TRUE(model.curPageLoading());
    model.loadedPages[3] = true;
    EXPECT_FALSE(model.curPageLoading());
    // The hit at 122 moves to 121 and the slot count falls with it.
    model.removeHits(QStringLiteral("121"));
    EXPECT_EQ(model.slotCount, 129);
    EXPECT_EQ(model.at(121)->documentGuid, "122");

    // Across pages: a hit deleted on the first page moves the second page's first hit up into it;
    // a copy shares the pages, a model made anew with the same hits is equal.
    SearchModel two;
    two.totalItems = two.slotCount = 130;
    // Only the first two pages are filled; positions 120 to 129 stay without hits.
    for (int p = 0; p < 2; ++p) {
        std::vector<BackEndExternalDocumentResult> hits(60);
        for (int i = 0; i < 60; ++i)
            hits[std::size_t(i)].documentGuid = QString::number(p * 60 + i);
        two.place(p * 60, hits);
    }
    const SearchModel before = two;
    // From position 5 on, each slot now holds the hit that was one further: 59 holds 60 and 60
    // holds 61. Position 119 takes over from 120, which was never loaded, and so becomes null.
    two.removeHits(QStringLiteral("5"));
    EXPECT_EQ(two.loadedCount(), 119);
    EXPECT_EQ(two.at(59)->documentGuid, "60");
    EXPECT_EQ(two.pageItems(1).front()->documentGuid, "61");
    EXPECT_EQ(two.pageItems(1).back(), nullptr);
    EXPECT_EQ(before.loadedCount(), 120);
    EXPECT_EQ(before.at(5)->documentGuid, "5");
    SearchModel same;
    same.totalItems = same.slotCount = 130;
    // Placing the hits one at a time has to end in the same pages as placing them 60 at once.
    for (const auto& slot : before.loadedSlots()) same.place(slot.position, {*slot.hit});
    EXPECT_EQ(same, before);
    same.updateHit(QStringLiteral("70"), [](auto& hit) { hit.documentName = QStringLiteral("x"); });
    EXPECT_NE(same, before);
    EXPECT_FALSE(before.at(70)->documentName.has_value());
}
