// The lists of document types and tags at size, on the offscreen platform.
//  - All tags (5,000) and the management dialog (2,000 types): from the backend's answer text to
//    the shown rows, then one filter keystroke; against the floor of nlohmann parsing the same
//    text into the names of a bare QListView over a QSortFilterProxyModel, with the same
//    keystroke. Ratio at most 3: the rows are painted by a delegate, not a widget each.
//  - Reading 2,000 types into records against nlohmann parsing the same text: ratio at most 3.
//  - A drop in a tag list of 300 fields (the dropped row moved and the chips renumbered) against
//    a bare QListView's move of one row, each until laid out and drawn: at most 3 and within a
//    frame (16 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QStringListModel>
#include <cstdio>

#include "brief_run.h"
#include "features/document_types_management/cubit/document_type_edit/document_type_edit_cubit.h"
#include "features/document_types_management/widgets/document_type_edit_tags.h"
#include "features/document_types_management/widgets/document_types_settings_dialog.h"
#include "features/tags_management/widgets/all_tags_list.h"
#include "floor_ratio.h"
#include "utils/backend/models/back_end_document_type.h"
#include "utils/clock.h"

using namespace corvanta;

namespace {

// The sizes are fixed during static initialisation, before main, so the brief-run variable must be
// in the environment when the process starts.
const int kTags = bench::fullOrBrief(5000, 200);
const int kTypes = bench::fullOrBrief(2000, 100);
const int kFields = bench::fullOrBrief(300, 30);
// How often each side is repeated for its median; a brief run takes a single sample.
const int kRuns = bench::fullOrBrief(9, 1);

// Ids start at 1000 and names carry the index, so the filter text "12" finds some rows and hides
// others. Every third field has a null driveId (0, 3, 6), and the types cycle through 0 to 10, so
// the reader meets both the null and the set case.
json fieldJson(int i) {
    return {{"customFieldId", 1000 + i},
            {"tenantId", "T1"},
            {"customFieldName", QStringLiteral("Field %1 Rechnung").arg(i).toStdString()},
            {"driveId", i % 3 ? json("lib-1") : json(nullptr)},
            {"customFieldTypeENumber", i % 11},
            {"numberDisplayFormat", nullptr},
            {"mailOption", nullptr},
            {"customNumberPattern", nullptr},
            {"decimalDigits", 2},
            {"info", "help"},
            {"createdTime", "2026-01-01T00:00:00Z"},
            {"isExifTag", false},
            {"isAiImageLabelingTag", false},
            {"exifKey", nullptr},
            {"customFieldSelectionItems", json::array({{{"color", "#ff0000"},
                                                        {"id", i},
                                                        {"info", nullptr},
                                                        {"order", 0},
                                                        {"text", "Open"}}})}};
}

// Each type repeats the same five fields, ids 1000 to 1004, of which the first two are required.
// The ids 1000 and 1001 named in the two templates are therefore among the type's own fields.
json typeJson(int i) {
    json fields = json::array();
    for (int f = 0; f < 5; ++f)
        fields.push_back({{"group", "g"},
                          {"order", f},
                          {"required", f < 2},
                          {"defaultValue", nullptr},
                          {"workflowManaged", false},
                          {"isAiPredictionColumn", false},
                          {"isAiContectColumn", false},
                          {"isExifTag", false},
                          {"isAiImageLabelingTag", false},
                          {"exifKey", nullptr},
                          {"isAiKeyColumn", false},
                          {"saveHistory", true},
                          {"dateFormat", "dd.MM.yyyy|yyyy"},
                          {"overallSearch", false},
                          {"mappedField", nullptr},
                          {"customField", fieldJson(f)}});
    // The library "lib-1" and the tenant "T1" are the same values that BM_ManagementAnswerToRows
    // hands to administeredTypes; change them in both places together.
    return {{"documentTypeId", i},
            {"name", QStringLiteral("Type %1 Rechnung").arg(i).toStdString()},
            {"description", "A type"},
            {"documentLibrary", {{"tenantId", "T1"}}},
            {"customFieldDocumentTypes", fields},
            {"namingTemplate", "[[!1000]]"},
            {"isAiDetectionEnabled", false},
            {"documentLibraryGuid", "lib-1"},
            {"pathTemplate", "Invoices/[[!1001]]"},
            {"isTenantGlobal", false},
            {"aIActionType", nullptr},
            {"aIScanPageNumber", 1},
            {"isListType", false},
            {"additionalTenants", nullptr},
            {"allowSubfolders", false},
            {"tenantId", "T1"},
            {"isActive", true},
            {"tagGroups", json::array({{{"name", "G"}, {"guid", "g"}, {"order", 0}}})}};
}

// Puts `count` elements under data and the given field name, and returns text rather than JSON, so
// that both sides of a comparison have to parse it themselves.
std::string answerText(const char* field, int count, json (*element)(int)) {
    json list = json::array();
    for (int i = 0; i < count; ++i) list.push_back(element(i));
    // The doubled braces matter: {{field, list}} is an object with one key, while {field, list}
    // would be an array of two elements.
    return json{{"data", {{field, list}}}}.dump();
}

// The floor: the names of the answer into a bare list over a filter proxy, shown, and one
// keystroke.
double floorSeconds(const std::string& text, const char* field, const char* nameKey) {
    // Model, proxy and view are made anew in each run, as the measured side makes its list anew,
    // so no run starts with rows or a filter left from the one before. They are destroyed in
    // reverse order, the view before the proxy and the proxy before the model it reads.
    return bench::medianSeconds(kRuns, [&] {
        QStringListModel model;
        QSortFilterProxyModel proxy;
        proxy.setSourceModel(&model);
        proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
        QListView view;
        view.setModel(&proxy);
        // Lets the view take one row's size for all of them instead of measuring thousands, which
        // keeps the floor low.
        view.setUniformItemSizes(true);
        view.resize(600, 600);
        // Shown while still empty, as the measured lists are, so that filling a visible view is
        // part of both figures.
        view.show();
        const json answer = json::parse(text);
        QStringList names;
        for (const json& e : answer.at("data").at(field))
            names << QString::fromStdString(e.at(nameKey).get<std::string>());
        model.setStringList(names);
        // Handles the pending events of the filled list before the filter is set; without it the
        // work for the full list and for the filtered one could merge into one pass.
        QCoreApplication::processEvents();
        // Matches "12" anywhere in the name: of the 200 names of a brief run, 12, 112 and 120 to
        // 129 stay, twelve rows.
        proxy.setFilterFixedString(QStringLiteral("12"));
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(proxy.rowCount());
    });
}

void report(benchmark::State& state, double ours, double floor, const char* what) {
    bench::reportAgainstFloor(state, ours, floor, what);
}

// The answer text is made once, outside both timed parts. The measured side then parses it, reads
// the records, sorts them, turns them into rows and filters, while floorSeconds does the parse,
// the names and the same filter on the same text.
void BM_AllTagsAnswerToRows(benchmark::State& state) {
    const std::string text = answerText("allCustomFields", kTags, fieldJson);
    for (auto _ : state) {
        const double ours = bench::medianSeconds(kRuns, [&] {
            RecordListView list(QStringLiteral("tags"));
            list.resize(600, 600);
            list.show();
            const json answer = json::parse(text);
            std::vector<BackEndcustomFieldResult> tags;
            for (const json& e : answer.at("data").at("allCustomFields"))
                tags.push_back(BackEndcustomFieldResult::fromBackEnd(e));
            // Compares names without regard to case, character by character, so "Field 10
            // Rechnung" comes before "Field 2 Rechnung". Being stable, the sort keeps the answer's
            // order for names that differ only in case. The lowered copies are made in each
            // comparison and count towards the measured time.
            std::stable_sort(tags.begin(), tags.end(), [](const auto& a, const auto& b) {
                return a.customFieldName.toLower() < b.customFieldName.toLower();
            });
            std::vector<RecordRow> rows;
            rows.reserve(tags.size());
            for (const auto& t : tags) rows.push_back(tagRow(t, nullptr, false));
            list.model()->setRows(std::move(rows));
            // Same two steps as the floor: the full list is handled first, then the keystroke, so
            // both sides do their event handling at the same points.
            QCoreApplication::processEvents();
            list.search()->setText(QStringLiteral("12"));
            QCoreApplication::processEvents();
            benchmark::DoNotOptimize(list.proxy()->rowCount());
        });
        // The floor is taken right after the measured side, in the same process and from the same
        // text, so the ratio depends less on the machine than either time does.
        report(state, ours, floorSeconds(text, "allCustomFields", "customFieldName"),
               "all tags, answer to rows and a keystroke");
    }
}
// One iteration is enough because the body repeats each side kRuns times itself; more would
// multiply the whole comparison. The time the library takes spans both sides and is not the figure
// to read.
BENCHMARK(BM_AllTagsAnswerToRows)->Iterations(1)->Unit(benchmark::kMillisecond);

// Differs from the tags case in its input and in the step between records and rows: each type
// brings five nested fields, which are parsed and read although the floor picks only the type's
// name out of the same text.
void BM_ManagementAnswerToRows(benchmark::State& state) {
    const std::string text = answerText("documentTypesByDriveGuids", kTypes, typeJson);
    for (auto _ : state) {
        const double ours = bench::medianSeconds(kRuns, [&] {
            RecordListView list(QStringLiteral("types"));
            list.resize(600, 600);
            list.show();
            const json answer = json::parse(text);
            std::vector<BackEndDocumentTypeResult> types;
            for (const json& e : answer.at("data").at("documentTypesByDriveGuids"))
                types.push_back(BackEndDocumentTypeResult::fromBackEnd(e));
            // The records are moved in, so the list is not copied on the way in; `types` holds the
            // result afterwards and must not be read in between.
            types = administeredTypes(std::move(types), {"lib-1"}, {"T1"});
            std::vector<RecordRow> rows;
            rows.reserve(types.size());
            for (const auto& t : types) rows.push_back(documentTypeRow(t, nullptr));
            list.model()->setRows(std::move(rows));
            QCoreApplication::processEvents();
            list.search()->setText(QStringLiteral("12"));
            QCoreApplication::processEvents();
            benchmark::DoNotOptimize(list.proxy()->rowCount());
        });
        report(state, ours, floorSeconds(text, "documentTypesByDriveGuids", "name"),
               "management dialog, answer to rows and a keystroke");
    }
}
BENCHMARK(BM_ManagementAnswerToRows)->Iterations(1)->Unit(benchmark::kMillisecond);

// No window is involved. The measured side contains a whole parse of its own, so a ratio near 1
// would mean that building the records costs almost nothing, and a ratio of 3 that it costs twice
// the parse.
void BM_ReadingTypes(benchmark::State& state) {
    const std::string text = answerText("documentTypesByDriveGuids", kTypes, typeJson);
    for (auto _ : state) {
        const double ours = bench::medianSeconds(kRuns, [&] {
            const json answer = json::parse(text);
            std::vector<BackEndDocumentTypeResult> types;
            for (const json& e : answer.at("data").at("documentTypesByDriveGuids"))
                types.push_back(BackEndDocumentTypeResult::fromBackEnd(e));
            benchmark::DoNotOptimize(types.size());
        });
        const double floor = bench::medianSeconds(kRuns, [&] {
            const json answer = json::parse(text);
            // The size is that of the outermost object, which is 1; it is read only so that the
            // parse has a use the optimiser must respect.
            benchmark::DoNotOptimize(answer.size());
        });
        report(state, ours, floor, "reading types against parsing their text");
    }
}
BENCHMARK(BM_ReadingTypes)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_DropInTagList(benchmark::State& state) {
    // Declared before the cubit and the widget that are built on it, so it is destroyed after
    // them; the cubit likewise outlives the tags.
    SystemClock clock;
    BackEndDocumentTypeResult type;
    type.name = "T";
    // The one group has the guid "g", and the loop below gives that guid to every field, so they
    // all belong to it.
    type.tagGroups = {{QString("G"), QString("g"), 0}};
    for (int i = 0; i < kFields; ++i) {
        BackEndCustomFieldOrder p;
        // Order equals position and the ids are unique, so the list starts out in a well-defined
        // order.
        p.order = i;
        p.groupGuid = "g";
        p.customField.customFieldId = 1000 + i;
        p.customField.customFieldName = QStringLiteral("Field %1").arg(i);
        type.customFields.push_back(p);
    }
    DocumentTypeEditCubit cubit(type, {}, clock);
    DocumentTypeEditTags tags(cubit, {});
    tags.resize(500, 700);
    tags.show();
    // The first layout and drawing happen here, before the loop, so that the drops are measured on
    // a list already on show. The bare view gets the same treatment, size and names.
    QCoreApplication::processEvents();
    QStringListModel model;
    QStringList names;
    for (int i = 0; i < kFields; ++i) names << QStringLiteral("Field %1").arg(i);
    model.setStringList(names);
    QListView view;
    view.setModel(&model);
    view.resize(500, 700);
    view.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        // Turned after each move by both lambdas, so the moves alternate between first to last and
        // last to first. Each one crosses the whole list, and two in a row bring the starting
        // order back.
        bool flip = false;
        // Each drop until its list is laid out and drawn: a view lays out on a timer and draws
        // on the next turn, which a single turn of the loop would leave to whatever runs next.
        const auto settle = [] {
            for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        };
        const double ours = bench::medianSeconds(kRuns, [&] {
            // With 300 fields the calls are reorder(0, 299) and then reorder(299, 0).
            tags.reorder(flip ? kFields - 1 : 0, flip ? 0 : kFields - 1);
            flip = !flip;
            settle();
        });
        const double floor = bench::medianSeconds(kRuns, [&] {
            // moveRows inserts before the row it is given, counted before the move, so the end of
            // the list is 300 here and not 299. With 299 the row would land last but one.
            model.moveRows({}, flip ? kFields - 1 : 0, 1, {}, flip ? 0 : kFields);
            flip = !flip;
            settle();
        });
        report(state, ours, floor, "a drop in the tag list against a bare list's move");
    }
}
BENCHMARK(BM_DropInTagList)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
