// Smart upload at size, on the offscreen platform.
//  - 2,000 document types listed in the dialog's type step and filtered by one keystroke,
//    against a bare QListView over a QSortFilterProxyModel with the same names and keystroke:
//    ratio at most 3.
//  - Planning 1,000 files (names and folders from the type's templates, unique names per
//    folder) against QString::replace of the same placeholders with the same values: ratio at
//    most 3. Also printed: the ratio against that replace plus plain value cleaning and
//    numbering of repeated targets, the work planning does on top.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QLineEdit>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QStringListModel>
#include <QTemporaryDir>
#include <cstdio>

#include "brief_run.h"
#include "features/smart_upload/widget/smart_upload_dialog.h"
#include "features/tags_management/widgets/all_tags_list.h"
#include "floor_ratio.h"
#include "utils/clock.h"

using namespace corvanta;

namespace {

// The first number of each pair is for a full run, the second for a brief one, where a single run
// with small lists only shows that the code still works.
const int kTypes = bench::fullOrBrief(2000, 100);
const int kFiles = bench::fullOrBrief(1000, 50);
const int kRuns = bench::fullOrBrief(9, 1);

// The digits are the only part that differs between names, so the filter text "12" picks by
// number: of 0 to 1999 it matches 139 names, such as 12, 112, 120 and 1200, and of the 100 names
// of a brief run only one.
QString typeName(int i) {
    return QStringLiteral("Type %1 Rechnung").arg(i);
}

// Takes both times in seconds and shows them in milliseconds: 0.030 against 0.012 gives 30.00 ms,
// 12.00 ms and ratio 2.50. A floor of zero gives ratio 0 instead of a division by zero.
void report(benchmark::State& state, double ours, double floor, const char* what) {
    state.counters["ms"] = ours * 1000;
    state.counters["floor_ms"] = floor * 1000;
    state.counters["ratio"] = floor > 0 ? ours / floor : 0;
    std::printf("%s: %.2f ms against %.2f ms, ratio %.2f\n", what, ours * 1000, floor * 1000,
                floor > 0 ? ours / floor : 0.0);
}

void BM_TypeListFilteredByAKeystroke(benchmark::State& state) {
    QTemporaryDir dir;
    QStringList paths;
    // Each file is closed, and its byte flushed, when `f` leaves scope at the end of a pass. The
    // folder and its files last until `dir` is destroyed, after all runs.
    for (const char* name : {"a.txt", "b.txt"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        f.open(QIODevice::WriteOnly);
        f.write("x");
        paths << f.fileName();
    }
    std::vector<BackEndDocumentTypeResult> types(kTypes);
    QStringList names;
    for (int i = 0; i < kTypes; ++i) {
        types[i].name = typeName(i);
        types[i].documentTypeId = i;
        names << types[i].name;
    }
    SystemClock clock;
    TenantInfo connection;
    connection.tenantId = QStringLiteral("T1");
    for (auto _ : state) {
        const double ours = bench::medianSeconds(kRuns, [&] {
            // Declared before the dialog, so it is destroyed after it. The clock it points to
            // lives outside the runs. Building and tearing down the dialog both happen inside the
            // measured function.
            SmartUploadDialogServices services;
            services.holder.clock = &clock;
            // `types` and `paths` are passed as lvalues, not moved, so each run starts from the
            // same full list.
            auto cubit = std::make_unique<SmartUploadCubit>(services.holder, types, paths,
                                                            connection, false);
            SmartUploadDialog dialog(std::move(cubit), services);
            dialog.resize(1200, 800);
            dialog.show();
            // Showing a window leaves layout and painting to the event loop; handling the events
            // here makes the dialog lay out the unfiltered list before the filter is set.
            QCoreApplication::processEvents();
            auto* details = dialog.details();
            // The text is set whole, so the filter goes to "12" in one change, not one for each
            // digit.
            details->typeFilter()->setText(QStringLiteral("12"));
            QCoreApplication::processEvents();
            benchmark::DoNotOptimize(details->typeList()->shownRows().size());
        });
        const double floor = bench::medianSeconds(kRuns, [&] {
            // Model, proxy and view are declared in this order so that they are destroyed in
            // reverse: the view goes first and never refers to a dead model.
            QStringListModel model;
            QSortFilterProxyModel proxy;
            proxy.setSourceModel(&model);
            proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
            QListView view;
            view.setModel(&proxy);
            view.resize(600, 800);
            view.show();
            // The copy shares its data with `names`, so it costs next to nothing. The model is
            // filled after the view is shown, so the rows arrive in a live view.
            QStringList copy = names;
            model.setStringList(copy);
            QCoreApplication::processEvents();
            proxy.setFilterFixedString(QStringLiteral("12"));
            QCoreApplication::processEvents();
            benchmark::DoNotOptimize(proxy.rowCount());
        });
        report(state, ours, floor, "2,000 document types listed and filtered");
    }
}
// One iteration is enough because medianSeconds repeats the work itself. The benchmark's own time
// column covers both sides together, so the result is in the counters.
BENCHMARK(BM_TypeListFilteredByAKeystroke)->Iterations(1)->Unit(benchmark::kMillisecond);

// The id ties three things together: field 5 is "[[!5]]" in the templates and "cf_5" among a
// file's values.
BackEndCustomFieldOrder benchField(int id, const QString& name, int kind) {
    BackEndCustomFieldOrder o;
    o.customField.customFieldId = id;
    o.customField.customFieldName = name;
    o.customField.typeNumber = kind;
    return o;
}

void BM_PlanningAThousandFiles(benchmark::State& state) {
    SmartUploadState s;
    BackEndDocumentTypeResult type;
    type.name = QStringLiteral("Invoice");
    type.documentTypeId = 10;
    type.customFields = {benchField(5, "Customer", 0), benchField(6, "Reference", 0),
                         benchField(7, "Year", 2)};
    type.namingTemplate = QStringLiteral("Invoice [[!6]] [[!5]]");
    type.pathTemplate = QStringLiteral("Invoices/[[!5]]/[[!7]]");
    s.selectedDocumentType = type;
    // The values repeat with periods 20, 300 and 5, so the whole target repeats every 300 files:
    // files 0, 300, 600 and 900 collide. A full run has 300 distinct targets in 20 folders, a
    // brief one no repeats. File 25 becomes "Invoice R-25 Customer 5" in "Invoices/Customer
    // 5/2020".
    for (int i = 0; i < kFiles; ++i) {
        s.filePath << QStringLiteral("/scan/file %1.pdf").arg(i);
        s.fbValues.push_back({{"cf_5", QStringLiteral("Customer %1").arg(i % 20)},
                              {"cf_6", QStringLiteral("R-%1").arg(i % 300)},
                              {"cf_7", QStringLiteral("%1").arg(2020 + i % 5)}});
    }
    const QString kKey5 = QStringLiteral("cf_5"), kKey6 = QStringLiteral("cf_6"),
                  kKey7 = QStringLiteral("cf_7");
    const QString kName5 = QStringLiteral("[[!5]]"), kName6 = QStringLiteral("[[!6]]"),
                  kName7 = QStringLiteral("[[!7]]");
    for (auto _ : state) {
        const double ours = bench::medianSeconds(kRuns, [&] {
            // A new plan for each run, or the files of earlier runs would count as repeats.
            UploadPlan plan;
            const std::vector<SmartUploadTarget> targets = s.targetsOfAllFiles();
            // Targets and paths are matched by index, so targetsOfAllFiles must answer one target
            // per file, in the order of `filePath`.
            for (int i = 0; i < kFiles; ++i)
                addToPlan(plan, targets[size_t(i)].folder,
                          {targets[size_t(i)].name, s.filePath[i], i});
            // Runs once all files are in, since a clash can only be seen against the complete
            // plan.
            makeNamesUnique(plan);
            benchmark::DoNotOptimize(plan.size());
        });
        // The floor the issue names: each file's placeholders replaced with QString::replace.
        const double floor = bench::medianSeconds(kRuns, [&] {
            QStringList out;
            for (int i = 0; i < kFiles; ++i) {
                const QVariantMap& v = s.fbValues[i];
                // Replacing changes this copy only; the template stays intact for the next file.
                QString name = *type.namingTemplate;
                name.replace(kName6, v.value(kKey6).toString());
                name.replace(kName5, v.value(kKey5).toString());
                QString path = type.pathTemplate;
                path.replace(kName5, v.value(kKey5).toString());
                path.replace(kName7, v.value(kKey7).toString());
                out << path + u'/' + name + QStringLiteral(".pdf");
            }
            benchmark::DoNotOptimize(out.size());
        });
        // Planning also cleans values and makes names unique ignoring case: the same replace,
        // with the least a plain program does for that (separators in values made blanks, ends
        // trimmed, repeats of a folded target counted and numbered).
        const double cleanFloor = bench::medianSeconds(kRuns, [&] {
            QStringList out;
            QHash<QString, int> seen;
            // Trimming comes last, so a separator at either end goes too: "/A\B" becomes " A B",
            // then "A B".
            const auto clean = [](QString t) {
                return t.replace(u'/', u' ').replace(u'\\', u' ').trimmed();
            };
            for (int i = 0; i < kFiles; ++i) {
                const QVariantMap& v = s.fbValues[i];
                const QString v5 = clean(v.value(kKey5).toString());
                const QString v6 = clean(v.value(kKey6).toString());
                const QString v7 = clean(v.value(kKey7).toString());
                QString name = *type.namingTemplate;
                name.replace(kName6, v6);
                name.replace(kName5, v5);
                QString path = type.pathTemplate;
                path.replace(kName5, v5);
                path.replace(kName7, v7);
                QString target = path + u'/' + name;
                // A new key starts at 0 and the old count is returned before it is raised, so
                // files 0, 300 and 600 get 0, 1 and 2. The first keeps its name; the others end in
                // "-001.pdf" and "-002.pdf".
                const int repeat = seen[(target + QStringLiteral(".pdf")).toCaseFolded()]++;
                if (repeat > 0)
                    target += QStringLiteral("-%1").arg(repeat, 3, 10, QLatin1Char('0'));
                out << target + QStringLiteral(".pdf");
            }
            benchmark::DoNotOptimize(out.size());
        });
        // Kept under names of their own, because `report` fills "ratio" with the figure against
        // the plain replace.
        state.counters["clean_unique_floor_ms"] = cleanFloor * 1000;
        state.counters["ratio_clean_unique"] = cleanFloor > 0 ? ours / cleanFloor : 0;
        std::printf(
            "1,000 files planned against replace with clean, unique names: %.2f ms, ratio %.2f\n",
            cleanFloor * 1000, cleanFloor > 0 ? ours / cleanFloor : 0.0);
        report(state, ours, floor, "1,000 files planned");
    }
}
BENCHMARK(BM_PlanningAThousandFiles)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
