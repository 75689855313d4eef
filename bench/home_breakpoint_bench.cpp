// The home page crossing the 768 px breakpoint back and forth while its file-manager tab shows a
// 100,000-item folder in two list panes, on the offscreen platform. A crossing is the resize plus
// a render of the window. The floor, in the same run, is a bare QMainWindow holding a QListView
// over a QStringListModel of the same names, resized between the same widths. Prints the median
// crossing of both, their ratio, and how many list models were reset or rebuilt by the crossings
// (none expected).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QMainWindow>
#include <QSplitter>
#include <QStringListModel>

#include "app/app_router.h"
#include "corvanta_branding/cv_theme.h"
#include "features/app_settings/app_settings_cubit.h"
#include "features/document_library/cubit/document_libraries_cubit.h"
#include "features/file_manager/cubit/file_manager_cubit.h"
#include "features/file_manager/cubit/file_manager_test_fakes.h"
#include "features/file_manager/cubit/resize_column_cubit.h"
#include "features/file_manager/widget/list_view/directory_list_view.h"
#include "features/home/cubit/drawer_resize_cubit.h"
#include "features/home/utils/home_launchers.h"
#include "features/home/widget/home_page.h"
#include "floor_ratio.h"
#include "support/fake_clock.h"
#include "support/temp_hydrated_store.h"
#include "support/test_support.h"

using namespace corvanta;
using namespace corvanta::test;

namespace {

// Each pane lists this many files, and so does the bare list; benchFile pads its index to six
// digits, which covers every index up to 99999.
constexpr int kItems = 100000;
// Even, so a run makes 20 crossings each way and ends at the width it started from.
constexpr int kCrossings = 40;
// This width and kNarrow must stay on opposite sides of 768, or the resizes no longer cross the
// breakpoint.
constexpr int kWide = 1280;
constexpr int kNarrow = 700;

FileManagerFile benchFile(int i) {
    FileManagerFile f = makeFile(QStringLiteral("01ABCDEF%1").arg(i, 6, 10, QChar('0')), "big");
    f.name = QStringLiteral("Quarterly report %1.pdf").arg(i, 6, 10, QChar('0'));
    // The LL suffix keeps the product in 64 bits: index 99999 gives 10,472,795,271, too large for
    // a 32-bit int. The remainder scatters the sizes, so index 1000 gives 104,729,000 -
    // 100,000,003 = 4,728,997.
    f.size = (i * 104729LL) % 100000003LL;
    return f;
}

std::shared_ptr<FakeRepository> bigFolder() {
    auto repo = std::make_shared<FakeRepository>();
    repo->root = makeFolder("big");
    repo->root.isRoot = true;
    for (int i = 0; i < kItems; ++i) repo->root.files.push_back(benchFile(i));
    return repo;
}

// Resizes `window` across the breakpoint `kCrossings` times; milliseconds per crossing.
std::vector<double> cross(QWidget& window) {
    // Made once at the wider width, so it holds a frame of either width and its allocation stays
    // out of the timings.
    QImage image(kWide, 720, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> ms;
    for (int i = 0; i < kCrossings; ++i) {
        const auto start = std::chrono::steady_clock::now();
        // Step 0 goes narrow, so the caller must hand over a window already at kWide; otherwise
        // the first step is not a crossing.
        window.resize(i % 2 == 0 ? kNarrow : kWide, 720);
        // Layout and update events posted by the resize run here, inside the timed span, so
        // deferred work counts towards the crossing.
        QCoreApplication::processEvents();
        window.render(&image);
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    return ms;
}

std::vector<double> runFloor() {
    QStringList names;
    names.reserve(kItems);
    for (int i = 0; i < kItems; ++i) names << benchFile(i).name;
    // Declared before the window so that it outlives the view, which the window owns once it is
    // the central widget.
    QStringListModel model(names);
    QMainWindow window;
    auto* view = new QListView;
    // Lets the view take one item's size for all rows instead of measuring 100,000 of them, which
    // keeps the floor low.
    view->setUniformItemSizes(true);
    view->setModel(&model);
    window.setCentralWidget(view);
    window.resize(kWide, 720);
    window.show();
    QCoreApplication::processEvents();
    return cross(window);
}

struct HomeRun {
    std::vector<double> ms;
    int modelResets = 0;
    bool sameViews = true;
};

// Loads both folders, shows the page and records its models before any timing starts, then has
// cross() time the same resizes as the floor.
HomeRun runHome() {
    HomeRun run;
    FakeClock clock;
    TempHydratedStore temp(&clock);
    FakeServices services;
    services.localTenants.insert("t1");
    AppSettingsCubit settings(*temp.store);
    ResizeColumnCubit widths;
    auto left = bigFolder();
    // A second repository gives each pane its own cubit and its own 100,000 rows.
    auto right = bigFolder();
    FileManagerCubit leftCubit(left, QString(), ListingEnvironment{services, clock, nullptr},
                               false);
    FileManagerCubit rightCubit(right, QString(), ListingEnvironment{services, clock, nullptr},
                                false);
    runTask(leftCubit.navigateToRoot());
    runTask(rightCubit.navigateToRoot());

    DocumentLibrariesCubit libraries(*temp.store, clock, DocumentLibraryServices{});
    DrawerResizeCubit resize;
    HomeLaunchers launchers;
    AppRouter router(std::make_unique<AuthGuard>(), std::make_unique<SmartUploadOnlyGuard>());
    router.replaceAll(QStringLiteral("/home"));
    std::vector<DirectoryListView*> panes;
    HomePageServices home(router, libraries, resize, launchers, clock);
    home.hasTabPage = [](const QString& route) { return route == "FileManagerRouter"; };
    home.tabPage = [&](const QString& route, HomePageHolders&) -> QWidget* {
        if (route != "FileManagerRouter") return nullptr;
        auto* split = new QSplitter;
        for (FileManagerCubit* cubit : {&leftCubit, &rightCubit}) {
            auto* pane = new DirectoryListView(*cubit, settings, widths, nullptr, false, split);
            panes.push_back(pane);
            split->addWidget(pane);
        }
        return split;
    };
    // Declared after the cubits, settings and services its children refer to, so it is destroyed,
    // with the page and panes, before them.
    QWidget window;
    setCvTheme(&window, &cvThemeLight());
    auto* page = new HomePage(home, &window);
    window.resize(kWide, 720);
    page->setGeometry(window.rect());
    window.show();
    QCoreApplication::processEvents();
    std::vector<QAbstractItemModel*> models;
    for (DirectoryListView* pane : panes) {
        models.push_back(pane->source());
        // Connected after the folders are loaded and the page is shown, so resets from that setup
        // are not counted.
        QObject::connect(pane->source(), &QAbstractItemModel::modelReset,
                         [&run] { ++run.modelResets; });
    }
    // The page fills the window as the window's layout would.
    struct Fill : QObject {
        QWidget* page;
        bool eventFilter(QObject* watched, QEvent* event) override {
            // Resizing the page from within the window's resize event puts the page's own switch
            // of layout inside the timed crossing.
            if (event->type() == QEvent::Resize)
                page->setGeometry(static_cast<QWidget*>(watched)->rect());
            // False lets the window go on to handle the event itself.
            return false;
        }
    } fill;
    fill.page = page;
    window.installEventFilter(&fill);
    run.ms = cross(window);
    // Comparing pointers catches a pane that was given another model, which the reset signal of
    // the old one would not show. One mismatch keeps the flag false.
    for (std::size_t i = 0; i < panes.size(); ++i)
        run.sameViews = run.sameViews && panes[i]->source() == models[i];
    return run;
}

void BM_HomeBreakpointCrossing100kTwoPanes(benchmark::State& state) {
    for (auto _ : state) {
        const std::vector<double> floor = runFloor();
        const HomeRun home = runHome();
        const double ours = bench::median(home.ms);
        const double bare = bench::median(floor);
        state.counters["crossing_med_ms"] = ours;
        state.counters["floor_crossing_med_ms"] = bare;
        // Left out when the floor's median is zero; medians of 6 ms and 2 ms would give 3.
        if (bare > 0) state.counters["x_floor_med"] = ours / bare;
        state.counters["model_resets"] = home.modelResets;
        state.counters["views_kept"] = home.sameViews ? 1 : 0;
    }
}
// One iteration already holds 40 crossings of each window. The benchmark's own time also covers
// building the folders and windows, so the counters carry the result.
BENCHMARK(BM_HomeBreakpointCrossing100kTwoPanes)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
