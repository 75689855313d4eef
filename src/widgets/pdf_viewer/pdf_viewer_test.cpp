/*
 * Runs the PDF viewer with its toolbar, search panel, drop-downs, copy menu and password panel as
 * real Qt widgets, on PDF files written to a temporary directory. The fixture builds a host for
 * one file and moves a fake clock past the start delay, so a test goes on with a document that was
 * opened or refused. Input arrives as button clicks, synthetic key and mouse events, or direct
 * calls of the host's action handler. Checks then read the controller, the toolbar texts and the
 * widgets' geometry, with events processed first where a result needs the event loop. Page sizes
 * are still being measured after an open, so the tests about them poll.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfBookmarkModel>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "corvanta_ui/button.h"
#include "support/fake_clock.h"
#include "support/pdf_fixtures.h"
#include "support/test_support.h"
#include "widgets/pdf_viewer/pdf_toolbar.h"
#include "widgets/pdf_viewer/text_search_overlay.h"
#include "widgets/pdf_viewer/toolbar_pdf_viewer.h"

using namespace corvanta;
using namespace corvanta::pdf;

namespace {

// Every button and text field a user can reach has a name for assistive tools.
void expectNamedControls(QWidget* root) {
    // Hidden controls are skipped because a user cannot reach them. A dialog or panel is therefore
    // covered only if it is open when this runs.
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisible()) continue;
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            // A button passes with either a visible text or an accessible name, so an icon-only
            // button needs the name. A text field has no such choice: its content is what the user
            // typed, not a label.
            EXPECT_FALSE(b->accessibleName().isEmpty() && b->text().isEmpty())
                << b->metaObject()->className() << " " << b->toolTip().toStdString();
        }
        if (qobject_cast<QLineEdit*>(w)) {
            EXPECT_FALSE(w->accessibleName().isEmpty());
        }
    }
}

// The order of the members matters. They are destroyed in reverse, so the window goes first and
// deletes the host, its child, while the clock and the directory the host was given still exist.
class PdfViewerTest : public testing::Test {
protected:
    QTemporaryDir dir;
    test::FakeClock clock;
    QWidget window;
    ToolbarPdfViewer* host = nullptr;

    QString file(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // Replaces the host, so a pointer kept from an earlier call dangles after the next one.
    // Advancing by 200 ms reaches exactly the start delay at which the host opens its file. The
    // events processed before that let the window show and lay itself out; those after it deliver
    // what the opening queued.
    ToolbarPdfViewer* open(const QString& path, QSize size = {1280, 800}) {
        delete host;
        window.resize(size);
        host = new ToolbarPdfViewer(path, clock, &window);
        host->setGeometry(window.rect());
        window.show();
        host->show();
        QApplication::processEvents();
        clock.advance(std::chrono::milliseconds(200));
        QApplication::processEvents();
        return host;
    }

    // Pending events are processed first so that the picture shows the current state. The image is
    // for looking at; no test compares it.
    void save(const char* name) {
        QApplication::processEvents();
        window.grab().save(test::screensDir(QStringLiteral("pdf_viewer")) + QLatin1Char('/') +
                           QLatin1String(name) + ".png");
    }

    // Takes the button's own name, which can differ from the action it reports: the button
    // "Previous page" reports "Previous Page", and "Bookmark" reports "Bookmarks". Calls of
    // onToolbarAction use the reported form.
    CVButton* toolbarButton(const char* name) {
        return host->toolbar()->button(QString::fromLatin1(name));
    }
};

// Builds the host by hand instead of through open(), which would already step over the delay and
// hide the state before the document is there.
TEST_F(PdfViewerTest, OpensAfterTheStartDelayAndDrivesPagesAndZoomFromTheToolbar) {
    test::writeInvoicePdf(file("invoice.pdf"), 5);
    window.resize(1280, 800);
    host = new ToolbarPdfViewer(file("invoice.pdf"), clock, &window);
    host->setGeometry(window.rect());
    window.show();
    QApplication::processEvents();
    EXPECT_FALSE(host->isReady());
    // Before the start the toolbar shows zeros rather than the viewer's initial zoom of 1.0, so
    // the zoom text depends on a document being loaded.
    EXPECT_EQ(host->toolbar()->zoomText(), "0%");
    EXPECT_EQ(host->toolbar()->pageCountText(), "of  0");
    EXPECT_FALSE(toolbarButton("Search")->isEnabled());
    // Both sides of the limit are checked: at 199 ms nothing has opened, and one more millisecond
    // makes the host ready with no event processing in between.
    clock.advance(std::chrono::milliseconds(199));
    EXPECT_FALSE(host->isReady());
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(host->isReady());
    QApplication::processEvents();

    PdfViewerController& c = host->controller();
    EXPECT_EQ(c.pageCount(), 5);
    EXPECT_EQ(c.pageNumber(), 1);
    EXPECT_EQ(host->toolbar()->pageCountText(), "of  5");
    EXPECT_EQ(host->toolbar()->zoomText(), "100%");
    EXPECT_FALSE(toolbarButton("Previous page")->isEnabled());
    EXPECT_TRUE(toolbarButton("Next page")->isEnabled());
    // 100 % is the lowest step, so a freshly opened document can only be zoomed in.
    EXPECT_FALSE(toolbarButton("Zoom out")->isEnabled());
    EXPECT_TRUE(toolbarButton("Search")->isEnabled());
    save("invoice_loaded");
    expectNamedControls(&window);

    toolbarButton("Next page")->click();
    EXPECT_EQ(c.pageNumber(), 2);
    // The controller's page is already right after the click; the field's text is read only after
    // events have run.
    QApplication::processEvents();
    EXPECT_EQ(host->toolbar()->pageField()->text(), "2");

    // Zoom steps from a level a gesture left.
    c.setZoomLevel(1.1);
    // The button goes to the next step above the current zoom instead of adding a fixed amount:
    // from 1.1 it reaches 1.25, not 1.35.
    toolbarButton("Zoom in")->click();
    EXPECT_DOUBLE_EQ(c.zoomLevel(), 1.25);
    EXPECT_EQ(host->toolbar()->zoomText(), "125%");
    // Four presses are enough to get from 1.25 to the top step of 3.0. click() does nothing on a
    // disabled button, so a press too many could not go beyond it.
    for (int i = 0; i < 4; ++i) toolbarButton("Zoom in")->click();
    EXPECT_DOUBLE_EQ(c.zoomLevel(), 3.0);
    EXPECT_FALSE(toolbarButton("Zoom in")->isEnabled());
    // The steps are not evenly spaced: the one below 3.0 is 2.0, while the one above 1.1 was 1.25.
    toolbarButton("Zoom out")->click();
    EXPECT_DOUBLE_EQ(c.zoomLevel(), 2.0);
    // Gestures stay inside the steps' range.
    c.setZoomLevel(7);
    EXPECT_DOUBLE_EQ(c.zoomLevel(), 3.0);
    c.setZoomLevel(0.3);
    EXPECT_DOUBLE_EQ(c.zoomLevel(), 1.0);
}

TEST_F(PdfViewerTest, PageEntry) {
    test::writeInvoicePdf(file("invoice.pdf"), 5);
    open(file("invoice.pdf"));
    PdfViewerController& c = host->controller();
    QLineEdit* field = host->toolbar()->pageField();
    // The rows run in order on one viewer, so the page carries over. After "3", the entry "7" lies
    // beyond the five pages: page 3 stays and the field goes back to "3". Text that is no number
    // also leaves the page alone, but remains in the field as typed.
    const struct {
        const char* typed;
        int page;
        const char* shown;  // the field afterwards
    } cases[] = {
        {"3", 3, "3"},   {"7", 3, "3"}, {"0", 3, "3"}, {"-1", 3, "3"},
        {"ab", 3, "ab"}, {"5", 5, "5"}, {"1", 1, "1"},
    };
    for (const auto& e : cases) {
        field->setText(QString::fromLatin1(e.typed));
        // Emitting the signal directly reaches the handler even with text that a validator on the
        // field would hold back when Return is pressed.
        Q_EMIT field->returnPressed();
        QApplication::processEvents();
        EXPECT_EQ(c.pageNumber(), e.page) << e.typed;
        EXPECT_EQ(field->text(), QString::fromLatin1(e.shown)) << e.typed;
        EXPECT_FALSE(field->hasFocus()) << e.typed;
    }
    // A fifth character cannot be typed.
    field->clear();
    field->setFocus();
    // Real key events are needed here, because the limit of four characters concerns what can be
    // typed.
    QTest::keyClicks(field, QStringLiteral("12345"));
    EXPECT_EQ(field->text(), "1234");
}

// Uses a viewer and a toolbar without the host, so the reported names are only recorded and
// nothing acts on them. No clock is needed either, as PdfViewer::open ends before it returns.
TEST_F(PdfViewerTest, ToolbarReportsEveryPressAndNavigatedTwiceAfterAJump) {
    test::writeInvoicePdf(file("invoice.pdf"), 5);
    // Declared before the viewer, which keeps a reference to it, so that it is destroyed after the
    // viewer.
    PdfViewerController controller;
    PdfViewer viewer(controller);
    viewer.resize(800, 600);
    viewer.open(file("invoice.pdf"));
    QStringList taps;
    pdf_toolbar::Toolbar bar(controller, [&](const QString& n) { taps << n; });
    bar.resize(1000, 56);
    bar.show();
    bar.pageField()->setText(QStringLiteral("4"));
    Q_EMIT bar.pageField()->returnPressed();
    // Entering a page other than the current one reports twice, while entering the current page
    // again reports once, as the next case shows.
    EXPECT_EQ(taps, (QStringList{"Navigated", "Navigated"}));
    taps.clear();
    bar.pageField()->setText(QStringLiteral("4"));  // the current page again
    Q_EMIT bar.pageField()->returnPressed();
    EXPECT_EQ(taps, QStringList{"Navigated"});
    taps.clear();
    // The order keeps the buttons usable, since a disabled one would report nothing. From page 4
    // of 5 the moves go to 3 and back to 4, and zooming in first lifts the zoom off its lowest
    // step so that "Zoom out" can be pressed.
    for (const char* b : {"Previous page", "Next page", "Zoom in", "Zoom out", "Pan mode",
                          "Pan mode", "View settings", "Bookmark", "Search", "Zoom percentage"})
        bar.button(QString::fromLatin1(b))->click();
    EXPECT_EQ(taps,
              (QStringList{"Previous Page", "Next Page", "Zoom In", "Zoom Out", "Pan mode",
                           "Pan mode", "View settings", "Bookmarks", "Search", "Zoom Percentage"}));
    // Pan pressed twice leaves no fill.
    EXPECT_FALSE(bar.state().panFill.has_value());
    bar.changeToolbarItemFillColor(QStringLiteral("Search"), true);
    EXPECT_EQ(bar.state().searchFill, QColor(0xFFD2D2D2));
    // No button pressed above reports this name. The call has to pass without harm, and the search
    // fill must still be removable afterwards.
    bar.changeToolbarItemFillColor(QStringLiteral("ChooseFile"), true);
    bar.changeToolbarItemFillColor(QStringLiteral("Search"), false);
    EXPECT_FALSE(bar.state().searchFill.has_value());
}

TEST_F(PdfViewerTest, SearchWithOptionsStepsClearsAndCloses) {
    test::writeInvoicePdf(file("invoice.pdf"), 3);
    open(file("invoice.pdf"));
    // Unlike the drop-downs, which a second press closes, the search panel stays open and the same
    // object is kept.
    host->onToolbarAction(QStringLiteral("Search"));
    TextSearchOverlay* panel = host->searchPanel();
    ASSERT_NE(panel, nullptr);
    host->onToolbarAction(QStringLiteral("Search"));
    EXPECT_EQ(host->searchPanel(), panel);  // one panel
    EXPECT_EQ(window.findChildren<TextSearchOverlay*>().size(), 1);
    EXPECT_EQ(host->toolbar()->state().searchFill, QColor(0xFFD2D2D2));
    // Only the horizontal place is checked, since y is compared with itself. A panel 412 wide with
    // a margin of 8 in a window 1280 wide starts at x = 860.
    EXPECT_EQ(panel->pos(), QPoint(1280 - 8 - 412, panel->pos().y()));

    QTest::keyClicks(panel->field(), QStringLiteral("invoice"));
    // Nine matches on three pages without options. Either option alone leaves six and both
    // together three, so each drops three matches that the other keeps: 9 - 3 - 3 = 3.
    const struct {
        bool matchCase, wholeWord;
        const char* first;
        const char* second;
    } cases[] = {
        {false, false, "1/9", "2/9"},
        {true, false, "1/6", "2/6"},
        {false, true, "1/6", "2/6"},
        {true, true, "1/3", "2/3"},
    };
    // Each row changes at least one box against the row before, which ends the running search. The
    // first handleSearch() therefore searches anew and stands on match 1, and only the second one
    // steps to match 2.
    for (const auto& c : cases) {
        panel->matchCaseBox()->setChecked(c.matchCase);
        panel->wholeWordBox()->setChecked(c.wholeWord);
        EXPECT_FALSE(panel->isSearched());
        panel->handleSearch();
        EXPECT_EQ(panel->counterText(), QString::fromLatin1(c.first));
        panel->handleSearch();  // Enter again steps on
        EXPECT_EQ(panel->counterText(), QString::fromLatin1(c.second));
        EXPECT_TRUE(panel->field()->hasFocus());
    }
    save("search_highlights");
    // The last row of the table ended on match 2 of 3, so one step back gives the first.
    panel->previousButton()->click();
    EXPECT_EQ(panel->counterText(), "1/3");

    // Special characters are taken literally; no match disables the arrows.
    panel->field()->setText(QStringLiteral("(*.["));
    // QLineEdit emits textEdited for typing but not for setText(), so the test emits it itself to
    // make the panel treat the text as a new entry.
    Q_EMIT panel->field()->textEdited(panel->field()->text());
    panel->matchCaseBox()->setChecked(false);
    panel->wholeWordBox()->setChecked(false);
    panel->handleSearch();
    // Read as a regular expression this text would be malformed, with an open group and an open
    // bracket. Three matches show that it was searched for as plain characters.
    EXPECT_EQ(panel->counterText(), "1/3");
    panel->field()->setText(QStringLiteral("zebra"));
    Q_EMIT panel->field()->textEdited(panel->field()->text());
    panel->handleSearch();
    EXPECT_EQ(panel->counterText(), "0/0");
    EXPECT_FALSE(panel->nextButton()->isEnabled());
    EXPECT_FALSE(panel->previousButton()->isEnabled());
    // An empty search finds nothing and does not fail.
    panel->field()->clear();
    Q_EMIT panel->field()->textEdited(QString());
    panel->handleSearch();
    EXPECT_EQ(panel->counterText(), "0/0");

    // The cross empties the field, hides the counter and drops the highlights.
    panel->field()->setText(QStringLiteral("invoice"));
    Q_EMIT panel->field()->textEdited(panel->field()->text());
    panel->handleSearch();
    ASSERT_TRUE(host->viewer()->searchResult()->hasResult());
    panel->fieldButton()->click();
    EXPECT_TRUE(panel->field()->text().isEmpty());
    EXPECT_FALSE(panel->isResultShown());
    // Clearing empties the result but keeps the object, so the viewer's pointer can still be asked
    // here and after the panel has closed.
    EXPECT_FALSE(host->viewer()->searchResult()->hasResult());

    // Closing removes the panel, its highlights and the button's fill.
    panel->field()->setText(QStringLiteral("invoice"));
    Q_EMIT panel->field()->textEdited(panel->field()->text());
    panel->handleSearch();
    panel->closeButton()->click();
    QApplication::processEvents();
    EXPECT_EQ(host->searchPanel(), nullptr);
    EXPECT_FALSE(host->viewer()->searchResult()->hasResult());
    EXPECT_FALSE(host->toolbar()->state().searchFill.has_value());
}

TEST_F(PdfViewerTest, TenThousandMatchesStayResponsive) {
    // 100 pages with 25 lines of four "ab" each make 100 * 25 * 4 = 10,000 matches.
    test::writeTextPdf(file("many.pdf"), 100, [](int) {
        QStringList lines;
        for (int i = 0; i < 25; ++i) lines << QStringLiteral("ab ab ab ab");
        return lines;
    });
    open(file("many.pdf"));
    PdfTextSearchResult* r =
        host->controller().searchText(QStringLiteral("ab"), TextSearchOption::none);
    EXPECT_EQ(r->totalInstanceCount(), 10000);
    // A new search stands on its first match, so one step back wraps round to the last one, and
    // the viewer follows it to page 100.
    r->previousInstance();
    EXPECT_EQ(host->controller().pageNumber(), 100);
    save("ten_thousand_matches");
}

TEST_F(PdfViewerTest, DropDownsAndTheirOrder) {
    test::writeInvoicePdf(file("invoice.pdf"), 3);
    open(file("invoice.pdf"));
    PdfViewerController& c = host->controller();

    host->onToolbarAction(QStringLiteral("Search"));
    host->onToolbarAction(QStringLiteral("Zoom Percentage"));
    ASSERT_NE(host->zoomDropDown(), nullptr);
    EXPECT_EQ(host->searchPanel(), nullptr);  // the search panel closes first
    EXPECT_EQ(host->zoomDropDown()->size(), QSize(120, 160));
    // The drop-down is placed in window coordinates, so the button's corner has to be mapped to
    // the window before the two are compared. The list starts 40 px below the button's top edge.
    const QPoint anchor = host->toolbar()->zoomAnchor()->mapTo(&window, QPoint(0, 0));
    EXPECT_EQ(host->zoomDropDown()->pos(), anchor + QPoint(0, 40));
    EXPECT_EQ(host->toolbar()->state().zoomFill, QColor(0xFFD2D2D2));
    save("zoom_drop_down");
    host->dropDownRow(QStringLiteral("200%"))->click();
    QApplication::processEvents();
    EXPECT_EQ(host->zoomDropDown(), nullptr);
    // The zoom is checked in the controller and in the toolbar, because the choice has to reach
    // both.
    EXPECT_DOUBLE_EQ(c.zoomLevel(), 2.0);
    EXPECT_DOUBLE_EQ(host->toolbar()->zoomLevel(), 2.0);
    EXPECT_FALSE(host->toolbar()->state().zoomFill.has_value());
    host->onToolbarAction(QStringLiteral("Zoom Percentage"));
    host->onToolbarAction(QStringLiteral("Zoom Percentage"));
    EXPECT_EQ(host->zoomDropDown(), nullptr);  // pressed twice: open, closed

    // A press in the document closes the drop-downs, not the search panel.
    host->onToolbarAction(QStringLiteral("Search"));
    // Opening the view settings leaves the search panel alone, whereas the zoom list above closed
    // it.
    host->onToolbarAction(QStringLiteral("View settings"));
    ASSERT_NE(host->settingsDropDown(), nullptr);
    ASSERT_NE(host->searchPanel(), nullptr);
    QTest::mousePress(host->viewer()->pagesView(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(host->viewer()->pagesView(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(host->settingsDropDown(), nullptr);
    EXPECT_NE(host->searchPanel(), nullptr);

    // View settings: page by page, then "Continuous Page" offers the directions.
    host->onToolbarAction(QStringLiteral("View settings"));
    const QPoint gear = host->toolbar()->settingsAnchor()->mapTo(&window, QPoint(0, 0));
    EXPECT_EQ(host->settingsDropDown()->pos(), gear + QPoint(-151, 40));
    // The drop-down is 191 high while it offers the scroll directions and 96 without them, so its
    // height tells which rows are shown.
    EXPECT_EQ(host->settingsDropDown()->height(), 191);
    save("settings_drop_down");
    host->dropDownRow(QStringLiteral("Page by page"))->click();
    QApplication::processEvents();
    EXPECT_EQ(host->pageLayoutMode(), PageLayoutMode::singlePage);
    EXPECT_EQ(host->viewer()->pageLayoutMode(), PageLayoutMode::singlePage);
    host->onToolbarAction(QStringLiteral("View settings"));
    EXPECT_EQ(host->settingsDropDown()->height(), 96);
    EXPECT_EQ(host->dropDownRow(QStringLiteral("Page by page"))->property("marked"), true);
    // Choosing "Continuous Page" only brings up the directions. The layout stays page by page
    // until a direction is picked, and closing the drop-down before that drops the choice.
    host->dropDownRow(QStringLiteral("Continuous Page"))->click();
    QApplication::processEvents();
    ASSERT_NE(host->settingsDropDown(), nullptr);
    EXPECT_TRUE(host->canShowContinuousModeOptions());
    EXPECT_EQ(host->settingsDropDown()->height(), 191);
    host->onToolbarAction(QStringLiteral("View settings"));  // closed without a direction
    EXPECT_FALSE(host->canShowContinuousModeOptions());
    EXPECT_FALSE(host->isContinuous());
    EXPECT_EQ(host->pageLayoutMode(), PageLayoutMode::singlePage);

    host->onToolbarAction(QStringLiteral("View settings"));
    host->dropDownRow(QStringLiteral("Continuous Page"))->click();
    QApplication::processEvents();
    // Picking a direction applies both the continuous layout and the direction itself.
    host->dropDownRow(QStringLiteral("Horizontal scrolling"))->click();
    QApplication::processEvents();
    EXPECT_EQ(host->pageLayoutMode(), PageLayoutMode::continuous);
    EXPECT_EQ(host->viewer()->scrollDirection(), ScrollDirection::horizontal);
    host->onToolbarAction(QStringLiteral("View settings"));
    EXPECT_EQ(host->dropDownRow(QStringLiteral("Continuous Page"))->property("marked"), true);
    EXPECT_EQ(host->dropDownRow(QStringLiteral("Horizontal scrolling"))->property("marked"), true);
    EXPECT_EQ(host->dropDownRow(QStringLiteral("Vertical scrolling"))->property("marked"), false);
    save("horizontal");
    // This is the name the toolbar reports after a page entry, so moving to a page closes an open
    // drop-down too.
    host->onToolbarAction(QStringLiteral("Navigated"));
    EXPECT_EQ(host->settingsDropDown(), nullptr);

    // In a short landscape window the drop-down takes the room below its button.
    delete host;
    // open() deletes the host as well, so without this reset the same object would be deleted
    // twice.
    host = nullptr;
    open(file("invoice.pdf"), {1000, 200});
    host->onToolbarAction(QStringLiteral("View settings"));
    const int top = host->toolbar()->settingsAnchor()->mapTo(&window, QPoint(0, 0)).y();
    // The drop-down starts at top + 40 and may use what is left of the 200 px, but no more than
    // its full 191. With the button's top at 10, for example, it would be 150 high.
    EXPECT_EQ(host->settingsDropDown()->height(), std::min(200 - (top + 40), 191));
}

TEST_F(PdfViewerTest, PanModeBookmarksAndTheCopyMenu) {
    test::writeInvoicePdf(file("plain.pdf"), 3);
    test::addBookmarks(file("plain.pdf"), file("marked.pdf"), 3);
    open(file("marked.pdf"));
    ASSERT_EQ(host->controller().pageCount(), 3);
    EXPECT_EQ(host->viewer()->bookmarkModel()->rowCount(), 3);
    host->onToolbarAction(QStringLiteral("Bookmarks"));
    EXPECT_TRUE(host->viewer()->isBookmarkViewOpen());
    save("bookmarks");
    // Closes the bookmark panel and also changes the zoom, which is why the drag below has to
    // scale its points.
    host->onToolbarAction(QStringLiteral("Zoom In"));
    EXPECT_FALSE(host->viewer()->isBookmarkViewOpen());
    QApplication::processEvents();  // the pages take the panel's room back

    host->onToolbarAction(QStringLiteral("Pan mode"));
    EXPECT_EQ(host->viewer()->interactionMode(), InteractionMode::pan);
    // Back to selection mode, which the drag below relies on: in pan mode it would move the pages
    // instead of selecting text.
    host->onToolbarAction(QStringLiteral("Pan mode"));
    EXPECT_EQ(host->viewer()->interactionMode(), InteractionMode::selection);

    // A drag over the first line selects it; the copy menu appears above it.
    QWidget* pages = host->viewer()->pagesView();
    // Read only after the bookmark panel has closed and events have run, so the rectangle matches
    // the final layout.
    const QRectF page = host->viewer()->pageRect(0);
    // Page points to view pixels at the current zoom (zoomed in above).
    const double s = page.width() / host->viewer()->document()->pagePointSize(0).width();
    // Both ends on glyphs of the line: the text layer answers no selection from empty space.
    const QPoint from = (page.topLeft() + QPointF(65, 58) * s).toPoint();
    // A page 600 points wide and drawn 750 px wide gives s = 1.25, so the start point (65, 58)
    // lies 81.25 px right of the page's corner and 72.5 px below it. Both ends share the same
    // height, which keeps the drag on one line of text.
    const QPoint to = (page.topLeft() + QPointF(200, 58) * s).toPoint();
    QTest::mousePress(pages, Qt::LeftButton, {}, from);
    // No button changes state in a move, but the left one is given as held. That tells a drag from
    // mere hovering.
    QMouseEvent move(QEvent::MouseMove, to, pages->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    // sendEvent() delivers the move at once, so it is handled before the release that follows.
    QApplication::sendEvent(pages, &move);
    QTest::mouseRelease(pages, Qt::LeftButton, {}, to);
    ASSERT_TRUE(host->viewer()->selectedText().contains(QStringLiteral("Invoice")))
        << host->viewer()->selectedText().toStdString();
    ASSERT_NE(host->copyMenu(), nullptr);
    EXPECT_EQ(host->copyMenu()->size(), QSize(100, 32));
    save("copy_menu");
    // A right-click outside the selection does nothing; inside it moves the menu there.
    const QPoint menuAt = host->copyMenu()->pos();
    QTest::mouseClick(pages, Qt::RightButton, {}, QPoint(pages->width() - 5, pages->height() - 5));
    EXPECT_EQ(host->copyMenu()->pos(), menuAt);
    // Within the outline of the selected glyphs (a little below the drag's line).
    const QPoint inside = (page.topLeft() + QPointF(130, 64) * s).toPoint();
    QTest::mouseClick(pages, Qt::RightButton, {}, inside);
    QApplication::processEvents();
    ASSERT_NE(host->copyMenu(), nullptr);
    EXPECT_EQ(host->copyMenu()->pos(), pages->mapTo(&window, inside));
    // The copy menu's row is found in the same way as the rows of the drop-downs. Copying also
    // ends the selection and closes the menu, so afterwards the text is only on the clipboard.
    host->dropDownRow(QStringLiteral("Copy"))->click();
    QApplication::processEvents();
    EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("Invoice")));
    EXPECT_EQ(host->copyMenu(), nullptr);
    EXPECT_TRUE(host->viewer()->selectedText().isEmpty());
}

TEST_F(PdfViewerTest, PasswordPanelOpensOnlyWithWhatTheUserTypes) {
    test::writeInvoicePdf(file("plain.pdf"), 3);
    test::encryptPdf(file("plain.pdf"), file("locked.pdf"), QStringLiteral("test-only-user-pw"),
                     QStringLiteral("test-only-owner-pw"));
    // Opened without a password at first. The failure it causes has to show the panel with no
    // error text, since nothing wrong has been typed yet.
    open(file("locked.pdf"));
    ASSERT_TRUE(host->passwordPanel()->isVisible());
    EXPECT_EQ(host->errorText(), "");
    EXPECT_EQ(host->passwordField()->placeholderText(), "Password");
    EXPECT_EQ(host->controller().pageCount(), 0);
    save("password_panel");

    QTest::keyClicks(host->passwordField(), QStringLiteral("wrong"));
    host->handlePasswordValidation();
    EXPECT_EQ(host->errorText(), "Invalid password");
    // Emptying the field matters for the next attempt: keyClicks() adds to what is there, so
    // leftover text would spoil the right password.
    EXPECT_TRUE(host->passwordField()->text().isEmpty());
    EXPECT_TRUE(host->passwordPanel()->isVisible());
    save("password_invalid");

    QTest::keyClicks(host->passwordField(), QStringLiteral("test-only-user-pw"));
    // Return in the field submits the password, as the direct call of handlePasswordValidation()
    // did above.
    QTest::keyClick(host->passwordField(), Qt::Key_Return);
    EXPECT_FALSE(host->passwordPanel()->isVisible());
    EXPECT_EQ(host->controller().pageCount(), 3);

    // Cancel leaves the viewer without a document.
    open(file("locked.pdf"));
    ASSERT_TRUE(host->passwordPanel()->isVisible());
    // Hiding the panel gives up on the file: no further attempt is made and the page count stays
    // 0.
    host->hidePasswordPanel();
    EXPECT_FALSE(host->passwordPanel()->isVisible());
    EXPECT_EQ(host->controller().pageCount(), 0);

    // A file with only an owner password opens without a question.
    test::encryptPdf(file("plain.pdf"), file("owner.pdf"), QString(),
                     QStringLiteral("test-only-owner-pw"));
    open(file("owner.pdf"));
    EXPECT_FALSE(host->passwordPanel()->isVisible());
    EXPECT_EQ(host->controller().pageCount(), 3);
}

TEST_F(PdfViewerTest, FilesThatCannotBeOpenedSaySo) {
    test::writeInvoicePdf(file("good.pdf"), 2);
    const QByteArray good = test::readFile(file("good.pdf"));
    test::writeFile(file("empty.pdf"), {});
    // The first third still begins like a PDF, but the cross-reference table at the end of the
    // file is gone.
    test::writeFile(file("truncated.pdf"), good.left(good.size() / 3));
    test::writeFile(file("fake.pdf"), "This is no PDF at all.\n");
    QDir(dir.path()).mkdir(QStringLiteral("folder.pdf"));
    // Opening a named pipe for reading waits until someone writes to it. Nobody does here, so a
    // viewer that opened more than regular files would hang the test.
    ASSERT_EQ(mkfifo(file("pipe.pdf").toLocal8Bit().constData(), 0600), 0);
    for (const char* name :
         {"missing.pdf", "empty.pdf", "truncated.pdf", "fake.pdf", "folder.pdf", "pipe.pdf"}) {
        // Each name gets a new host, so an error text left by the file before cannot make a check
        // pass.
        open(file(name));
        EXPECT_FALSE(host->openFailureText().isEmpty()) << name;
        // A damaged or missing file must not be taken for a locked one, which would ask the user
        // for a password that cannot help.
        EXPECT_FALSE(host->passwordPanel()->isVisible()) << name;
        EXPECT_EQ(host->controller().pageCount(), 0) << name;
        EXPECT_FALSE(host->toolbar()->pageField()->isEnabled()) << name;
    }
    save("cannot_open");
}

// A4 portrait pages, then landscape A3 ones from `firstLarge` on.
void writeMixedSizesPdf(const QString& path, int pages, int firstLarge) {
    QPdfWriter writer(path);
    // At 72 dots per inch one painter unit is one point, so the text starts at (60, 60) in page
    // points.
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    for (int page = 0; page < pages; ++page) {
        // The new size and orientation are set before newPage(), because they take effect with the
        // page that it begins. The first page needs no newPage(): the painter has already started
        // it.
        if (page == firstLarge) writer.setPageSize(QPageSize(QPageSize::A3));
        if (page == firstLarge) writer.setPageOrientation(QPageLayout::Landscape);
        if (page > 0) writer.newPage();
        painter.drawText(60, 60, QStringLiteral("Page %1").arg(page + 1));
    }
}

// The first pages show before the others are measured: a later page of another size takes its
// own place once they are, and the page in view stays in view.
TEST_F(PdfViewerTest, PagesOfOtherSizesFarBackAreLaidOutAfterTheFirstOnes) {
    // The index counts from 0, so pages 1 to 15 are A4 and pages 16 to 20 are the large ones.
    writeMixedSizesPdf(file("mixed.pdf"), 20, 15);
    open(file("mixed.pdf"));
    PdfViewerController& c = host->controller();
    ASSERT_EQ(c.pageCount(), 20);
    QRectF first;
    QRectF late;
    // Polls because measuring goes on after the open. The size guessed from the first pages is
    // upright, so a page wider than it is high can only be a measured one.
    ASSERT_TRUE(test::waitUntil([&] {
        first = host->viewer()->pageRect(0);
        late = host->viewer()->pageRect(17);
        return late.width() > late.height();
    })) << "the late page keeps the first pages' size";
    EXPECT_LT(first.width(), first.height());
    // Landscape A3 is 420 mm wide and upright A4 210 mm, twice as much; the factor 1.3 leaves
    // ample room for rounding.
    EXPECT_GT(late.width(), first.width() * 1.3);
    // Pages after the larger ones start below them.
    const QRectF last = host->viewer()->pageRect(19);
    EXPECT_GE(last.top(), host->viewer()->pageRect(18).bottom());
    // Page numbers count from 1 and pageRect() from 0, so this is the page at index 17 that was
    // just measured.
    c.jumpToPage(18);
    QApplication::processEvents();
    EXPECT_EQ(c.pageNumber(), 18);
}

// The pages far back are measured a chunk at a time; a document opened again before that ends
// is measured to its end too, not left with the guessed sizes.
TEST_F(PdfViewerTest, ADocumentOpenedWhileTheLastIsMeasuredIsMeasuredToTheEnd) {
    writeMixedSizesPdf(file("mixed.pdf"), 300, 280);
    test::writeTextPdf(file("plain.pdf"), 300, [](int page) {
        return QStringList{QStringLiteral("Page %1").arg(page + 1)};
    });
    open(file("plain.pdf"));
    PdfViewer* viewer = host->viewer();
    // Calls the viewer itself, because the fixture's open() would build a new one with no
    // measuring under way. The test processes no events between the two calls, so the third
    // document arrives before the second can be measured in the event loop.
    viewer->open(file("plain.pdf"));
    viewer->open(file("mixed.pdf"));
    ASSERT_EQ(host->controller().pageCount(), 300);
    // Index 290 lies well inside the large pages, which begin at 280, and near the end of the
    // document, so it turns wide only if measuring gets that far.
    EXPECT_TRUE(test::waitUntil([&] {
        const QRectF late = viewer->pageRect(290);
        return late.width() > late.height();
    })) << "the late pages keep the guessed size";
    EXPECT_LT(viewer->pageRect(0).width(), viewer->pageRect(0).height());
    EXPECT_GE(viewer->pageRect(299).top(), viewer->pageRect(298).bottom());
}

TEST_F(PdfViewerTest, TwoThousandPages) {
    test::writeTextPdf(file("long.pdf"), 2000, [](int page) {
        return QStringList{QStringLiteral("Page %1").arg(page + 1)};
    });
    open(file("long.pdf"));
    PdfViewerController& c = host->controller();
    ASSERT_EQ(c.pageCount(), 2000);
    c.jumpToPage(1500);
    EXPECT_EQ(c.pageNumber(), 1500);
    c.jumpToPage(2000);
    EXPECT_EQ(c.pageNumber(), 2000);
    // Page moves stop at both ends and do not wrap round as the steps between search matches do.
    c.nextPage();
    EXPECT_EQ(c.pageNumber(), 2000);
    c.jumpToPage(1);
    c.previousPage();
    EXPECT_EQ(c.pageNumber(), 1);
    save("two_thousand_pages");
}

}  // namespace
