// Filtering a recycle bin and a searchable list of 10,000 entries for one debounced keystroke,
// against their floor: a plain loop of QString::contains over the same names. The filters alone,
// and a keystroke as the user sees it: the filter, the model's reset and the shown view's update.
// Run them and compare their times. The plain loop does not reset a model nor update a view, so
// each keystroke also prints its ratio to a plain keystroke that does (x_plain_keystroke).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QListView>
#include <QStringListModel>
#include <QTableView>
#include <type_traits>

#include "features/file_manager/cubit/item_actions.h"
#include "features/file_manager/widget/search/search_dropdowns.h"
#include "features/file_manager/widgets/recycle_bin_dialog.h"
#include "floor_ratio.h"
#include "utils/search_matching.h"

using namespace corvanta;

namespace {

constexpr int kEntries = 10000;

const FileManagerDirectory& bin() {
    static const FileManagerDirectory b = [] {
        FileManagerDirectory d;
        std::vector<FileManagerFile> files;
        files.reserve(kEntries);
        for (int i = 0; i < kEntries; ++i) {
            FileManagerFile f;
            f.name = QStringLiteral("Rechnung %1 Übersicht %2.pdf").arg(i).arg(i % 7 ? "Q" : "REP");
            f.id = QString::number(i);
            files.push_back(std::move(f));
        }
        d.files.append(std::move(files));
        return d;
    }();
    return b;
}

void BM_FilterRecycleBin(benchmark::State& state) {
    const QString text = QStringLiteral("rep");
    for (auto _ : state) {
        FileManagerDirectory shown = filterRecycleBin(bin(), text);
        benchmark::DoNotOptimize(shown.files.size());
    }
}
BENCHMARK(BM_FilterRecycleBin)->Unit(benchmark::kMicrosecond);

// The searchable list's model over the same names, with the pickers' word rule.
void BM_FilterSearchList(benchmark::State& state) {
    QStringList names;
    for (const auto& f : bin().files) names << f.name;
    SearchListModel model;
    model.setItems(names);
    bool flip = false;
    for (auto _ : state) {
        // Alternating queries, so that every round filters anew.
        model.setQuery(flip ? QStringLiteral("rep") : QStringLiteral("re"));
        flip = !flip;
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(BM_FilterSearchList)->Unit(benchmark::kMicrosecond);

void BM_PlainContainsFloor(benchmark::State& state) {
    QStringList names;
    for (const auto& f : bin().files) names << f.name;
    const QString text = QStringLiteral("rep");
    for (auto _ : state) {
        std::size_t hits = 0;
        for (const QString& name : names) hits += name.contains(text, Qt::CaseInsensitive);
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_PlainContainsFloor)->Unit(benchmark::kMicrosecond);

// A keystroke with plain parts, as the floor of the two keystrokes below: the names filtered by a
// loop of QString::contains, a string-list model reset with the hits, and the same kind of view,
// shown at the same size, updated. The bin's other cells are empty in this bin but for its icons
// and buttons, so one column of names stands for its rows.
template <class View>
double plainKeystrokeSeconds(QSize size) {
    QStringList names;
    for (const auto& f : bin().files) names << f.name;
    QStringListModel model;
    View view;
    // Rows of one height, as the program's lists have: a list view otherwise measures each row.
    if constexpr (std::is_same_v<View, QListView>) view.setUniformItemSizes(true);
    view.setModel(&model);
    view.resize(size);
    view.show();
    model.setStringList(names);
    QCoreApplication::processEvents();
    bool flip = false;
    return bench::medianSeconds(41, [&] {
        const QString text = flip ? QStringLiteral("rep") : QStringLiteral("re");
        flip = !flip;
        QStringList hits;
        for (const QString& name : names)
            if (name.contains(text, Qt::CaseInsensitive)) hits << name;
        model.setStringList(hits);
        QCoreApplication::processEvents();
    });
}

// A keystroke in the searchable list: its field filters at once and the shown list follows.
void BM_SearchListKeystroke(benchmark::State& state) {
    QStringList names;
    for (const auto& f : bin().files) names << f.name;
    SearchCorvantaList list(names);
    list.resize(400, 600);
    list.show();
    QCoreApplication::processEvents();
    bool flip = false;
    bench::IterationTimes times;
    for (auto _ : state) {
        times.start();
        list.searchField()->setText(flip ? QStringLiteral("rep") : QStringLiteral("re"));
        flip = !flip;
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(list.model().rowCount());
        times.stop(state);
    }
    times.reportRatio(state, "x_plain_keystroke", plainKeystrokeSeconds<QListView>({400, 600}));
}
BENCHMARK(BM_SearchListKeystroke)->Unit(benchmark::kMicrosecond)->UseManualTime();

// What the bin's debounced filter runs: the filter, the model's new rows, the shown table.
void BM_RecycleBinKeystroke(benchmark::State& state) {
    RecycleBinModel model;
    QTableView table;
    table.setModel(&model);
    table.resize(800, 420);
    table.show();
    model.setBin(bin());
    QCoreApplication::processEvents();
    bool flip = false;
    bench::IterationTimes times;
    for (auto _ : state) {
        times.start();
        model.setBin(filterRecycleBin(bin(), flip ? QStringLiteral("rep") : QStringLiteral("re")));
        flip = !flip;
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(model.rowCount());
        times.stop(state);
    }
    times.reportRatio(state, "x_plain_keystroke", plainKeystrokeSeconds<QTableView>({800, 420}));
}
BENCHMARK(BM_RecycleBinKeystroke)->Unit(benchmark::kMicrosecond)->UseManualTime();

}  // namespace
