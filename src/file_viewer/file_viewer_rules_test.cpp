/*
 * Pins the rules of the file viewer with inputs and expected results: PDF toolbar, text search,
 * choice of view, opening of files and preview addresses. Tests with a table loop over its rows
 * and mostly stream the row's input into the checks, so that a failed EXPECT names its row and the
 * loop goes on. FilesController gets lambdas in place of real openers; they record what they are
 * handed and return an answer the test sets. A deliberate change to a rule needs its rows changed
 * with it.
 */
#include <gtest/gtest.h>

#include "file_viewer/file_view_choice.h"
#include "file_viewer/files_controller.h"
#include "file_viewer/pdf_text_search.h"
#include "file_viewer/pdf_toolbar_rules.h"
#include "support/test_support.h"
#include "utils/backend/preview_ticket.h"

using namespace corvanta;
using namespace corvanta::pdf;

namespace {

TEST(PdfToolbarRules, ZoomStepsFromAnyLevel) {
    // A level between two steps moves to its neighbours: 1.3 goes in to 1.5 and out to 1.25. The
    // ends differ: 3.0 stays at 3 when zooming in, while 1.0 zooms out to 2.
    const struct {
        double zoom, in, out;
    } cases[] = {
        {1.0, 1.25, 2}, {1.1, 1.25, 1}, {1.25, 1.5, 1}, {1.3, 1.5, 1.25},
        {1.5, 2, 1.25}, {1.75, 2, 1.5}, {2.0, 3, 1.5},  {2.6, 3, 2},
        {3.0, 3, 2},    {7.0, 3, 2},    {0.3, 3, 2},  // below the range: the steps' "every other"
                                                      // rows
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(zoomInStep(c.zoom), c.in) << c.zoom;
        EXPECT_DOUBLE_EQ(zoomOutStep(c.zoom), c.out) << c.zoom;
    }
    // Gestures and the controller keep the level inside the steps' range.
    EXPECT_DOUBLE_EQ(clampZoom(0.3), 1.0);
    EXPECT_DOUBLE_EQ(clampZoom(7), 3.0);
    // Comparisons with NaN are false, so a bare std::clamp would hand it back unchanged; the
    // expected level is the lowest one.
    EXPECT_DOUBLE_EQ(clampZoom(std::nan("")), 1.0);
}

TEST(PdfToolbarRules, ZoomLabelAndEnabledButtons) {
    // The percentage is cut, not rounded: 125.7 reads 125%.
    EXPECT_EQ(zoomLabel(1.257, 1), "125%");
    // In doubles 1.15 * 100 comes out just below 115, so plain truncation would give 114%. This
    // row guards the cut against that error.
    EXPECT_EQ(zoomLabel(1.15, 3), "115%");
    // With 0 as the second argument the label reads 0%, whatever zoom is passed beside it here.
    EXPECT_EQ(zoomLabel(2.0, 0), "0%");
    EXPECT_EQ(zoomLabel(3.0, 2), "300%");

    ToolbarEnables none;
    // With nothing to show, the result must equal a default-constructed ToolbarEnables.
    EXPECT_EQ(toolbarEnables(0, 0, 1.0, false), none);
    const ToolbarEnables single = toolbarEnables(1, 1, 1.0, true);
    EXPECT_FALSE(single.previousPage);
    EXPECT_FALSE(single.nextPage);
    EXPECT_FALSE(single.zoomOut);
    EXPECT_TRUE(single.zoomIn);
    EXPECT_TRUE(single.pageField);
    // Page 3 of 5 has neighbours on both sides, so both page buttons are on; at 3.0, the top of
    // the range, zooming in is off.
    const ToolbarEnables top = toolbarEnables(3, 5, 3.0, true);
    EXPECT_TRUE(top.previousPage && top.nextPage && top.zoomOut);
    EXPECT_FALSE(top.zoomIn);
}

TEST(PdfToolbarRules, PageEntry) {
    using K = PageEntryOutcome;
    // A whole number within 1 to count jumps, or is unchanged if it is the current page. A whole
    // number outside the range restores the current page: 7 of 5 goes back to 2. Text that is not
    // a whole number, the empty text and 2.5 included, stays as typed and carries page 0. With a
    // count of 0 even "1" is out of range.
    const struct {
        const char* text;
        int current, count;
        PageEntryOutcome outcome;
    } cases[] = {
        {"3", 1, 5, {K::jump, 3}},        {"5", 1, 5, {K::jump, 5}},
        {"1", 1, 5, {K::unchanged, 1}},   {"7", 2, 5, {K::restore, 2}},
        {"0", 2, 5, {K::restore, 2}},     {"-1", 2, 5, {K::restore, 2}},
        {"99999", 2, 5, {K::restore, 2}}, {"abc", 2, 5, {K::keepAsTyped, 0}},
        {"", 2, 5, {K::keepAsTyped, 0}},  {"2.5", 2, 5, {K::keepAsTyped, 0}},
        {"1", 0, 0, {K::restore, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pageEntryOutcome(QString::fromLatin1(c.text), c.current, c.count), c.outcome)
            << c.text;
}

TEST(PdfToolbarRules, DropDownsSearchPanelAndCopyMenuPlacement) {
    // Both drop-downs open 40 px below the anchor's top (10 + 40 = 50). The zoom one keeps the
    // anchor's x, the settings one moves 151 px to the left (900 - 151 = 749).
    EXPECT_EQ(dropDownTopLeft(DropDownKind::zoom, {300, 10}), QPointF(300, 50));
    EXPECT_EQ(dropDownTopLeft(DropDownKind::settings, {900, 10}), QPointF(749, 50));
    EXPECT_EQ(searchPanelTopLeft(1280, 10), QPointF(1280 - 8 - 412, 50));

    // The height is 191 with the rows and 96 without. The low landscape screen caps it at 150,
    // which is 200 less the top of 10 and the 40 px drop; 96 fits under that cap and stays.
    const struct {
        bool landscape;
        double screenHeight, anchorTop;
        bool rows;
        double height;
    } heights[] = {
        {false, 900, 10, true, 191}, {true, 900, 10, true, 191},  {true, 200, 10, true, 150},
        {true, 200, 10, false, 96},  {false, 900, 10, false, 96},
    };
    for (const auto& h : heights)
        EXPECT_DOUBLE_EQ(settingsDropDownHeight(h.landscape, h.screenHeight, h.anchorTop, h.rows),
                         h.height)
            << h.landscape << " " << h.screenHeight;

    // Without a pointer the menu goes 55 px above the region if that stays below the viewer's top:
    // 300 - 55 = 245 is fine for a top of 100, 140 - 55 = 85 is not. The region 100 px high is the
    // edge case that still gets no menu. The tall one has its centre at (140, 270), and the menu's
    // corner lies 50 px left of and 16 px above it.
    const struct {
        double viewerTop;
        QRectF region;
        std::optional<QPointF> pointer;
        std::optional<QPointF> at;
    } menus[] = {
        // Room above: the menu stands 55 px above the selection.
        {100, QRectF(40, 300, 200, 20), std::nullopt, QPointF(40, 245)},
        // A pointer wins.
        {100, QRectF(40, 300, 200, 20), QPointF(77, 310), QPointF(77, 310)},
        // Less than 55 px below the viewer's top and not taller than 100: no menu.
        {100, QRectF(40, 140, 200, 20), std::nullopt, std::nullopt},
        {100, QRectF(40, 140, 200, 100), std::nullopt, std::nullopt},
        // A tall selection near the top: over its centre.
        {100, QRectF(40, 120, 200, 300), std::nullopt, QPointF(90, 254)},
        // Below the screen's middle: above the selection.
        {100, QRectF(40, 700, 200, 300), std::nullopt, QPointF(40, 645)},
    };
    for (const auto& m : menus)
        EXPECT_EQ(copyMenuTopLeft(m.viewerTop, m.region, m.pointer, 1000), m.at)
            << m.region.top() << " " << m.region.height();
}

TEST(PdfTextSearch, OptionsOnInvoiceText) {
    // The words start at 0, 8, 16 and 25, the two symbol groups at 35 and 40. Any edit to this
    // text shifts the expected positions below.
    const QString text = QStringLiteral("Invoice invoice invoices INVOICE_x (*.[ (*.[");
    // Whole-word search drops 16 because an "s" follows, and 25 because the underscore counts as
    // part of the word. The symbol term must be matched literally, not as a pattern, and an empty
    // term finds nothing rather than a match at each position.
    const struct {
        const char* term;
        TextSearchOption option;
        std::vector<int> at;
    } cases[] = {
        {"invoice", TextSearchOption::none, {0, 8, 16, 25}},
        {"invoice", TextSearchOption::caseSensitive, {8, 16}},
        {"invoice", TextSearchOption::wholeWords, {0, 8}},
        {"invoice", TextSearchOption::both, {8}},
        {"Invoice", TextSearchOption::both, {0}},
        {"(*.[", TextSearchOption::none, {35, 40}},
        {"(*.[", TextSearchOption::wholeWords, {35, 40}},
        {"", TextSearchOption::none, {}},
        {"nothing", TextSearchOption::none, {}},
    };
    for (const auto& c : cases) {
        std::vector<int> at;
        // The page number 4 is only passed through; each match must carry it back.
        for (const TextMatch& m : findInText(text, QString::fromLatin1(c.term), c.option, 4)) {
            at.push_back(m.index);
            EXPECT_EQ(m.page, 4);
            EXPECT_EQ(m.length, int(qstrlen(c.term)));
        }
        EXPECT_EQ(at, c.at) << c.term << " " << int(c.option);
    }
    // The second argument stands for whole words, as the next check shows by setting it alone.
    EXPECT_EQ(searchOptionFor(true, true), TextSearchOption::both);
    EXPECT_EQ(searchOptionFor(false, true), TextSearchOption::wholeWords);
    // Overlapping occurrences are counted once each, left to right.
    EXPECT_EQ(
        findInText(QStringLiteral("aaaa"), QStringLiteral("aa"), TextSearchOption::none).size(),
        2u);
}

TEST(PdfTextSearch, ResultStepsWrapAndClear) {
    // The current index counts from 1, so 0 is free to mean that there is no result.
    PdfTextSearchResult r({{0, 1, 2}, {0, 5, 2}, {2, 0, 2}}, nullptr);
    EXPECT_EQ(r.currentInstanceIndex(), 1);
    EXPECT_EQ(r.totalInstanceCount(), 3);
    r.previousInstance();
    EXPECT_EQ(r.currentInstanceIndex(), 3);
    // From 3 the first step wraps to 1 and the second reaches 2, so one check covers both the wrap
    // and a plain step.
    r.nextInstance();
    r.nextInstance();
    EXPECT_EQ(r.currentInstanceIndex(), 2);
    r.clear();
    EXPECT_FALSE(r.hasResult());
    EXPECT_EQ(r.currentInstanceIndex(), 0);
    EXPECT_EQ(r.currentMatch(), nullptr);
    r.nextInstance();  // nothing to step to
    EXPECT_EQ(r.totalInstanceCount(), 0);
}

TEST(FileViewChoice, ViewStripAndButtonForEachKindOfFile) {
    using V = FileViewKind;
    // An OCR result keeps the strip and button but disables the button; with a reload under way
    // the view is blank. letter.DocX keeps its preview page although a result exists, and has a
    // strip without a button. previewOnly removes the strip, yet photo.jpg still reports image,
    // since that follows the file type alone.
    const struct {
        const char* path;
        bool previewOnly;
        bool hasText;
        const char* ocrResult;
        bool reloading;
        bool running;
        V kind;
        bool strip, button, enabled, image;
    } cases[] = {
        {"/d/report.PDF", false, true, nullptr, false, false, V::pdf, false, false, false, false},
        {"/d/scan.pdf", false, false, nullptr, false, false, V::pdf, true, true, true, false},
        {"/d/scan.pdf", false, false, nullptr, false, true, V::pdf, true, true, false, false},
        {"/d/scan.pdf", false, false, "/t/scan.pdf", true, true, V::blank, true, true, false,
         false},
        {"/d/scan.pdf", false, false, "/t/scan.pdf", false, false, V::pdf, true, true, false,
         false},
        {"/d/scan.pdf", true, false, nullptr, false, false, V::pdf, false, false, false, false},
        {"/d/photo.jpg", false, false, nullptr, false, false, V::image, true, true, true, true},
        {"/d/photo.jpg", true, false, nullptr, false, false, V::image, false, false, false, true},
        {"/d/letter.docx", false, false, nullptr, false, false, V::uploadPreview, true, false,
         false, false},
        {"/d/letter.DocX", false, false, "/t/x.pdf", false, false, V::uploadPreview, true, false,
         false, false},
        {"/d/archive.zip", false, false, nullptr, false, false, V::noPreview, false, false, false,
         false},
        {"/d/no_extension", false, false, nullptr, false, false, V::noPreview, false, false, false,
         false},
    };
    for (const auto& c : cases) {
        FileViewInput in;
        in.path = QString::fromLatin1(c.path);
        in.previewOnly = c.previewOnly;
        in.hasText = c.hasText;
        // chooseFileView tests whether the optional is set, not its text, so a null row must leave
        // it unset.
        if (c.ocrResult) in.ocrResultPath = QString::fromLatin1(c.ocrResult);
        in.isReloading = c.reloading;
        in.isOcrRunning = c.running;
        const FileViewChoice got = chooseFileView(in);
        EXPECT_EQ(got.kind, c.kind) << c.path;
        EXPECT_EQ(got.ocrStrip, c.strip) << c.path;
        EXPECT_EQ(got.ocrButton, c.button) << c.path;
        EXPECT_EQ(got.ocrButtonEnabled, c.enabled) << c.path;
        EXPECT_EQ(got.ocrIsImage, c.image) << c.path;
    }
    // Adding or removing an extension means changing this count as well.
    EXPECT_EQ(previewExtensions().size(), 19);
    EXPECT_FALSE(previewUriSupported(QStringLiteral("/d/x.pdf")));
    EXPECT_TRUE(previewUriSupported(QStringLiteral("/d.v/x.xps")));
}

TEST(FileViewChoice, ProgressLabel) {
    // 37.6 becomes the fraction 0.376, then 37.6 again, and is rounded to 38.
    EXPECT_EQ(progressLabel(37.6), "38%");
    EXPECT_EQ(progressLabel(0), "0%");
    EXPECT_EQ(progressLabel(100), "100%");
    // A zero-byte upload divides 0 by 0: shown as nothing done, never "nan%".
    EXPECT_EQ(progressLabel(std::nan("")), "0%");
    EXPECT_DOUBLE_EQ(progressFraction(37.6), 0.376);
    // 250 / 100 = 2.5 is clamped, so the bar cannot be filled past its end.
    EXPECT_DOUBLE_EQ(progressFraction(250), 1.0);
}

TEST(FilesController, OpensWholePathsAndOnlyOfficeAddresses) {
    // The lambdas hold these three by reference, so changing answer between calls changes what the
    // same openers return.
    QStringList opened;
    QList<QUrl> handed;
    bool answer = true;
    // A coroutine lambda keeps its captures in the closure, not in the coroutine's frame. The
    // closure therefore has to outlive the running task, which a named local does.
    const FilesController::Openers openers{[&](const QString& p) -> QCoro::Task<bool> {
                                               opened << p;
                                               co_return answer;
                                           },
                                           [&](const QUrl& u) {
                                               handed << u;
                                               return answer;
                                           }};
    // A path with blanks is one argument, as it stands.
    EXPECT_TRUE(test::runTask(
        FilesController(QStringLiteral("/home/a b/My Report.docx"), openers).start()));
    EXPECT_EQ(opened, QStringList{QStringLiteral("/home/a b/My Report.docx")});
    answer = false;  // nothing opened it
    EXPECT_FALSE(test::runTask(FilesController(QStringLiteral("/tmp/x.pdf"), openers).start()));
    // startOOA also reports the opener's answer, so the accepted rows below would fail if this
    // stayed false.
    answer = true;

    // Accepted are the Word, Excel and PowerPoint schemes with "ofe|u|" and an https address that
    // has a host. The address handed on is encoded: "|" becomes %7C and a blank %20. A percent
    // sign in the input is taken literally, so %C3 turns into %25C3.
    const struct {
        const char* address;
        const char* handedAs;  // null: refused
    } cases[] = {
        {"ms-word:ofe|u|https://contoso.example/s/Doc 1.docx",
         "ms-word:ofe%7Cu%7Chttps://contoso.example/s/Doc%201.docx"},
        {"ms-excel:ofe|u|https://x.example/a.xlsx?web=1",
         "ms-excel:ofe%7Cu%7Chttps://x.example/a.xlsx?web=1"},
        {"ms-powerpoint:ofe|u|https://x.example/%C3%A4.pptx",
         "ms-powerpoint:ofe%7Cu%7Chttps://x.example/%25C3%25A4.pptx"},
        {"ms-word:ofe|u|http://x.example/a.docx", nullptr},
        {"ms-word:ofe|u|file:///etc/passwd", nullptr},
        {"ms-word:ofv|u|https://x.example/a.docx", nullptr},
        {"ms-access:ofe|u|https://x.example/a.accdb", nullptr},
        {"file:///usr/bin/xterm", nullptr},
        {"https://x.example/a.docx", nullptr},
        {"ms-word:ofe|u|https://", nullptr},
        {"ms-word:ofe|u|https://x.example/a\n.docx", nullptr},
    };
    for (const auto& c : cases) {
        // Emptied for each row, so that the size check counts this row's calls alone.
        handed.clear();
        const bool ok = FilesController(QString::fromUtf8(c.address), openers).startOOA();
        EXPECT_EQ(ok, c.handedAs != nullptr) << c.address;
        if (c.handedAs) {
            // ASSERT, because handed[0] must not be read from an empty list.
            ASSERT_EQ(handed.size(), 1) << c.address;
            EXPECT_EQ(handed[0].toEncoded(), QByteArray(c.handedAs)) << c.address;
        } else {
            // Returning false is not enough: a refused address must not reach the opener at all.
            EXPECT_TRUE(handed.isEmpty()) << c.address;
        }
    }
    // No handler for the scheme: a failure.
    answer = false;
    EXPECT_FALSE(FilesController(QStringLiteral("ms-word:ofe|u|https://x.example/a.docx"), openers)
                     .startOOA());
}

TEST(PreviewTicket, TheTicketIsOneSegmentOnTheBackendsHost) {
    const QString base = QStringLiteral("https://127.0.0.1:4443");
    const QString page = base + QStringLiteral("/OnlyOfficePreview/api/DMS/OpenOnlyOfficePreview/");
    // The ticket may be a string or a number, and it is percent-encoded into a single path
    // segment: each "/" becomes %2F, so "../" cannot climb out of the page path. Encoding leaves
    // dots as they are, which is why ".." alone gives no address. Empty, null, object and absent
    // tickets give none either, nor does a body that is not a JSON object.
    const struct {
        const char* body;
        const char* address;  // after the page path; null: none
    } cases[] = {
        {R"({"ticket":"123"})", "123"},
        {R"({"ticket":123})", "123"},
        {R"({"ticket":"../../../admin?x=1#y"})", "..%2F..%2F..%2Fadmin%3Fx%3D1%23y"},
        {R"({"ticket":"//evil.example/x"})", "%2F%2Fevil.example%2Fx"},
        {R"({"ticket":"a b"})", "a%20b"},
        {R"({"ticket":".."})", nullptr},
        {R"({"ticket":""})", nullptr},
        {R"({"ticket":null})", nullptr},
        {R"({"ticket":{"a":1}})", nullptr},
        {R"({"other":"x"})", nullptr},
        {"not json", nullptr},
        {"[1,2]", nullptr},
    };
    for (const auto& c : cases) {
        const auto got = previewPageUrl(base, QByteArray(c.body));
        if (!c.address) {
            EXPECT_EQ(got, std::nullopt) << c.body;
            continue;
        }
        // Stops the test here, since reading an empty optional below is undefined.
        ASSERT_TRUE(got) << c.body;
        EXPECT_EQ(*got, page + QString::fromLatin1(c.address)) << c.body;
        // Parsing the finished address again shows that even the ticket starting with "//" leaves
        // host and port as they are in base.
        EXPECT_EQ(QUrl(*got).host(), QStringLiteral("127.0.0.1"));
        EXPECT_EQ(QUrl(*got).port(), 4443);
    }
}

}  // namespace
