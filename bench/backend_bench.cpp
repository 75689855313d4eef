// The backend client's hot paths: decoding 10,000 custom-field value records of documents into
// their tag chips (display text split into items, colour), and preparing the largest document
// (parse, insert `__typename`, print).
#include <benchmark/benchmark.h>

#include <QString>

#include "utils/backend/models/back_end_quick_result.h"
#include "utils/graphql/graphql_client.h"

using namespace corvanta;

namespace {

// Builds the records in the shape fromBackEnd reads, with text that depends only on the index, so
// two runs decode the same input. A braced list of pairs whose first members are strings becomes a
// JSON object in nlohmann, which is why the nested braces need no explicit object call.
json documentValues() {
    json values = json::array();
    for (int i = 0; i < 10000; ++i) {
        // The types cycle by four: record 4 gets type 4 and a timestamp, record 5 gets type 8 and
        // "alpha,beta,5", records 6 and 7 get type 0. Half of the records thus carry type 0.
        const int type = i % 4 == 0 ? 4 : (i % 4 == 1 ? 8 : 0);
        json items = json::array();
        // The order runs 4, 3, 2, 1 while the ids run 0 to 3, so array position and order
        // disagree.
        for (int k = 0; k < 4; ++k)
            items.push_back({{"text", "Option " + std::to_string(k)},
                             {"order", 4 - k},
                             {"id", k},
                             {"color", "#1e88e5"}});
        values.push_back(
            {{"value", type == 4 ? "2024-03-05T13:07:00Z" : "alpha,beta," + std::to_string(i)},
             {"documentGuid", "01ABCDEF" + std::to_string(i)},
             {"customField",
              {{"customFieldName", "Field " + std::to_string(i % 50)},
               {"customFieldId", i % 50},
               {"type", "string"},
               {"customFieldTypeENumber", type},
               {"tenantId", "tenant-1"},
               {"driveId", "b!drive-1"},
               {"customFieldSelectionItems", items},
               {"numberDisplayFormat", "DOT_THOUSANDS_COMMA_DECIMALS"}}}});
    }
    return values;
}

// The text is only prepared here, not sent, so its variables need no values. Two root fields with
// nested selections give the preparation several levels to walk.
const char* kLargestDocument = R"(
query ($docIds: [String!]!, $driveIds: [String!]) {
  getDocumentTypesByIds(docIds: $docIds, driveIds: $driveIds) {
    name description documentLibraryGuid namingTemplate pathTemplate documentTypeId tenantId
    isActive isAiDetectionEnabled isTenantGlobal aIActionType aIScanPageNumber allowSubfolders
    isListType additionalTenants
    documentLibrary { tenantId documentLibraryGuid siteName }
    tagGroups { name guid order }
    customFieldDocumentTypes {
      order required defaultValue workflowManaged overallSearch saveHistory mappedField
      dateFormat isAiKeyColumn isAiPredictionColumn isAiContectColumn isExifTag
      isAiImageLabelingTag exifKey group
      customField {
        customFieldName customFieldId type customFieldTypeENumber tenantId driveId info
        numberDisplayFormat customNumberPattern decimalDigits isAiImageLabelingTag mailOption
        exifKey
        customFieldSelectionItems { text color order id info }
      }
    }
  }
  getCustomFieldValues(docIds: $docIds) {
    value documentGuid
    customField { customFieldName customFieldId customFieldTypeENumber driveId
      customFieldSelectionItems { text color order id } }
  }
})";

void BM_DecodeValuesWithChips(benchmark::State& state) {
    // Built before the loop, so making the JSON stays out of the figure.
    const json values = documentValues();
    for (auto _ : state) {
        std::vector<BackEndQuickResult> chips;
        // Room for the 10,000 chips is taken at once, so no chip is moved by a growing vector.
        chips.reserve(values.size());
        for (const auto& v : values) {
            const auto value = BackEndcustomFieldValueResult::fromBackEnd(v);
            BackEndQuickResult chip;
            chip.text = value.getValueString();
            chip.value = value.value;
            chip.tagType = TagType::customField;
            // Needs a list with at least one item, as front() on an empty one is undefined;
            // documentValues therefore gives four items to records of every type.
            chip.fieldColor = value.field.dropdownItems->front().color;
            std::vector<QString> items;
            for (const auto& part : chip.text.split(QLatin1Char(','))) items.push_back(part);
            chip.multiTagItems = std::move(items);
            chip.customField = value.field;
            benchmark::DoNotOptimize(chip.color());
            chips.push_back(std::move(chip));
        }
        benchmark::DoNotOptimize(chips.data());
    }
    // Counts records, not passes: 3 iterations count as 30,000 items.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(values.size()));
}
BENCHMARK(BM_DecodeValuesWithChips)->Unit(benchmark::kMillisecond);

void BM_PrepareLargestDocument(benchmark::State& state) {
    const QString document = QString::fromUtf8(kLargestDocument);
    for (auto _ : state) benchmark::DoNotOptimize(graphql::prepareDocument(document));
}
BENCHMARK(BM_PrepareLargestDocument)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
