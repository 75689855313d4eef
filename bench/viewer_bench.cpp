// The PDF viewer against Qt PDF's own parts on a 500-page text document: the first page shown at
// 100 % (and the whole view) against QPdfDocument::load plus render of that page at that size, and
// a whole search with both options against the text of every page and the same matches counted in
// it.
#include <benchmark/benchmark.h>

#include <QPdfDocument>
#include <QPdfSelection>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "brief_run.h"
#include "support/pdf_fixtures.h"
#include "widgets/pdf_viewer/pdf_viewer.h"

using namespace corvanta;

namespace {

const int kPages = bench::fullOrBrief(500, 10);

const QString& document() {
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("long.pdf"));
        test::writeTextPdf(p, kPages, [](int page) {
            QStringList lines;
            for (int i = 0; i < 30; ++i)
                lines << QStringLiteral("Line %1 of page %2: Invoice invoice invoices total")
                             .arg(i + 1)
                             .arg(page + 1);
            return lines;
        });
        return p;
    }();
    return path;
}

// Opens the document in a viewer of 1000 x 1200 and draws it; with `wholeView`, draws it again:
// the second drawing renders the page in view that the first left for later.
void showDocument(benchmark::State& state, bool wholeView) {
    const QString path = document();
    for (auto _ : state) {
        pdf::PdfViewerController controller;
        pdf::PdfViewer viewer(controller);
        viewer.resize(1000, 1200);
        viewer.open(path);
        benchmark::DoNotOptimize(viewer.grab().cacheKey());
        if (wholeView) benchmark::DoNotOptimize(viewer.grab().cacheKey());
    }
}

void BM_ViewerFirstPageAt100(benchmark::State& state) {
    showDocument(state, false);
}
BENCHMARK(BM_ViewerFirstPageAt100)->Unit(benchmark::kMillisecond);

// The viewer draws the first page at once and the other pages in view right after: the whole
// view drawn, for comparison with the first page alone.
void BM_ViewerWholeViewAt100(benchmark::State& state) {
    showDocument(state, true);
}
BENCHMARK(BM_ViewerWholeViewAt100)->Unit(benchmark::kMillisecond);

void BM_QPdfDocumentLoadAndRenderFirstPage(benchmark::State& state) {
    const QString path = document();
    for (auto _ : state) {
        QPdfDocument doc;
        doc.load(path);
        const QSize size = (doc.pagePointSize(0) * 96.0 / 72.0).toSize();
        const QImage image = doc.render(0, size);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_QPdfDocumentLoadAndRenderFirstPage)->Unit(benchmark::kMillisecond);

void BM_ViewerSearchBothOptions(benchmark::State& state) {
    const QString path = document();
    int found = 0;
    for (auto _ : state) {
        pdf::PdfViewerController controller;
        pdf::PdfViewer viewer(controller);
        viewer.open(path);
        found = viewer.searchText(QStringLiteral("invoice"), pdf::TextSearchOption::both)
                    ->totalInstanceCount();
    }
    state.counters["matches"] = found;
}
BENCHMARK(BM_ViewerSearchBothOptions)->Unit(benchmark::kMillisecond);

// The floor of the search: Qt PDF's text of every page and the same matches (whole words, case
// kept) counted in it. QPdfSearchModel is no floor: it searches on its own timer and counts
// every case-insensitive substring.
void BM_QPdfTextAndMatch(benchmark::State& state) {
    const QString path = document();
    const QRegularExpression word(QStringLiteral("\\binvoice\\b"));
    int found = 0;
    for (auto _ : state) {
        QPdfDocument doc;
        doc.load(path);
        found = 0;
        for (int page = 0; page < doc.pageCount(); ++page) {
            const QString text = doc.getAllText(page).text();
            for (auto it = word.globalMatch(text); it.hasNext(); it.next()) ++found;
        }
    }
    state.counters["matches"] = found;
}
BENCHMARK(BM_QPdfTextAndMatch)->Unit(benchmark::kMillisecond);

}  // namespace
