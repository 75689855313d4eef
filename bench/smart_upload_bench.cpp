// Smart upload at size, on the offscreen platform.
//  - 2,000 document types listed in the dialog's type step and filtered by one keystroke,
//    against a bare QListView over a QSortFilterProxyModel with the same names and keystroke:
//    ratio at most 3.
//  - Planning 1,000 files (names and folders from the type's templates, unique names per
//    folder) against QString::replace of the same placeholders with the same values: ratio at
//    most 3.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QSortFilterProxyModel>
#include <QStringListModel>
#include <QTemporaryDir>
#include <cstdio>

#include "brief_run.h"
#include "features/smart_upload/widget/smart_upload_dialog.h"
#include "floor_ratio.h"
#include "utils/clock.h"

using namespace corvanta;

namespace {

const int kTypes = bench::fullOrBrief(2000, 100);
const int kFiles = bench::fullOrBrief(1000, 50);
const int kRuns = bench::fullOrBrief(9, 1);

QString typeName(int i) {
    return QStringLiteral("Type %1 Rechnung").arg(i);
}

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
            SmartUploadDialogServices services;
            services.holder.clock = &clock;
            auto cubit = std::make_unique<SmartUploadCubit>(services.holder, types, paths,
                                                            connection, false);
            SmartUploadDialog dialog(std::move(cubit), services);
            dialog.resize(1200, 800);
            dialog.show();
            QCoreApplication::processEvents();
            auto* details = dialog.details();
            details->typeFilter()->setText(QStringLiteral("12"));
            QCoreApplication::processEvents();
            benchmark::DoNotOptimize(details->typeList()->count());
        });
        const double floor = bench::medianSeconds(kRuns, [&] {
            QStringListModel model;
            QSortFilterProxyModel proxy;
            proxy.setSourceModel(&model);
            proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
            QListView view;
            view.setModel(&proxy);
            view.resize(600, 800);
            view.show();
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
BENCHMARK(BM_TypeListFilteredByAKeystroke)->Iterations(1)->Unit(benchmark::kMillisecond);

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
    for (int i = 0; i < kFiles; ++i) {
        s.filePath << QStringLiteral("/scan/file %1.pdf").arg(i);
        s.fbValues.push_back({{"cf_5", QStringLiteral("Customer %1").arg(i % 20)},
                              {"cf_6", QStringLiteral("R-%1").arg(i % 300)},
                              {"cf_7", QStringLiteral("%1").arg(2020 + i % 5)}});
    }
    for (auto _ : state) {
        const double ours = bench::medianSeconds(kRuns, [&] {
            UploadPlan plan;
            const std::vector<SmartUploadTarget> targets = s.targetsOfAllFiles();
            for (int i = 0; i < kFiles; ++i)
                addToPlan(plan, targets[size_t(i)].folder,
                          {targets[size_t(i)].name, s.filePath[i], i});
            makeNamesUnique(plan);
            benchmark::DoNotOptimize(plan.size());
        });
        const double floor = bench::medianSeconds(kRuns, [&] {
            QStringList out;
            for (int i = 0; i < kFiles; ++i) {
                const QVariantMap& v = s.fbValues[i];
                QString name = *type.namingTemplate;
                name.replace(QStringLiteral("[[!6]]"), v.value("cf_6").toString());
                name.replace(QStringLiteral("[[!5]]"), v.value("cf_5").toString());
                QString path = type.pathTemplate;
                path.replace(QStringLiteral("[[!5]]"), v.value("cf_5").toString());
                path.replace(QStringLiteral("[[!7]]"), v.value("cf_7").toString());
                out << path + u'/' + name + QStringLiteral(".pdf");
            }
            benchmark::DoNotOptimize(out.size());
        });
        report(state, ours, floor, "1,000 files planned");
    }
}
BENCHMARK(BM_PlanningAThousandFiles)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
