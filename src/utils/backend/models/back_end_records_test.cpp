/*
 * Tests how document types, custom fields, chips and search pages are read from server JSON and
 * written back in local form. The helpers build server records whose values are picked so that
 * defaults, sorting and precedence show in the result; tests copy such a record and change one key
 * to provoke a failure. Expected values therefore depend on the helpers' literals, and a change
 * there must be followed through the assertions.
 */
#include <gtest/gtest.h>

#include "utils/backend/models/back_end_document_type.h"
#include "utils/backend/models/back_end_quick_result.h"
#include "utils/backend/models/back_end_search.h"
#include "utils/json_fields.h"

using namespace corvanta;

namespace {

// The selection items are deliberately listed with the orders 3, 1, 2, so that a reader which
// keeps the incoming order is noticed. Only the item "a" has a colour.
json serverField(int id, int typeNumber) {
    return {{"customFieldName", "Field " + std::to_string(id)},
            {"customFieldId", id},
            {"type", "t"},
            {"customFieldTypeENumber", typeNumber},
            {"tenantId", "T1"},
            {"driveId", "D1"},
            {"customFieldSelectionItems",
             {{{"text", "c"}, {"order", 3}, {"id", 3}},
              {{"text", "a"}, {"order", 1}, {"id", 1}, {"color", "#ff0000"}},
              {{"text", "b"}, {"order", 2}, {"id", 2}}}},
            {"numberDisplayFormat", "DOT_THOUSANDS_COMMA_DECIMALS"},
            {"mailOption", 2},
            {"exifKey", "Model"}};
}

// Wraps a field in its placement within a document type. A null dateFormat is sent as a JSON null
// under the key, not as a missing key.
json serverPlacement(int id, int typeNumber, const char* dateFormat) {
    return {{"order", id},
            {"required", true},
            {"defaultValue", "x"},
            {"customField", serverField(id, typeNumber)},
            {"workflowManaged", false},
            {"overallSearch", true},
            {"mappedField", 4},
            {"dateFormat", dateFormat ? json(dateFormat) : json()},
            {"isAiKeyColumn", false},
            {"isAiPredictionColumn", true},
            {"isAiContectColumn", false},
            {"group", "g1"}};
}

// Carries two different tenant ids, its own and the library's, to show which one is used. Keys
// such as "tagGroups", "isTenantGlobal" and "allowSubfolders" are left out on purpose, as the
// first test checks their defaults.
json serverType() {
    return {{"name", "Invoice"},
            {"description", "desc"},
            {"documentLibraryGuid", "D1"},
            {"namingTemplate", "[[!42]]-[[!-9999]]"},
            {"pathTemplate", "/a/[[!42]]"},
            {"documentTypeId", 7},
            {"documentLibrary", {{"tenantId", "T-lib"}}},
            {"tenantId", "T-own"},
            {"isActive", true},
            {"isAiDetectionEnabled", false},
            {"customFieldDocumentTypes",
             {serverPlacement(1, 4, "dd.MM.yyyy|yyyy"), serverPlacement(42, 9, nullptr)}},
            {"aIActionType", "LAST"},
            {"aIScanPageNumber", 3},
            {"isListType", false},
            {"additionalTenants", 5}};
}

}  // namespace

TEST(BackEndRecords, ReadServerRecordsWithTheirDefaultsAndRoundTripTheLocalJson) {
    const auto type = BackEndDocumentTypeResult::fromBackEnd(serverType());
    EXPECT_EQ(type.tenantId, QStringLiteral("T-lib"));  // the nested library wins
    EXPECT_TRUE(type.tagGroups.empty());
    EXPECT_FALSE(type.isTenantGlobal);
    EXPECT_FALSE(type.allowSubfolders);
    // The server record has no "info" key; the text comes from its "description".
    EXPECT_EQ(type.info, QStringLiteral("desc"));
    EXPECT_EQ(type.additionalTenants, QStringLiteral("5"));  // text form of a number
    // The single "aIScanPageNumber" of 3 fills both ends of the page range.
    EXPECT_EQ(type.aiScanPageNumberFirst, 3);
    EXPECT_EQ(type.aiScanPageNumberLast, 3);
    // An assertion that stops the test, because the next lines index into the list.
    ASSERT_EQ(type.customFields.size(), 2u);
    const auto& date = type.customFields[0];
    EXPECT_TRUE(date.saveHistory);  // absent gives true
    EXPECT_EQ(date.groupGuid, QStringLiteral("g1"));
    ASSERT_TRUE(date.customField.dropdownItems);
    std::vector<QString> order;
    for (const auto& i : *date.customField.dropdownItems) order.push_back(i.text);
    // The items came with the orders 3, 1, 2 for c, a, b; sorted by order they read a, b, c.
    EXPECT_EQ(order, (std::vector<QString>{"a", "b", "c"}));
    EXPECT_EQ(date.customField.numberDisplayFormat, NumberDisplayFormat::dotThousandsCommaDecimals);
    EXPECT_EQ(date.customField.mailOption, EmailOption::to);

    // Local JSON: every record back unchanged, "aiScanType" as its text.
    const json local = type.toJson();
    EXPECT_EQ(local["aiScanType"], "LAST");
    EXPECT_EQ(BackEndDocumentTypeResult::fromJson(local), type);
    // The second round trip also passes through text, which would show a value that survives only
    // as an in-memory JSON type.
    EXPECT_EQ(BackEndDocumentTypeResult::fromJson(json::parse(local.dump())), type);

    // Every optional member is filled, so the comparison after the round trip covers the nested
    // field and document type too.
    BackEndQuickResult chip{"Invoice",
                            "7",
                            TagType::documentType,
                            date.customField,
                            "#1e88e5",
                            std::vector<QString>{"a", "b"},
                            7,
                            type};
    EXPECT_EQ(BackEndQuickResult::fromJson(chip.toJson()), chip);

    // The local forms keep their keys in the records' field order (the export file shows it).
    std::vector<std::string> keys;
    // Kept as ordered_json, because plain json sorts its keys and would hide the order under test.
    const ordered_json written = type.toJson();
    for (const auto& item : written.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"name",
                                              "description",
                                              "documentLibraryGuid",
                                              "namingTemplate",
                                              "pathTemplate",
                                              "documentTypeId",
                                              "tenantId",
                                              "isActive",
                                              "isAiActive",
                                              "isTemplate",
                                              "isTenantGlobal",
                                              "info",
                                              "customFields",
                                              "tagGroups",
                                              "aiScanType",
                                              "aiScanPageNumberFirst",
                                              "aiScanPageNumberLast",
                                              "allowSubfolders",
                                              "isListType",
                                              "additionalTenants"}));
    // Compares the exact text, which fixes the key order and shows that an absent info is still
    // written as null.
    EXPECT_EQ(
        (BackEndCustomFieldSelectionItem{"Paid", "#43A047", 2, 9, std::nullopt}.toJson().dump()),
        R"({"text":"Paid","color":"#43A047","order":2,"id":9,"info":null})");

    // Editor map: the scan page whatever the type, groups only with a guid, "isExifTag".
    auto edited = type;
    // One group with a guid and one without; the editor map must keep just the first, hence the
    // size of 1 below.
    edited.tagGroups = {{QStringLiteral("kept"), QStringLiteral("g1"), 0},
                        {std::nullopt, std::nullopt, 1}};
    const json editor = edited.toEditorMap();
    EXPECT_EQ(editor["aIScanPageNumber"], 3);
    EXPECT_EQ(editor["aIScanType"], "LAST");
    EXPECT_EQ(editor["tagGroups"].size(), 1u);
    EXPECT_EQ(editor["customFields"][0]["customFieldId"], 1);
    EXPECT_EQ(editor["customFields"][0]["dateFormat"], "dd.MM.yyyy|yyyy");
    // The server field has the "exifKey" Model, while a new item has been given none, so the two
    // flags must differ.
    EXPECT_EQ(date.customField.toEditorMap()["isExifTag"], true);
    EXPECT_EQ(BackEndcustomFieldResult::newItem().toEditorMap()["isExifTag"], false);
    EXPECT_EQ(BackEndcustomFieldResult::newItem().toEditorMap()["numberInputFormat"], 1);
}

// Separates the two kinds of failure: a missing required key throws RecordTypeError, an unknown
// enumeration name RecordArgumentError. The number display format is the lenient exception, as an
// unknown text there gives a default.
TEST(BackEndRecords, FailTheReadOnMissingFieldsAndUnknownEnumerationValues) {
    auto noId = serverType();
    noId.erase("documentTypeId");
    EXPECT_THROW(BackEndDocumentTypeResult::fromBackEnd(noId), RecordTypeError);
    auto badScan = serverType();
    badScan["aIActionType"] = "SOME";
    // A try block in place of EXPECT_THROW, since the message is examined as well. It must quote
    // the rejected "SOME" and also mention "FIRST", which does not occur in the input.
    try {
        BackEndDocumentTypeResult::fromBackEnd(badScan);
        // Fails the test if the read above did not throw.
        FAIL();
    } catch (const RecordArgumentError& e) {
        EXPECT_NE(std::string(e.what()).find("SOME"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("FIRST"), std::string::npos);
    }
    auto otherFormat = serverField(1, 2);
    // An unknown format falls back to comma thousands with a dot decimal, whereas a missing key,
    // tested next, leaves the member without a value.
    otherFormat["numberDisplayFormat"] = "ANYTHING";
    EXPECT_EQ(BackEndcustomFieldResult::fromBackEnd(otherFormat).numberDisplayFormat,
              NumberDisplayFormat::commaThousandsDotDecimals);
    otherFormat.erase("numberDisplayFormat");
    EXPECT_EQ(BackEndcustomFieldResult::fromBackEnd(otherFormat).numberDisplayFormat, std::nullopt);
    EXPECT_THROW(BackEndQuickResult::fromJson({{"text", "a"}, {"value", "b"}, {"tagType", "x"}}),
                 RecordArgumentError);
}

// One text holds two date formats separated by a bar. The first table splits such texts, the
// second joins two halves again and fills in what is missing.
TEST(BackEndRecords, DateFormatPairReadsAndWritesBothHalves) {
    struct Read {
        std::optional<QString> text;
        std::optional<QString> first, second;
    };
    // A text without a bar serves as both halves, an empty half reads as none, and a text with
    // three parts gives neither half.
    const Read reads[] = {
        {"dd.MM.yyyy|yyyy/MM", "dd.MM.yyyy", "yyyy/MM"},
        {"dd.MM.yyyy", "dd.MM.yyyy", "dd.MM.yyyy"},
        {"|yyyy", std::nullopt, "yyyy"},
        {"a|b|c", std::nullopt, std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& r : reads) {
        EXPECT_EQ(BackEndCustomFieldOrder::getDateFormat(r.text, false), r.first);
        EXPECT_EQ(BackEndCustomFieldOrder::getDateFormat(r.text, true), r.second);
    }
    struct Write {
        int typeNumber;
        std::optional<QString> format, path, joined;
    };
    // A missing half gets a default chosen by the field's type number: type 4 without a path
    // format yields "yyyy-MM-dd" after the bar, type 5 without a first format "yyyy-MM-dd HH:mm"
    // before it. Type 0 has no default, so its second half stays empty, and two missing halves
    // give no text at all.
    const Write writes[] = {
        {4, "dd.MM.yyyy", std::nullopt, "dd.MM.yyyy|yyyy-MM-dd"},
        {5, std::nullopt, "yyyy", "yyyy-MM-dd HH:mm|yyyy"},
        {6, std::nullopt, "H", "HH:mm|H"},
        {0, "x", std::nullopt, "x|"},
        {4, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& w : writes) {
        BackEndCustomFieldOrder o;
        o.customField.typeNumber = w.typeNumber;
        o.dateFormat = w.format;
        o.dateFormatPath = w.path;
        EXPECT_EQ(o.getDateFormatString(), w.joined);
    }
}

// A search page reads a field's definition once for all its values, yet a document whose
// definition of that field differs (another name, other options) gets its own.
TEST(BackEndRecords, ASearchPageReadsEachDefinitionOfAFieldAsItIs) {
    // The id stays 5 for each definition, so the id alone cannot tell them apart; only the name
    // and the options vary.
    const auto field = [](const char* name, json options) {
        return json{{"customFieldId", 5},
                    {"customFieldName", name},
                    {"customFieldTypeENumber", 7},
                    {"customFieldSelectionItems", std::move(options)},
                    {"tenantId", "T1"}};
    };
    // "Done" is listed second but has order 0, so it must come first after sorting.
    const json open = json::array(
        {{{"id", 1}, {"text", "Open"}, {"order", 1}}, {{"id", 2}, {"text", "Done"}, {"order", 0}}});
    const json renamed = field("State", open);
    const json fewer = field("Status", json::array({{{"id", 1}, {"text", "Open"}, {"order", 0}}}));
    // The first two are equal, the next two differ in name and in options, and the last returns to
    // the first definition. This catches a reader that reuses whatever it saw first or last for
    // the id.
    const std::vector<json> definitions{field("Status", open), field("Status", open), renamed,
                                        fewer, field("Status", open)};
    json docs = json::array();
    for (std::size_t i = 0; i < definitions.size(); ++i)
        docs.push_back({{"documentGuid", "d" + std::to_string(i)},
                        {"documentName", "Doc"},
                        {"customFieldValues",
                         {{{"value", "Open"},
                           {"customFieldId", 5},
                           {"documentGuid", "d" + std::to_string(i)},
                           {"customField", definitions[i]}}}}});
    const BackEndSearchResultV2 page = BackEndSearchResultV2::fromBackEnd(
        {{"documents", docs}, {"totalItemsCount", 5}, {"pageSize", 5}, {"pageIndex", 0}});
    ASSERT_EQ(page.files.size(), definitions.size());
    for (std::size_t i = 0; i < definitions.size(); ++i) {
        ASSERT_EQ(page.files[i].customFieldValues.size(), 1u) << i;
        // The expected value is the same definition read on its own, outside a page.
        EXPECT_EQ(page.files[i].customFieldValues[0].field,
                  BackEndcustomFieldResult::fromBackEnd(definitions[i]))
            << i;
    }
    EXPECT_EQ(page.files[2].customFieldValues[0].field.customFieldName, "State");
    ASSERT_TRUE(page.files[3].customFieldValues[0].field.dropdownItems);
    EXPECT_EQ(page.files[3].customFieldValues[0].field.dropdownItems->size(), 1u);
    ASSERT_TRUE(page.files[0].customFieldValues[0].field.dropdownItems);
    EXPECT_EQ(page.files[0].customFieldValues[0].field.dropdownItems->front().text, "Done")
        << "the options sorted by their order";
}
