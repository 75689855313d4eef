// Select-all in a 100,000-file folder with the toolbar and the context menu: the time from the
// select-all to the next rendered frame, which includes the toolbar's classification of the
// selection and the menu's opening, against the same select-all on a bare QListView over the
// same names. Prints the medians and their ratio.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QMenu>
#include <QStringListModel>
#include <chrono>

#include "corvanta_branding/cv_theme.h"
#include "features/app_settings/app_settings_cubit.h"
#include "features/file_manager/cubit/file_manager_cubit.h"
#include "features/file_manager/cubit/file_manager_test_fakes.h"
#include "features/file_manager/cubit/resize_column_cubit.h"
#include "features/file_manager/cubit/toolbar_state.h"
#include "features/file_manager/widget/list_view/directory_list_view.h"
#include "features/file_manager/widget/toolbar/actions_menu.h"
#include "features/file_manager/widget/toolbar/item_action_runner.h"
#include "features/file_manager/widget/toolbar/toolbar.h"
#include "features/transfers/cubit/actions_queue/actions_queue_cubit.h"
#include "features/transfers/cubit/copy_action/copy_action_cubit.h"
#include "features/transfers/cubit/file_exists/file_exists_cubit.h"
#include "floor_ratio.h"
#include "support/fake_clock.h"
#include "support/temp_hydrated_store.h"
#include "support/test_support.h"

using namespace corvanta;
using namespace corvanta::test;

namespace {

// Shared by both sides: the bare list gets this many names and the tab this many files, and the
// closing check expects exactly this many selected.
constexpr int kItems = 100000;
constexpr int kRuns = 15;

// The index is padded to six digits, so i = 42 is named "Quarterly report 000042.pdf". Every index
// below 100,000 fits, which keeps all names distinct and equally long.
FileManagerFile benchFile(int i) {
    FileManagerFile f = makeFile(QStringLiteral("01ABCDEF%1").arg(i, 6, 10, QChar('0')), "big");
    f.name = QStringLiteral("Quarterly report %1.pdf").arg(i, 6, 10, QChar('0'));
    f.size = i;
    return f;
}

// The render paints synchronously into the image, so the time covers the work and its painting
// without waiting for the event loop. The caller allocates the image once, outside the timing.
template <class Work>
double frameMs(QWidget& window, QImage& image, Work&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    window.render(&image);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

double floorMs(const QStringList& names) {
    QStringListModel model(names);
    QListView view;
    // Spares the view from measuring all 100,000 rows one by one.
    view.setUniformItemSizes(true);
    // In the default single-selection mode, selectAll would select nothing in a list this long.
    view.setSelectionMode(QAbstractItemView::MultiSelection);
    view.setModel(&model);
    view.resize(1000, 700);
    view.show();
    QCoreApplication::processEvents();
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    std::vector<double> ms;
    for (int i = 0; i < kRuns; ++i) {
        // Clearing stays outside the timing, so each run goes from nothing selected to everything
        // selected.
        view.clearSelection();
        ms.push_back(frameMs(view, image, [&] { view.selectAll(); }));
    }
    return bench::median(ms);
}

// The widgets refer to the cubits, clock and runner, so the window is declared after them: locals
// are destroyed in reverse order, and the window takes its child widgets down first.
double oursMs() {
    FakeClock clock;
    TempHydratedStore temp(&clock);
    FakeServices services;
    services.localTenants.insert("t1");
    auto repo = std::make_shared<FakeRepository>();
    repo->root = makeFolder("big");
    repo->root.isRoot = true;
    IdList ids;
    for (int i = 0; i < kItems; ++i) {
        repo->root.files.push_back(benchFile(i));
        ids.push_back(repo->root.files.back().id);
    }
    auto cubit = std::make_shared<FileManagerCubit>(
        repo, QString("tab"), ListingEnvironment{services, clock, nullptr}, false);
    runTask(cubit->navigateToRoot());
    ActionsQueueCubit queue(clock);
    FileExistsCubit fileExists(nullptr);
    CopyActionCubit clipboard(CopyActionServices{queue, fileExists, clock, nullptr, {}});
    // The lambda returns this one tab whatever it is asked for, and its captured pointer shares
    // ownership of the tab for as long as the runner holds it.
    ItemActionRunner runner(ItemActionRunnerServices{
        &clipboard, [cubit](const FileManagerCubit&) { return cubit; }, {}});
    file_manager::ToolbarCubit toolbar;
    AppSettingsCubit settings(*temp.store);
    ResizeColumnCubit widths;
    QWidget window;
    setCvTheme(&window, &cvThemeLight());
    window.resize(1000, 742);
    auto* bar = new Toolbar(ToolbarServices{toolbar, clock, &runner, &clipboard},
                            file_manager::ToolbarMode::fileManager, &window);
    bar->setGeometry(0, 0, 1000, Toolbar::kHeight);
    auto* list = new DirectoryListView(*cubit, settings, widths, nullptr, false, &window);
    // The same 1000 by 700 as the floor's view, with the toolbar's strip above it as extra
    // painting.
    list->setGeometry(0, Toolbar::kHeight, 1000, 700);
    window.show();
    toolbar.setSelectedFileManager(cubit.get(), "c1");
    QCoreApplication::processEvents();
    QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
    const ActionsMenuContext context{runner, false, false};
    std::vector<double> ms;
    for (int i = 0; i < kRuns; ++i) {
        cubit->setSelected({}, {});
        // Between two select-alls the event loop runs, and the widgets replaced meanwhile go.
        QCoreApplication::processEvents();
        // With no event loop running, processEvents leaves deferred deletions pending; unless sent
        // here, they would pile up over the runs.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ms.push_back(frameMs(window, image, [&] {
            // The order matters: the tab takes the selection first, then the toolbar is pointed at
            // it, and the menu is built from the mode the toolbar then holds.
            cubit->setSelected({}, ids);
            toolbar.setSelectedFileManager(cubit.get(), "c1");
            // The menu is destroyed when the work ends, before the render, so both its building
            // and its teardown are timed and none stays behind as a child of the window.
            std::unique_ptr<QMenu> menu(
                buildToolbarActionsMenu(&window, toolbar.state().currentMode, *cubit, context, {}));
            benchmark::DoNotOptimize(menu.get());
        }));
    }
    // The list follows the holder's selection when painting; the holder must hold all of it.
    const auto& selected = cubit->state().selectedFiles;
    // Checked once, after the last run: a selection that was not taken would give a time for less
    // work, so the benchmark stops instead of reporting it.
    if (!selected || selected->size() != std::size_t(kItems))
        throw std::runtime_error("the tab did not take the selection");
    return bench::median(ms);
}

void BM_SelectAllWithToolbarAndMenu100k(benchmark::State& state) {
    QStringList names;
    for (int i = 0; i < kItems; ++i) names << benchFile(i).name;
    for (auto _ : state) {
        const double floor = floorMs(names);
        const double ours = oursMs();
        state.counters["select_all_ms"] = ours;
        state.counters["floor_ms"] = floor;
        // For example, 30 ms against a floor of 10 ms gives 3; a floor of zero leaves the counter
        // out.
        if (floor > 0) state.counters["x_floor"] = ours / floor;
    }
}
// One iteration is enough, as each side already takes the median of its own 15 runs. The
// benchmark's own time also includes the set-up, so the counters hold the result.
BENCHMARK(BM_SelectAllWithToolbarAndMenu100k)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
