// The list view over a 100,000-item folder on the offscreen platform: the folder reaches the
// tab's holder in pages of 1,000, then the view is scrolled top to bottom a page at a time and by
// scrollbar jumps. A frame is the model change plus a render of the viewport into an image. The
// floor, in the same run, is a bare QListView over a QStringListModel of the same names with the
// same appends and scrolls. Prints the median and worst frames of both and their ratios; the tile
// view runs the same appends and scrolls against the same floor. The bare list's appends skip
// what the tab's holder must do with each page, so a second append floor does that too (skips
// ids already listed, keeps the rows sorted by name) and both figures are printed. A view's rows
// or tiles are larger than the bare list's lines, so each view's pages and jumps are measured
// against the bare list scrolled again in cells of the view's row or tile in a viewport of its
// size, drawing as many items a frame; the figures against the bare list's lines are printed
// beside (page_line_*, jump_line_*).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QScrollBar>
#include <QSet>
#include <QStringListModel>
#include <algorithm>
#include <chrono>
#include <functional>
#include <random>
#include <tuple>

#include "brief_run.h"
#include "corvanta_branding/cv_theme.h"
#include "features/app_settings/app_settings_cubit.h"
#include "features/file_manager/cubit/file_manager_cubit.h"
#include "features/file_manager/cubit/file_manager_test_fakes.h"
#include "features/file_manager/cubit/resize_column_cubit.h"
#include "features/file_manager/widget/list_view/directory_list_view.h"
#include "features/file_manager/widget/tile_view/directory_tile_view.h"
#include "floor_ratio.h"
#include "support/fake_clock.h"
#include "support/temp_hydrated_store.h"
#include "support/test_support.h"

using namespace corvanta;
using namespace corvanta::test;

namespace {

const int kItems = bench::fullOrBrief(100000, 5000);
constexpr int kPage = 1000;
constexpr int kJumps = 200;

FileManagerFile benchFile(int i) {
    FileManagerFile f = makeFile(QStringLiteral("01ABCDEF%1").arg(i, 6, 10, QChar('0')), "big");
    f.name = QStringLiteral("Quarterly report %1.pdf").arg(i, 6, 10, QChar('0'));
    f.size = (i * 104729LL) % 100000003LL;
    f.lastModified = DateTime::fromMicroseconds(1700000000000000LL + i * 1000000LL, true);
    f.createdBy = FileUser{QStringLiteral("user%1@example.com").arg(i % 97),
                           "u",
                           QStringLiteral("User %1").arg(i % 97),
                           {},
                           {}};
    f.lastModifiedBy = f.createdBy;
    return f;
}

// Frame times in milliseconds.
struct Frames {
    std::vector<double> ms;
    double median() const { return bench::median(ms); }
    double worst() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

template <class Work>
void frame(Frames& frames, QWidget* viewport, QImage& image, Work&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    viewport->render(&image);
    frames.ms.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
}

// Scrolls a page at a time to the end, then jumps to fixed random positions.
void scroll(QAbstractScrollArea* area, QImage& image, Frames& pages, Frames& jumps) {
    QScrollBar* bar = area->verticalScrollBar();
    // Lay the rows out before the first step, as a shown view has.
    QCoreApplication::processEvents();
    bar->setValue(0);
    while (bar->value() < bar->maximum())
        frame(pages, area->viewport(), image,
              [bar] { bar->setValue(bar->value() + bar->pageStep()); });
    std::mt19937 random(7);
    for (int i = 0; i < kJumps; ++i) {
        const int to = std::uniform_int_distribution<int>(0, bar->maximum())(random);
        frame(jumps, area->viewport(), image, [bar, to] { bar->setValue(to); });
    }
}

// What a view shows in a frame: its viewport, the cell of an item (a row or a tile) and whether
// the cells flow in rows of several.
struct Cells {
    QSize viewport;
    QSize grid;
    QListView::ViewMode mode = QListView::ListMode;
};

struct Run {
    Frames append, pages, jumps;
    // The floor's appends doing the holder's work too: ids already listed are skipped and the
    // rows kept in the order of their lower-cased names.
    Frames sortedAppend;
    Frames holderOnly;  // the same appends without a view: the holder's own share
    std::size_t rows = 0;
    Cells cells;  // a view's, as shown
};

// The floor's pages and jumps in a view's cells.
struct CellFrames {
    Frames pages, jumps;
};

// The floor's bare list: a list view of one row height over a string-list model, shown.
struct BareList {
    BareList() {
        view.setUniformItemSizes(true);
        view.setModel(&model);
        view.resize(1000, 700);
        view.show();
    }
    QStringListModel model;
    QListView view;
};

// Also scrolls the bare list in each of `cells`, into `inCells`.
Run runFloor(const std::vector<QString>& names, const std::vector<QString>& ids,
             const std::vector<Cells>& cells, std::vector<CellFrames>& inCells) {
    Run run;
    BareList bare;
    QStringListModel& model = bare.model;
    QListView& view = bare.view;
    QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (int from = 0; from < kItems; from += kPage) {
        frame(run.append, view.viewport(), image, [&] {
            const int at = model.rowCount();
            model.insertRows(at, kPage);
            for (int i = 0; i < kPage; ++i)
                model.setData(model.index(at + i), names[std::size_t(from + i)]);
        });
    }
    run.rows = std::size_t(model.rowCount());
    scroll(&view, image, run.pages, run.jumps);
    for (const Cells& c : cells) {
        view.setViewMode(c.mode);
        view.resize(view.size() - view.viewport()->size() + c.viewport);
        view.setGridSize(c.grid);
        QImage cellImage(c.viewport, QImage::Format_ARGB32_Premultiplied);
        inCells.emplace_back();
        scroll(&view, cellImage, inCells.back().pages, inCells.back().jumps);
    }

    BareList sorted;
    QSet<QString> listed;
    std::vector<std::pair<QString, QString>> rows;  // lower-cased name, name
    for (int from = 0; from < kItems; from += kPage) {
        frame(run.sortedAppend, sorted.view.viewport(), image, [&] {
            const std::size_t before = rows.size();
            for (int i = from; i < from + kPage; ++i) {
                const QString& name = names[std::size_t(i)];
                if (!listed.contains(ids[std::size_t(i)])) {
                    listed.insert(ids[std::size_t(i)]);
                    rows.emplace_back(name.toLower(), name);
                }
            }
            const auto mid = rows.begin() + std::ptrdiff_t(before);
            std::sort(mid, rows.end());
            std::inplace_merge(rows.begin(), mid, rows.end());
            QStringList shown;
            shown.reserve(qsizetype(rows.size()));
            for (const auto& row : rows) shown.push_back(row.second);
            sorted.model.setStringList(shown);
        });
    }
    return run;
}

std::shared_ptr<FakeRepository> pagedRepository() {
    auto repo = std::make_shared<FakeRepository>();
    repo->root = makeFolder("big");
    repo->root.isRoot = true;
    for (int i = 0; i < kPage; ++i) repo->root.files.push_back(benchFile(i));
    for (int from = kPage; from < kItems; from += kPage) {
        std::vector<FileManagerFile> page;
        page.reserve(kPage);
        for (int i = from; i < from + kPage; ++i) page.push_back(benchFile(i));
        repo->pages.push_back(std::move(page));
    }
    return repo;
}

struct Shown {
    QWidget* view;
    QAbstractScrollArea* area;
    QAbstractItemModel* source;
    std::function<Cells()> cells;  // read once the view is shown
};

// Pages a folder into a view built by `makeView`, then scrolls it.
template <class MakeView>
Run runView(MakeView&& makeView, bool holderShare) {
    Run run;
    FakeClock clock;
    TempHydratedStore temp(&clock);
    FakeServices services;
    services.localTenants.insert("t1");  // no backend tags
    if (holderShare) {
        auto repo = pagedRepository();
        FileManagerCubit cubit(repo, QString(), ListingEnvironment{services, clock, nullptr},
                               false);
        QImage none(1, 1, QImage::Format_ARGB32_Premultiplied);
        QWidget idle;
        frame(run.holderOnly, &idle, none, [&] { runTask(cubit.navigateToRoot()); });
        while (!repo->pages.empty())
            frame(run.holderOnly, &idle, none, [&] { runTask(cubit.handleLoadMoreRows()); });
    }
    auto repo = pagedRepository();
    FileManagerCubit cubit(repo, QString(), ListingEnvironment{services, clock, nullptr}, false);
    AppSettingsCubit settings(*temp.store);
    ResizeColumnCubit widths;
    QWidget window;
    setCvTheme(&window, &cvThemeLight());
    auto [view, area, source, cells] = makeView(cubit, settings, widths, &window);
    window.resize(1000, 700);
    view->setGeometry(window.rect());
    window.show();
    QWidget* viewport = area->viewport();
    QImage image(viewport->size(), QImage::Format_ARGB32_Premultiplied);
    frame(run.append, viewport, image, [&] { runTask(cubit.navigateToRoot()); });
    while (!repo->pages.empty())
        frame(run.append, viewport, image, [&] { runTask(cubit.handleLoadMoreRows()); });
    run.rows = std::size_t(source->rowCount());
    QCoreApplication::processEvents();
    run.cells = cells();
    scroll(area, image, run.pages, run.jumps);
    return run;
}

Run runListView() {
    return runView(
        [](FileManagerCubit& cubit, AppSettingsCubit& settings, ResizeColumnCubit& widths,
           QWidget* window) {
            auto* view = new DirectoryListView(cubit, settings, widths, nullptr, false, window);
            return Shown{view, view->table(), view->source(), [view] {
                             const QSize viewport = view->table()->viewport()->size();
                             return Cells{viewport,
                                          QSize(viewport.width(), DirectoryListView::kRowHeight),
                                          QListView::ListMode};
                         }};
        },
        true);
}

Run runTileView() {
    return runView(
        [](FileManagerCubit& cubit, AppSettingsCubit&, ResizeColumnCubit&, QWidget* window) {
            auto* view = new DirectoryTileView(cubit, nullptr, window);
            return Shown{view, view->grid(), view->source(), [view] {
                             return Cells{view->grid()->viewport()->size(),
                                          view->grid()->gridSize(), QListView::IconMode};
                         }};
        },
        false);
}

// The pages and jumps against the floor's in the view's cells, and against its lines beside.
void report(benchmark::State& state, const std::string& prefix, const Run& ours, const Run& floor,
            const CellFrames& inCells) {
    const auto ratios = [&](const std::string& n, const Frames& mine, const Frames& least) {
        state.counters[n + "_floor_med_ms"] = least.median();
        state.counters[n + "_floor_worst_ms"] = least.worst();
        if (least.median() > 0) state.counters[n + "_x_floor_med"] = mine.median() / least.median();
        if (least.worst() > 0) state.counters[n + "_x_floor_worst"] = mine.worst() / least.worst();
    };
    state.counters[prefix + "append_med_ms"] = ours.append.median();
    state.counters[prefix + "append_worst_ms"] = ours.append.worst();
    ratios(prefix + "append", ours.append, floor.append);
    const std::tuple<const char*, const Frames*, const Frames*, const Frames*> phases[] = {
        {"page", &ours.pages, &inCells.pages, &floor.pages},
        {"jump", &ours.jumps, &inCells.jumps, &floor.jumps},
    };
    for (const auto& [name, mine, cells, lines] : phases) {
        const std::string n = prefix + name;
        state.counters[n + "_med_ms"] = mine->median();
        state.counters[n + "_worst_ms"] = mine->worst();
        ratios(n, *mine, *cells);
        ratios(n + "_line", *mine, *lines);
    }
    if (floor.sortedAppend.median() > 0) {
        state.counters[prefix + "append_sorted_floor_med_ms"] = floor.sortedAppend.median();
        state.counters[prefix + "append_x_sorted_floor_med"] =
            ours.append.median() / floor.sortedAppend.median();
    }
    state.counters[prefix + "rows"] = double(ours.rows);
    if (!ours.holderOnly.ms.empty())
        state.counters[prefix + "append_holder_only_med_ms"] = ours.holderOnly.median();
}

void BM_ListView100k(benchmark::State& state) {
    std::vector<QString> names, ids;
    names.reserve(kItems);
    ids.reserve(kItems);
    for (int i = 0; i < kItems; ++i) {
        const FileManagerFile file = benchFile(i);
        names.push_back(file.name);
        ids.push_back(file.id);
    }
    for (auto _ : state) {
        const Run list = runListView();
        const Run tiles = runTileView();
        std::vector<CellFrames> inCells;
        const Run floor = runFloor(names, ids, {list.cells, tiles.cells}, inCells);
        report(state, "", list, floor, inCells[0]);
        report(state, "tile_", tiles, floor, inCells[1]);
    }
}
BENCHMARK(BM_ListView100k)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
