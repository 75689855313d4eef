// The task boards at 10,000 tasks in 5 columns, on the offscreen platform, each against a floor
// measured in the same run:
//  - the search answer read into tasks against nlohmann parsing the same text: ratio at most 2;
//  - the columns filled, sorted and first drawn (kanban, list) against bare QListViews of the
//    titles drawn: ratio at most 3; both timed to their first frame, their teardown untimed;
//  - one card moved to another column (shown again) against a bare row moved between two
//    QStringListModels: ratio at most 3;
//  - the CSV reader on 10,000 rows of 8 cells against splitting the bytes at line ends and ";":
//    ratio at most 3;
//  - the memory of reading a file of 10,000 rows of 255 one-letter cells (4.9 MB, within every
//    limit of the import) for an import: its peak growth under 40 times the file's size.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QListView>
#include <QStringListModel>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <memory>

#include "bench_memory.h"
#include "brief_run.h"
#include "features/task_board/cubit/task_board_cubit.h"
#include "features/task_board/utils/task_csv.h"
#include "features/task_board/widget/task_board_kanban_view.h"
#include "features/task_board/widget/task_board_list_view.h"
#include "features/task_board/widget/task_board_services.h"
#include "floor_ratio.h"
#include "utils/backend/models/back_end_search.h"
#include "utils/clock.h"

using namespace corvanta;

namespace {

const int kTasks = bench::fullOrBrief(10000, 200);
const int kRuns = bench::fullOrBrief(5, 1);
const QStringList kStatuses{"Open", "Review", "Approved", "Paid", "Archived"};

json benchField(int id, const char* name, int kind) {
    json options = json::array();
    if (kind == 7)
        for (int i = 0; i < kStatuses.size(); ++i)
            options.push_back({{"id", 50 + i}, {"text", kStatuses[i].toStdString()}, {"order", i}});
    return {{"customFieldId", id},
            {"customFieldName", name},
            {"customFieldTypeENumber", kind},
            {"customFieldSelectionItems", options},
            {"tenantId", "T1"}};
}

std::string searchAnswer() {
    json docs = json::array();
    for (int i = 0; i < kTasks; ++i) {
        const std::string id = "task-" + std::to_string(i);
        docs.push_back({{"documentGuid", id},
                        {"documentLibraryGuid", "L1"},
                        {"documentName", ""},
                        {"isTaskBoardItem", true},
                        {"isFolder", false},
                        {"fileModified", "2026-01-05T09:00:00Z"},
                        {"documentLibrary",
                         {{"documentLibraryGuid", "L1"}, {"tenantId", "T1"}, {"siteName", "S"}}},
                        {"documentType", {{"documentTypeId", 1}, {"name", "Invoice"}}},
                        {"customFieldValues",
                         {{{"value", kStatuses[i % 5].toStdString()},
                           {"customFieldId", 5},
                           {"documentGuid", id},
                           {"customField", benchField(5, "Status", 7)}},
                          {{"value", "Customer " + std::to_string((i * 7919) % kTasks)},
                           {"customFieldId", 6},
                           {"documentGuid", id},
                           {"customField", benchField(6, "Title", 0)}},
                          {{"value", std::to_string(i % 1000) + ".5"},
                           {"customFieldId", 7},
                           {"documentGuid", id},
                           {"customField", benchField(7, "Amount", 3)}}}}});
    }
    return json{
        {"documents", docs}, {"totalItemsCount", kTasks}, {"pageSize", 10000}, {"pageIndex", 0}}
        .dump();
}

TaskBoardState benchState(std::vector<BackEndExternalDocumentResult> items) {
    TaskBoard b;
    b.id = 1;
    b.name = QStringLiteral("Bench");
    b.statusCustomField = BackEndcustomFieldResult::fromBackEnd(benchField(5, "Status", 7));
    b.titleCustomField = BackEndcustomFieldResult::fromBackEnd(benchField(6, "Title", 0));
    BackEndCustomFieldOrder amount;
    amount.customField = BackEndcustomFieldResult::fromBackEnd(benchField(7, "Amount", 3));
    b.visibleCustomFields = std::vector<BackEndCustomFieldOrder>{amount};
    TaskBoardState s;
    s.selectedBoard = b;
    s.boards = {b};
    s.items = std::move(items);
    return s;
}

void report(benchmark::State& state, double ours, double floor, const char* what) {
    bench::reportAgainstFloor(state, ours, floor, what);
}

std::vector<BackEndExternalDocumentResult> benchTasks() {
    return BackEndSearchResultV2::fromBackEnd(json::parse(searchAnswer())).files;
}

void settleBench() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// Registered first, so that no earlier case has left freed memory for it to reuse unseen.
void BM_CsvImportMemory(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tasks.csv"));
    QByteArray bytes = "markup";
    for (int c = 1; c < kTaskCsvMaxCells - 1; ++c) bytes += ";F" + QByteArray::number(c);
    bytes += "\r\n";
    QByteArray row = "x";
    for (int c = 1; c < kTaskCsvMaxCells - 1; ++c) row += ";" + QByteArray(1, char('a' + c % 26));
    row += "\r\n";
    for (int i = 0; i < kTasks - 1; ++i) bytes += row;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        state.SkipWithError("cannot write the file");
        return;
    }
    file.close();
    const double fileMb = double(bytes.size()) / (1024.0 * 1024.0);
    bytes = QByteArray();
    double growthMb = 0;
    for (auto _ : state) {
        bench::PeakGrowth peak;
        peak.start();
        const TaskCsvRead read =
            readTaskCsvFile(path, std::make_shared<std::atomic_bool>(false)).result();
        const auto* rows = std::get_if<std::vector<TaskCsvRow>>(&read);
        if (!rows || int(rows->size()) != kTasks) {
            state.SkipWithError("the file was not read whole");
            return;
        }
        peak.stop();
        growthMb = peak.mebibytes();
    }
    state.counters["file_mb"] = fileMb;
    state.counters["growth_mb"] = growthMb;
    state.counters["ratio_to_file"] = growthMb / fileMb;
    std::printf("CSV import memory: %.1f MB more for a file of %.1f MB, ratio %.1f\n", growthMb,
                fileMb, growthMb / fileMb);
}
BENCHMARK(BM_CsvImportMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// The median times of `ours` and `floor` to the first frame drawn, their runs alternated so that
// both meet the same memory: run after run, the side timed last would reuse the pages the other
// had touched and freed. What each shows is kept, hidden, until every run is timed: taking a
// board down is no part of its first frame, nor a floor's lists of theirs.
template <class Ours, class Floor>
std::pair<double, double> mediansToFirstFrame(Ours&& ours, Floor&& floor) {
    std::vector<std::shared_ptr<QWidget>> shown;
    std::vector<double> times[2];
    const auto timed = [&](auto& show, std::vector<double>& into) {
        const auto start = std::chrono::steady_clock::now();
        shown.push_back(show());
        into.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        shown.back()->hide();
    };
    for (int i = 0; i < kRuns; ++i) {
        timed(ours, times[0]);
        timed(floor, times[1]);
    }
    shown.clear();
    return {bench::median(std::move(times[0])), bench::median(std::move(times[1]))};
}

// Bare QListViews of the titles, one per status, shown and drawn once.
std::shared_ptr<QWidget> titlesFloor(const std::vector<BackEndExternalDocumentResult>& items) {
    auto row = std::make_shared<QWidget>();
    row->resize(1700, 900);
    auto* box = new QHBoxLayout(row.get());
    std::vector<QStringList> titles(5);
    for (const auto& t : items)
        titles[std::max<int>(0, int(kStatuses.indexOf(*taskValue(t, 5))))] << *taskValue(t, 6);
    for (auto& list : titles) {
        list.sort();
        auto* view = new QListView(row.get());
        view->setModel(new QStringListModel(list, view));
        box->addWidget(view);
    }
    row->show();
    settleBench();
    benchmark::DoNotOptimize(row->grab());
    return row;
}

void BM_SearchAnswerRead(benchmark::State& state) {
    const std::string text = searchAnswer();
    for (auto _ : state) {
        const double ours = bench::medianSeconds(kRuns, [&] {
            benchmark::DoNotOptimize(BackEndSearchResultV2::fromBackEnd(json::parse(text)));
        });
        const double floor =
            bench::medianSeconds(kRuns, [&] { benchmark::DoNotOptimize(json::parse(text)); });
        report(state, ours, floor, "search answer read");
    }
}
BENCHMARK(BM_SearchAnswerRead)->Iterations(1)->Unit(benchmark::kMillisecond);

template <class View>
void columnsFirstFrame(benchmark::State& state, TaskBoardViewMode mode, const char* what) {
    const auto items = benchTasks();
    SystemClock clock;
    for (auto _ : state) {
        // The states are made beforehand: the holder receives its tasks, it does not copy them.
        std::vector<TaskBoardState> states;
        for (int i = 0; i < kRuns; ++i) {
            states.push_back(benchState(items));
            states.back().viewMode = mode;
        }
        int run = 0;
        const auto [ours, floor] = mediansToFirstFrame(
            [&] {
                // The board's holder and screen, taken down together after the timing.
                struct Board {
                    TaskBoardCubit cubit{TaskBoardServices{}};
                    TaskBoardScreenServices services;
                    std::unique_ptr<View> view;
                };
                auto board = std::make_shared<Board>();
                board->cubit.emit(std::move(states[std::size_t(run++)]));
                board->services.cubit = &board->cubit;
                board->services.clock = &clock;
                board->view = std::make_unique<View>(board->services);
                View& view = *board->view;
                view.resize(1700, 900);
                view.show();
                settleBench();
                benchmark::DoNotOptimize(view.grab());
                return std::shared_ptr<QWidget>(board, board->view.get());
            },
            [&] { return titlesFloor(items); });
        report(state, ours, floor, what);
    }
}

void BM_KanbanFirstFrame(benchmark::State& state) {
    columnsFirstFrame<TaskBoardKanbanView>(state, TaskBoardViewMode::kanban,
                                           "kanban filled, sorted, drawn");
}
BENCHMARK(BM_KanbanFirstFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ListFirstFrame(benchmark::State& state) {
    columnsFirstFrame<TaskBoardListView>(state, TaskBoardViewMode::list,
                                         "list filled, sorted, drawn");
}
BENCHMARK(BM_ListFirstFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_OneCardMoved(benchmark::State& state) {
    const auto items = benchTasks();
    SystemClock clock;
    for (auto _ : state) {
        TaskBoardCubit cubit{TaskBoardServices{}};
        cubit.emit(benchState(items));
        TaskBoardScreenServices services;
        services.cubit = &cubit;
        services.clock = &clock;
        TaskBoardKanbanView view(services);
        view.resize(1700, 900);
        view.show();
        settleBench();
        int n = 0;
        const double ours = bench::medianSeconds(kRuns, [&] {
            const auto task = cubit.state().items[std::size_t(n++)];
            cubit.updateTaskCustomfieldValue(kStatuses[(n + 1) % 5], task);
            settleBench();
            benchmark::DoNotOptimize(view.grab());
        });
        QStringList a, b;
        for (int i = 0; i < kTasks / 5; ++i) a << QStringLiteral("Customer %1").arg(i);
        QListView left, right;
        QStringListModel leftModel(a), rightModel(b);
        left.setModel(&leftModel);
        right.setModel(&rightModel);
        left.show();
        right.show();
        settleBench();
        const double floor = bench::medianSeconds(kRuns, [&] {
            const QString moved = leftModel.index(0).data().toString();
            leftModel.removeRow(0);
            rightModel.insertRow(0);
            rightModel.setData(rightModel.index(0), moved);
            settleBench();
            benchmark::DoNotOptimize(left.grab());
            benchmark::DoNotOptimize(right.grab());
        });
        report(state, ours, floor, "one card moved");
    }
}
BENCHMARK(BM_OneCardMoved)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CsvReader(benchmark::State& state) {
    QByteArray bytes = "markup;A;B;C;D;E;F;G\r\n";
    for (int i = 0; i < kTasks - 1; ++i)
        bytes += QStringLiteral("\"Task %1; with text\";Müller;Open;%1;2026-01-05;12.5;x;y\r\n")
                     .arg(i)
                     .toUtf8();
    for (auto _ : state) {
        const double ours =
            bench::medianSeconds(kRuns, [&] { benchmark::DoNotOptimize(readTaskCsv(bytes)); });
        const double floor = bench::medianSeconds(kRuns, [&] {
            std::vector<QList<QByteArray>> rows;
            for (const QByteArray& line : bytes.split('\n')) rows.push_back(line.split(';'));
            benchmark::DoNotOptimize(rows);
        });
        report(state, ours, floor, "CSV reader");
    }
}
BENCHMARK(BM_CsvReader)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
