// The smart search's three hot paths against their floors, medians of repeated runs:
// - a 60-hit answer with ten extra columns, decoded and shown in the result grid, against
//   nlohmann parsing the same text into a bare QTableView (ratio at most 3);
// - the last page of 9,960 hits applied, against the first (at most 1.5);
// - a library chip toggled in the expanded filter display over 500 libraries and 2,000 document
//   types, against a bare flow QListView of those texts with one item checked (at most 2).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QTableView>
#include <chrono>

#include "corvanta_branding/cv_theme.h"
#include "features/app_settings/app_settings_cubit.h"
#include "features/smart_search/cubit/smart_search/smart_search_test_fakes.h"
#include "features/smart_search/widgets/filter/filter_display.h"
#include "features/smart_search/widgets/search_grid/search_grid.h"
#include "floor_ratio.h"
#include "support/fake_clock.h"
#include "support/temp_hydrated_store.h"

using namespace corvanta;
using namespace corvanta::test;

namespace {

// An odd count, so the median is one measured run, the eighth of 15 in order, rather than a mean
// of two.
constexpr int kRuns = 15;
// Shared by the hits, the floor's table and the search view's custom fields, which must agree: ids
// 100 to 109 in hitJson are the ids the view asks for.
constexpr int kColumns = 10;

// A hit as the backend writes it, with ten custom-field values.
json hitJson(int i) {
    // The number in a value is i * 31 + c, so hit 2 in column 3 holds "Value 65". No two cells
    // share a text as long as there are at most 31 columns.
    json values = json::array();
    for (int c = 0; c < kColumns; ++c)
        values.push_back({{"value", "Value " + std::to_string(i * 31 + c)},
                          {"customFieldId", 100 + c},
                          {"documentGuid", "d" + std::to_string(i)},
                          {"customField",
                           {{"customFieldId", 100 + c},
                            {"customFieldName", "Field " + std::to_string(c)},
                            {"customFieldTypeENumber", 0},
                            {"type", "string"}}}});
    // The guid repeats the documentGuid of the custom values above, so both must be built from the
    // same i.
    return {{"documentGuid", "d" + std::to_string(i)},
            {"documentLibraryGuid", "lib-1"},
            {"documentName", "Invoice 2024-" + std::to_string(1000 + i) + ".pdf"},
            {"externalPath", "/drives/lib-1/root:/Invoices/2024"},
            {"fileCreated", "2024-03-05T14:30:00Z"},
            {"fileModified", "2024-03-06T10:00:00Z"},
            {"tagsLastEditedDateTime", "2024-03-07T09:00:00Z"},
            {"lastModified", "2024-03-07T09:00:00Z"},
            {"tagLastEditedByUser", "Anna Berger"},
            {"tagLastEditedByUserUPN", "anna@x.test"},
            {"isFolder", false},
            {"documentLibrary",
             {{"siteName", "Finance"}, {"documentLibraryGuid", "lib-1"}, {"tenantId", "T1"}}},
            {"documentType", {{"documentTypeId", 7}, {"name", "Invoice"}}},
            {"customFieldValues", values}};
}

// Writes one page of at most 60 hits, numbered through the whole result: page 165 of 9,960 holds
// hits 9900 to 9959. A total of 0 leaves the loop without a turn.
std::string answerText(int page, int total) {
    // Made an array from the start, so an answer without hits says [] and not null.
    json documents = json::array();
    for (int i = page * 60; i < std::min(total, page * 60 + 60); ++i)
        documents.push_back(hitJson(i));
    return json{
        {"documents", documents}, {"totalItemsCount", total}, {"pageSize", 60}, {"pageIndex", page}}
        .dump();
}

// Answers every page by decoding its text.
class TextBackend : public FakeSearchBackend {
public:
    // Must be set before the first search, since calling an empty std::function throws.
    std::function<std::string(int page)> text;
    QCoro::Task<std::optional<BackEndSearchResultV2>> search(SearchEngineQuery query) override {
        // Parsing and decoding happen here, inside the search, so they count in the time of
        // whatever call started it. Nothing is awaited and a QCoro task starts at once, so the
        // answer is ready when search returns.
        co_return BackEndSearchResultV2::fromBackEnd(json::parse(text(query.pageIndex)));
    }
};

// Does the work and then paints the window into the image in the same call, so a frame's cost
// includes its drawing without waiting for the window system. The image is made by the caller, at
// the window's size, to keep its allocation out of the time. The callers here drop the returned
// milliseconds and take their figure from medianSeconds around the call.
template <class Work>
double frameMs(QWidget& window, QImage& image, Work&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    window.render(&image);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// The objects a search screen needs, built in the order they are declared: each one is handed only
// members above it, so reordering them would pass on objects not yet constructed. The search
// cubit's callback holds this struct's address, so an instance has to stay where it was made.
struct Search {
    FakeClock clock;
    TempHydratedStore store{&clock};
    AppSettingsCubit settings{*store.store};
    Cubit<DocumentLibrariesState> libraries{DocumentLibrariesState{}};
    TextBackend backend;
    // The libraries are read when the callback runs, not copied here, so a state emitted after
    // construction is still seen.
    SmartSearchCubit search{
        SmartSearchServices{backend, clock, [this] { return libraries.state(); }}};
    SmartSearchScreenServices services{search, libraries, settings, clock};
};

// Times the same answer text twice, first parsed into a plain table and then sent through search,
// decoding and grid. Both windows are 1600 by 800 and both are rendered whole, so the ratio
// compares equal areas.
void BM_PageDecodedAndShown(benchmark::State& state) {
    const std::string text = answerText(0, 60);
    for (auto _ : state) {
        // Floor: parse into a bare table of the same cells.
        QStandardItemModel table(60, 7 + kColumns);
        QTableView bare;
        bare.setModel(&table);
        bare.resize(1600, 800);
        bare.show();
        QImage floorImage(bare.size(), QImage::Format_ARGB32_Premultiplied);
        const double floor = bench::medianSeconds(kRuns, [&] {
            frameMs(bare, floorImage, [&] {
                const json parsed = json::parse(text);
                int row = 0;
                for (const json& hit : parsed.at("documents")) {
                    // The model owns its items and deletes the one it replaces, so repeated runs
                    // neither pile up items nor need a clear.
                    table.setItem(row, 0, new QStandardItem(QString::number(row + 1)));
                    table.setItem(row, 2,
                                  new QStandardItem(QString::fromStdString(
                                      hit.at("documentName").get<std::string>())));
                    table.setItem(row, 3,
                                  new QStandardItem(QString::fromStdString(
                                      hit.at("lastModified").get<std::string>())));
                    // The custom values fill columns 7 to 16, the last ten of the table's 17.
                    int c = 7;
                    for (const json& v : hit.at("customFieldValues"))
                        table.setItem(row, c++,
                                      new QStandardItem(QString::fromStdString(
                                          v.at("value").get<std::string>())));
                    ++row;
                }
            });
        });
        // Declared before the window, so the window and the grid it owns are destroyed first,
        // while the cubits the grid uses are still alive.
        Search s;
        s.backend.text = [&text](int) { return text; };
        SearchView view = s.search.defaultView();
        // One view column for each custom value of a hit, matched by the ids hitJson writes.
        for (int c = 0; c < kColumns; ++c) {
            BackEndcustomFieldResult field;
            field.customFieldId = 100 + c;
            field.customFieldName = QStringLiteral("Field %1").arg(c);
            view.customFields.push_back(field);
        }
        s.search.setActiveSearchView(view);
        QWidget window;
        setCvTheme(&window, &cvThemeLight());
        window.resize(1600, 800);
        auto* grid = new SearchGrid(s.services, &window);
        grid->setGeometry(window.rect());
        window.show();
        // Handles the events of the first showing now, so that they do not fall into the first
        // timed run.
        QCoreApplication::processEvents();
        QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
        // Each run searches again, which decodes the whole text anew; handling the events before
        // the render lets queued updates reach the grid in the frame being timed.
        const double ours = bench::medianSeconds(kRuns, [&] {
            frameMs(window, image, [&] {
                s.search.setSearch(QString());
                QCoreApplication::processEvents();
            });
        });
        // A grid without the 60 rows would be quick to draw and give a flattering ratio, so the
        // run fails instead.
        if (grid->model().rowCount() != 60)
            throw std::runtime_error("the grid did not show the page");
        state.counters["shown_ms"] = ours * 1000;
        state.counters["floor_ms"] = floor * 1000;
        state.counters["x_floor"] = ours / floor;
    }
}
// One pass is enough because the medians are taken inside it. The figures to read are the
// counters; the benchmark's own time also covers the setup and the floor.
BENCHMARK(BM_PageDecodedAndShown)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LastPageAgainstFirst(benchmark::State& state) {
    // Makes 166 full pages, 0 to 165. The last is as full as the first, so both refreshes decode
    // 60 hits and differ only in how much is already loaded.
    constexpr int kTotal = 9960;
    std::vector<std::string> pages;
    // The texts are written before any timing, so building them costs neither side.
    for (int p = 0; p * 60 < kTotal; ++p) pages.push_back(answerText(p, kTotal));
    for (auto _ : state) {
        Search s;
        s.backend.text = [&pages](int page) { return pages[std::size_t(page)]; };
        const int last = int(pages.size()) - 1;
        // The first page read again while it is the only one loaded.
        s.search.setSearch(QString());
        const double first = bench::medianSeconds(kRuns, [&] { s.search.refresh(true); });
        // The last one read again after every page was loaded, as by a user who paged through.
        for (int p = 1; p <= last; ++p) s.search.changePage(p);
        // The pages above are loaded without running the event loop, as the backend answers within
        // the call.
        const double lastPage = bench::medianSeconds(kRuns, [&] { s.search.refresh(true); });
        // Makes sure the last page had arrived, as otherwise the median would time an unfinished
        // load.
        if (s.search.state().searchResult.curPageLoading()) throw std::runtime_error("not loaded");
        state.counters["first_ms"] = first * 1000;
        state.counters["last_ms"] = lastPage * 1000;
        // Near 1 when reading a page costs the same however many are loaded before it; it grows if
        // a refresh goes over all the earlier hits.
        state.counters["x_first"] = lastPage / first;
    }
}
BENCHMARK(BM_LastPageAgainstFirst)->Iterations(1)->Unit(benchmark::kMillisecond);

// Fills one registry and one list of types, gives the same texts to the bare lists, and then times
// one chip's toggle with its repaint against both floors.
void BM_ChipToggledInExpandedDisplay(benchmark::State& state) {
    constexpr int kLibraries = 500;
    constexpr int kTypes = 2000;
    for (auto _ : state) {
        Search s;
        // An answer without hits, so that the work left to time is the filter's and not the
        // decoding of documents.
        s.backend.text = [](int) { return answerText(0, 0); };
        DocumentLibrariesState registry;
        TenantInfo connection;
        connection.tenantId = QStringLiteral("T1");
        connection.displayName = QStringLiteral("Contoso");
        connection.key = QStringLiteral("SP");
        connection.isPrimary = true;
        registry.connections = std::vector<TenantInfo>{connection};
        QStringList texts;
        for (int i = 0; i < kLibraries; ++i) {
            DocumentLibraryInfo library;
            library.lib.id = QStringLiteral("lib-%1").arg(i);
            library.lib.name = QStringLiteral("Library %1").arg(i);
            // Whole division puts ten libraries on a site: 0 to 9 on Site 0, 490 to 499 on Site
            // 49.
            library.site.displayName = QStringLiteral("Site %1").arg(i / 10);
            library.tenantId = connection.tenantId;
            registry.myLibraries.push_back(library);
            texts
                << QStringLiteral("Contoso %1 %2").arg(library.site.displayName, library.lib.name);
        }
        // Emitted before the display is built, and seen by the search cubit through its callback.
        s.libraries.emit(registry);
        for (int i = 0; i < kTypes; ++i) {
            BackEndDocumentTypeResult type;
            type.documentTypeId = i;
            type.name = QStringLiteral("Document type %1").arg(i);
            type.isActive = true;
            s.backend.typeSuggestions.push_back(type);
            texts << type.name;
        }
        // Floor: the same texts in a bare flow list of items of one size, one of them checked or
        // unchecked, which repaints that item alone. The old floor, one text changed in a list of
        // items sized by their texts, lays out every item again; it is printed beside
        // (x_floor_relayout).
        QStandardItemModel model;
        // The rows keep the order of the texts: 0 to 499 are libraries, 500 to 2499 document
        // types. The floors take their row modulo kLibraries, so they touch library rows only,
        // like the measured toggle.
        for (const QString& text : texts) {
            auto* item = new QStandardItem(text);
            item->setCheckable(true);
            model.appendRow(item);
        }
        QStringListModel textModel(texts);
        QListView bare;
        bare.setFlow(QListView::LeftToRight);
        bare.setWrapping(false);
        bare.setUniformItemSizes(true);
        bare.setModel(&model);
        bare.resize(1200, 400);
        bare.show();
        QCoreApplication::processEvents();
        QImage floorImage(bare.size(), QImage::Format_ARGB32_Premultiplied);
        // Moves on by one each run, so successive runs change different items; the second floor
        // goes on from where the first stopped.
        int n = 0;
        const double floor = bench::medianSeconds(kRuns, [&] {
            frameMs(bare, floorImage, [&] {
                QStandardItem* item = model.item(n++ % kLibraries);
                item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked
                                                                      : Qt::Checked);
                QCoreApplication::processEvents();
            });
        });
        // The switch to the other model and to items of differing sizes is laid out before the
        // timing starts, so the median holds only the cost of a changed text.
        bare.setUniformItemSizes(false);
        bare.setModel(&textModel);
        QCoreApplication::processEvents();
        const double relayout = bench::medianSeconds(kRuns, [&] {
            frameMs(bare, floorImage, [&] {
                // The row and the text use the same n, which is raised in a statement of its own
                // because the order in which arguments are evaluated is not fixed.
                textModel.setData(textModel.index(n % kLibraries),
                                  QStringLiteral("changed %1").arg(n));
                ++n;
                QCoreApplication::processEvents();
            });
        });
        // Hidden so that the events handled in the runs below do not include work for this list.
        bare.hide();

        s.search.setSearch(QString());
        s.search.toogleShowFilter();
        QWidget window;
        setCvTheme(&window, &cvThemeLight());
        window.resize(1200, 400);
        auto* display = new FilterDisplay(s.services, &window);
        display->setGeometry(window.rect());
        window.show();
        QCoreApplication::processEvents();
        QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
        int toggles = 0;
        const double ours = bench::medianSeconds(kRuns, [&] {
            frameMs(window, image, [&] {
                // A counter of its own starts again at library 0, and each run toggles the next
                // one. The libraries come from the registry that was emitted, so they are the ones
                // the display knows.
                s.search.toggleDriveSelection(
                    registry.myLibraries[std::size_t(toggles++ % kLibraries)]);
                QCoreApplication::processEvents();
            });
        });
        // Both chip lists must be complete, or the toggle would be timed on a smaller display than
        // the floors' 2,500 items. The message adds the suggestions' count and loading state,
        // which tells types that never arrived from types the display did not show.
        if (display->libraries()->chips().rowCount() != kLibraries ||
            display->documentTypes()->chips().rowCount() != kTypes)
            throw std::runtime_error(
                "the display shows " + std::to_string(display->libraries()->chips().rowCount()) +
                " libraries and " + std::to_string(display->documentTypes()->chips().rowCount()) +
                " types of " + std::to_string(s.search.state().documentTypeSuggestions.size()) +
                (s.search.state().documentTypeSuggestionsLoading ? " loading" : " loaded"));
        state.counters["toggle_ms"] = ours * 1000;
        state.counters["floor_ms"] = floor * 1000;
        state.counters["x_floor"] = ours / floor;
        state.counters["x_floor_relayout"] = ours / relayout;
    }
}
BENCHMARK(BM_ChipToggledInExpandedDisplay)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
