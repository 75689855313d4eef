/*
 * Shows a PDF as scrollable, zoomable pages, with text selection, search and bookmarks on top. A
 * controller points at the viewer, forwards calls to it and carries the changed signal back to
 * whoever watches. The viewer keeps the document and the view settings; the scroll area inside it
 * turns page sizes and zoom into rectangles, which painting, hit testing and scrolling then share.
 * Opening a file clears what belonged to the previous one, loads, sets the loaded flag and only
 * then lays out. Page indexes start at 0 inside, while the viewer's and controller's page numbers
 * start at 1.
 */
#include "widgets/pdf_viewer/pdf_viewer.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <cmath>

#include "file_viewer/pdf_toolbar_rules.h"
#include "utils/localization.h"
#include "utils/pdf_utils.h"

namespace corvanta::pdf {

namespace {
// Margin and gap are widget pixels added after scaling, so they stay the same at each zoom.
constexpr double kPageMargin = 8;
constexpr double kPageGap = 8;
constexpr int kCachedPages = 24;

// A wrong-password error means something else when no password was tried: the host then gets
// "password required". With a password given, the error takes the general text.
QString loadErrorText(LoadError error, bool passwordGiven) {
    if (error == LoadError::incorrectPassword && !passwordGiven)
        return QStringLiteral("password required");
    return PdfUtils::errorText(error);
}
}  // namespace

PdfViewerTheme pdfViewerTheme(bool light) {
    return {light, light ? QColor(0xFFE9E9E9) : QColor(0xFF2B2B2B)};
}

// ---- the controller ----

int PdfViewerController::pageNumber() const {
    // The controller may be asked before a viewer exists or after it is gone. It then answers 0
    // pages and a zoom of 1.0, and commands do nothing.
    return viewer_ ? viewer_->pageNumber() : 0;
}
int PdfViewerController::pageCount() const {
    return viewer_ ? viewer_->pageCount() : 0;
}
double PdfViewerController::zoomLevel() const {
    return viewer_ ? viewer_->zoomLevel() : 1.0;
}
void PdfViewerController::jumpToPage(int page) {
    if (viewer_) viewer_->jumpToPage(page);
}
void PdfViewerController::nextPage() {
    // On the last page this asks for pageCount() + 1, which jumpToPage() refuses, so the view
    // stays put. Without a document the page number is 0 and the request for page 1 is refused
    // too.
    if (viewer_) viewer_->jumpToPage(viewer_->pageNumber() + 1);
}
void PdfViewerController::previousPage() {
    // On page 1 this asks for page 0, which jumpToPage() refuses.
    if (viewer_) viewer_->jumpToPage(viewer_->pageNumber() - 1);
}
void PdfViewerController::setZoomLevel(double zoom) {
    if (viewer_) viewer_->setZoomLevel(zoom);
}
void PdfViewerController::clearSelection() {
    if (viewer_) viewer_->clearSelection();
}
// The result belongs to the viewer and is scheduled for deletion by the next search, so callers
// must not keep the pointer across searches. Null means that there is no viewer.
PdfTextSearchResult* PdfViewerController::searchText(const QString& text, TextSearchOption option) {
    return viewer_ ? viewer_->searchText(text, option) : nullptr;
}

// ---- the pages ----

// Lays the pages out at the zoom, draws the visible ones from a small cache and turns pointer
// input into selections, panning and zoom.
class PdfPagesView : public QAbstractScrollArea {
public:
    explicit PdfPagesView(PdfViewer& owner) : QAbstractScrollArea(&owner), owner_(owner) {
        setFrameShape(QFrame::NoFrame);
        // Without tracking, moves arrive only while a button is down, and the cursor could not
        // change over a page while hovering.
        viewport()->setMouseTracking(true);
        viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(corvanta::tr("file_viewer.document"));
        grabGesture(Qt::PinchGesture);
        // The paint event fills the whole viewport; a background fill first would be wasted.
        viewport()->setAutoFillBackground(false);
        viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // Rebuilds the page rectangles after a change of document, zoom, layout or direction. With
    // keepPosition the view returns to the same share of the current page: halfway down a page
    // stays halfway down it at the new zoom.
    void relayout(bool keepPosition = true) {
        // Both values are read before the rectangles go. The scroll bar update below can clamp the
        // bar, which runs updateCurrentPage() and may overwrite current_.
        const int keepPage = current_;
        const double keepFraction = keepPosition ? positionInPage() : 0;
        rects_.clear();
        // Images are cached by page alone, with no zoom in the key, so each new layout has to drop
        // them.
        cache_.clear();
        Document* doc = owner_.document_.get();
        const int n = owner_.loaded_ && doc ? doc->pageCount() : 0;
        const double s = scale();
        const bool horizontal = owner_.direction_ == ScrollDirection::horizontal &&
                                owner_.layout_ == PageLayoutMode::continuous;
        // With pages 1056 pixels high, the first starts at 8 and the second at 8 + 1056 + 8 =
        // 1072.
        double along = kPageMargin;
        double across = 0;
        // Fills sizes_ with n entries, some perhaps still guesses; the loop below indexes it and
        // must come after.
        measure(n);
        rects_.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            const QSizeF size = sizes_[static_cast<size_t>(i)] * s;
            if (owner_.layout_ == PageLayoutMode::singlePage) {
                rects_.emplace_back(QPointF(kPageMargin, kPageMargin), size);
                across = std::max(across, horizontal ? size.height() : size.width());
                continue;
            }
            rects_.emplace_back(
                horizontal ? QPointF(along, kPageMargin) : QPointF(kPageMargin, along), size);
            along += (horizontal ? size.width() : size.height()) + kPageGap;
            across = std::max(across, horizontal ? size.height() : size.width());
        }
        // Centre every page across the scroll direction.
        for (QRectF& r : rects_) {
            // Across is the widest page (or the highest, when scrolling sideways). Beside an 800
            // pixel page, a 600 pixel one moves to 8 + 100 = 108.
            if (horizontal)
                r.moveTop(kPageMargin + (across - r.height()) / 2);
            else
                r.moveLeft(kPageMargin + (across - r.width()) / 2);
        }
        // The ranges must match the new rectangles before scrolling, or the target would be
        // clamped to the old range.
        updateScrollBars();
        if (n > 0) {
            current_ = std::clamp(keepPage, 0, n - 1);
            scrollToPage(current_, keepFraction);
        } else {
            current_ = 0;
        }
        viewport()->update();
    }

    // Widget pixels per page point, a point being 1/72 inch. At 96 dpi and zoom 1.0 it is 4/3, so
    // a page 612 points wide takes 816 pixels.
    double scale() const { return owner_.zoom_ * logicalDpiX() / 72.0; }

    // A new document: its page sizes are asked for again.
    void forgetSizes() {
        // An empty list makes measure() see a different count and start over, even when the new
        // document has as many pages as the old one.
        sizes_.clear();
        measured_ = 0;
        ++generation_;
        // Measuring the previous document stops at its next turn.
        measuring_ = false;
    }

    // The page sizes in points. Asking the document for one costs a page load, so the first
    // pages are measured at once and the others take the last measured size until the rest are
    // measured after the first pages are shown, a chunk per turn of the event loop so that the
    // view keeps answering; the layout then follows.
    void measure(int n) {
        Document* doc = owner_.document_.get();
        // Also true for a count of 0, where the list becomes empty and the document, which may be
        // null, is not touched below.
        if (static_cast<int>(sizes_.size()) != n) {
            sizes_.assign(static_cast<size_t>(n), QSizeF());
            measured_ = 0;
        }
        constexpr int kMeasuredAtOnce = 8;
        // A later layout keeps what is already measured: with 72 pages done the target is 72 and
        // the loop does nothing, while a fresh 5 page document is measured whole.
        const int now = std::min(n, std::max(measured_, kMeasuredAtOnce));
        for (; measured_ < now; ++measured_)
            sizes_[static_cast<size_t>(measured_)] = doc->pagePointSize(measured_);
        if (measured_ >= n) return;
        const QSizeF guess = measured_ > 0 ? sizes_[static_cast<size_t>(measured_ - 1)] : QSizeF();
        for (int i = measured_; i < n; ++i) sizes_[static_cast<size_t>(i)] = guess;
        // A zoom change in the middle of measuring comes through here again; the flag keeps it
        // from starting a second chain of turns.
        if (measuring_) return;
        measuring_ = true;
        measureLater(generation_);
    }

    void measureLater(int generation) {
        // The view is the timer's context object, so a queued turn is dropped when the view is
        // destroyed.
        QTimer::singleShot(0, this, [this, generation] {
            // A newer document has raised the generation. This turn leaves measuring_ alone, since
            // the flag may already belong to the newer chain.
            if (generation != generation_) return;
            Document* document = owner_.document_.get();
            const int count = owner_.loaded_ && document ? document->pageCount() : 0;
            // The document was closed, or its page count no longer fits the list. The flag is
            // released so that a later measure() can start again.
            if (count == 0 || static_cast<int>(sizes_.size()) != count) {
                measuring_ = false;
                return;
            }
            // For 1000 pages, 8 are measured at once and the other 992 take 16 turns.
            constexpr int kMeasuredPerTurn = 64;
            const int end = std::min(count, measured_ + kMeasuredPerTurn);
            for (; measured_ < end; ++measured_)
                sizes_[static_cast<size_t>(measured_)] = document->pagePointSize(measured_);
            if (measured_ < count) return measureLater(generation);
            measuring_ = false;
            // Real sizes replace the guesses in one layout at the end, not one per chunk. The
            // measure() inside it finds all pages done and queues nothing more.
            relayout();
        });
    }

    // The content rectangle of a page (before scrolling and centring).
    QRectF contentRect(int page) const {
        // Callers take the empty rectangle as "no such page", so an index out of range needs no
        // check of its own.
        if (page < 0 || static_cast<size_t>(page) >= rects_.size()) return {};
        return rects_[static_cast<size_t>(page)];
    }

    // Where the page is drawn on the viewport; empty for pages not shown.
    QRectF viewRect(int page) const {
        if (owner_.layout_ == PageLayoutMode::singlePage && page != current_) return {};
        return contentRect(page).translated(-offset());
    }

    int currentPage() const { return current_; }

    // Out-of-range pages are clamped, so paging past either end stays on the first or last page.
    // In single page mode the new page is shown from its top left corner.
    void setCurrentPage(int page) {
        if (rects_.empty()) return;
        page = std::clamp(page, 0, static_cast<int>(rects_.size()) - 1);
        if (owner_.layout_ == PageLayoutMode::singlePage) {
            current_ = page;
            updateScrollBars();
            horizontalScrollBar()->setValue(0);
            verticalScrollBar()->setValue(0);
            viewport()->update();
            owner_.changed();
            return;
        }
        scrollToPage(page, 0);
    }

    // Scrolls so that a point of a page (page points) is in view.
    void revealPagePoint(int page, const QRectF& pointRect) {
        // The page has to be turned first: the scroll ranges and the centring used below depend on
        // the current page's size in this mode.
        if (owner_.layout_ == PageLayoutMode::singlePage && page != current_) setCurrentPage(page);
        const QRectF r = contentRect(page);
        if (r.isEmpty()) return;
        const double s = scale();
        const QRectF target(r.topLeft() + pointRect.topLeft() * s, pointRect.size() * s);
        // Both rectangles are in content pixels. A target already wholly in view causes no
        // scrolling, so stepping through nearby matches does not make the page jump.
        const QRectF visible(offset(), QSizeF(viewport()->size()));
        if (!visible.contains(target)) {
            // Puts the target's centre in the middle of the viewport. The offset is the bar value
            // less the centring, hence the centring is added back. For a centre at y 1600 in a
            // viewport 800 high the bar goes to 1200; the bars clamp values outside their range.
            horizontalScrollBar()->setValue(
                static_cast<int>(target.center().x() - viewport()->width() / 2.0 + centring().x()));
            verticalScrollBar()->setValue(static_cast<int>(
                target.center().y() - viewport()->height() / 2.0 + centring().y()));
        }
        viewport()->update();
    }

    // The page under a viewport point and the point on it in page points.
    std::optional<std::pair<int, QPointF>> pageAt(QPointF pos, bool nearest) const {
        const double s = scale();
        for (size_t i = 0; i < rects_.size(); ++i) {
            const QRectF r = viewRect(static_cast<int>(i));
            if (r.isEmpty()) continue;
            // With nearest set, the pressed page also matches when the pointer is off it, so a
            // drag goes on in the margin; the point can then be negative or beyond the page size.
            // With a page drawn at x 92 and a scale of 4/3, x 492 gives 300 points.
            if (r.contains(pos) || (nearest && static_cast<int>(i) == pressPage_))
                return std::make_pair(static_cast<int>(i), (pos - r.topLeft()) / s);
        }
        return std::nullopt;
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QAbstractScrollArea::resizeEvent(event);
        // Page sizes depend on zoom and dpi, not on the viewport, so a resize needs new ranges but
        // no new layout.
        updateScrollBars();
    }

    // Bar movement from the wheel, the keys, a drag or code ends up here, which keeps the current
    // page in step. The viewport is repainted whole, mostly from cached images.
    void scrollContentsBy(int, int) override {
        updateCurrentPage();
        viewport()->update();
    }

    void paintEvent(QPaintEvent*) override {
        QPainter p(viewport());
        // visibleRange() clamps to the last page index and needs at least one page, so the empty
        // case has to leave before it.
        if (rects_.empty()) {
            p.fillRect(viewport()->rect(), owner_.theme_.backgroundColor);
            return;
        }
        const QRectF visible(QPointF(0, 0), QSizeF(viewport()->size()));
        const double s = scale();
        const auto [first, last] = visibleRange();
        // The background around the pages only: each page is filled below.
        QRegion around(viewport()->rect());
        for (int i = first; i <= last; ++i) around -= viewRect(i).toAlignedRect();
        for (const QRect& r : around) p.fillRect(r, owner_.theme_.backgroundColor);
        // One page is rendered while painting, the others right after: the first page shows
        // without waiting for the rest of the view.
        bool rendered = false;
        bool pending = false;
        for (int i = first; i <= last; ++i) {
            const QRectF r = viewRect(i);
            if (r.isEmpty() || !r.intersects(visible)) continue;
            p.fillRect(r, Qt::white);
            // Pages already cached are still drawn after the one rendering. With three uncached
            // pages in view, the first paint draws one and leaves two white, and each following
            // paint adds one more.
            if (rendered && !cache_.contains(i)) {
                pending = true;
                continue;
            }
            // Must come before pageImage(), which puts the page in the cache and would make this
            // test false for the page just rendered.
            rendered = rendered || !cache_.contains(i);
            p.drawImage(r.topLeft(), pageImage(i));
            paintHighlights(p, i, r.topLeft(), s);
        }
        evictCache(first, last);
        // At most one repaint is queued, however many paints find pages missing. The flag is
        // cleared before the update so that the next paint can queue again.
        if (pending && !renderQueued_) {
            renderQueued_ = true;
            QTimer::singleShot(0, this, [this] {
                renderQueued_ = false;
                viewport()->update();
            });
        }
    }

    void mousePressEvent(QMouseEvent* event) override {
        // Sent for each button and before anything else, so the host hears of the press ahead of a
        // context request or a selection change.
        Q_EMIT owner_.pointerPressed();
        setFocus(Qt::MouseFocusReason);
        if (event->button() == Qt::RightButton) {
            Q_EMIT owner_.contextRequested(event->globalPosition());
            return;
        }
        if (event->button() != Qt::LeftButton) return;
        pressPos_ = event->position();
        // A pan is computed from the bar values at the press, not from the previous move.
        pressScroll_ = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
        if (owner_.interaction_ == InteractionMode::pan) {
            viewport()->setCursor(Qt::ClosedHandCursor);
            panning_ = true;
            return;
        }
        owner_.clearSelection();
        const auto hit = pageAt(pressPos_, false);
        // A press outside the pages gives -1, and the moves and the release that follow then
        // select nothing.
        pressPage_ = hit ? hit->first : -1;
        pressPoint_ = hit ? hit->second : QPointF();
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        if (panning_) {
            const QPointF d = event->position() - pressPos_;
            // The content follows the pointer: pressed at y 300 with the bar at 1000, a move to y
            // 250 sets the bar to 1050. Measuring from the press keeps rounding from adding up
            // over many moves.
            horizontalScrollBar()->setValue(pressScroll_.x() - static_cast<int>(d.x()));
            verticalScrollBar()->setValue(pressScroll_.y() - static_cast<int>(d.y()));
            return;
        }
        if (owner_.interaction_ == InteractionMode::selection)
            viewport()->setCursor(pageAt(event->position(), false) ? Qt::IBeamCursor
                                                                   : Qt::ArrowCursor);
        if (!(event->buttons() & Qt::LeftButton) || pressPage_ < 0) return;
        const auto hit = pageAt(event->position(), true);
        if (hit && hit->first == pressPage_)
            selectOnPage(pressPage_, pressPoint_, hit->second, false);
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        if (panning_) {
            panning_ = false;
            viewport()->setCursor(Qt::OpenHandCursor);
            return;
        }
        if (event->button() != Qt::LeftButton || pressPage_ < 0) return;
        const auto hit = pageAt(event->position(), true);
        // The last part of the drag is selected once more, this time as finished, which is what
        // reports the selection to the host.
        if (hit && hit->first == pressPage_)
            selectOnPage(pressPage_, pressPoint_, hit->second, true);
        pressPage_ = -1;
    }

    void wheelEvent(QWheelEvent* event) override {
        if (event->modifiers() & Qt::ControlModifier) {
            // One notch of a common wheel is 120 units. A notch up multiplies the zoom by 1.1 and
            // a notch down divides by it, so the two cancel out within the zoom limits; finer
            // devices give fractions of a step.
            const double steps = event->angleDelta().y() / 120.0;
            owner_.setZoomLevel(owner_.zoom_ * std::pow(1.1, steps));
            event->accept();
            return;
        }
        // The wheel scrolls inside the page until an end is reached, and the next turn in that
        // direction changes the page. A page that fits the viewport is at both ends at once, so
        // each turn changes the page.
        if (owner_.layout_ == PageLayoutMode::singlePage) {
            QScrollBar* bar = verticalScrollBar();
            const int dy = event->angleDelta().y();
            if (dy < 0 && bar->value() >= bar->maximum()) {
                setCurrentPage(current_ + 1);
                return;
            }
            if (dy > 0 && bar->value() <= bar->minimum()) {
                setCurrentPage(current_ - 1);
                return;
            }
        }
        QAbstractScrollArea::wheelEvent(event);
    }

    bool viewportEvent(QEvent* event) override {
        if (event->type() == QEvent::NativeGesture) {
            auto* gesture = static_cast<QNativeGestureEvent*>(event);
            if (gesture->gestureType() == Qt::ZoomNativeGesture) {
                // The gesture reports a change relative to the last event: a value of 0.05
                // enlarges the current zoom by 5 percent.
                owner_.setZoomLevel(owner_.zoom_ * (1 + gesture->value()));
                return true;
            }
        }
        return QAbstractScrollArea::viewportEvent(event);
    }

    void keyPressEvent(QKeyEvent* event) override {
        // Without selected text the key goes on to the base class and the clipboard keeps its
        // content.
        if (event->matches(QKeySequence::Copy) && !owner_.selection_.text.isEmpty()) {
            QApplication::clipboard()->setText(owner_.selection_.text);
            return;
        }
        // In continuous mode these keys fall through to the scroll area, which moves by the page
        // step set in updateScrollBars().
        if (owner_.layout_ == PageLayoutMode::singlePage) {
            if (event->key() == Qt::Key_PageDown) return setCurrentPage(current_ + 1);
            if (event->key() == Qt::Key_PageUp) return setCurrentPage(current_ - 1);
        }
        QAbstractScrollArea::keyPressEvent(event);
    }

private:
    QSizeF contentSize() const {
        if (rects_.empty()) return {};
        if (owner_.layout_ == PageLayoutMode::singlePage) {
            const QRectF& r = rects_[static_cast<size_t>(current_)];
            return {r.width() + 2 * kPageMargin, r.height() + 2 * kPageMargin};
        }
        QRectF all;
        // The rectangles begin at the margin, so only the right and bottom edges count, each with
        // one closing margin.
        for (const QRectF& r : rects_) all = all.united(r);
        return {all.right() + kPageMargin, all.bottom() + kPageMargin};
    }

    // Content narrower than the viewport is centred.
    QPointF centring() const {
        const QSizeF c = contentSize();
        return {std::max(0.0, (viewport()->width() - c.width()) / 2),
                std::max(0.0, (viewport()->height() - c.height()) / 2)};
    }

    // The content point at the viewport's top left corner. Content 832 wide in a viewport of 1000
    // is centred by 84, so the offset is -84 and a page at content x 8 is drawn at 92.
    QPointF offset() const {
        return QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value()) - centring();
    }

    void updateScrollBars() {
        const QSizeF c = contentSize();
        const QSize v = viewport()->size();
        // Rounding up keeps a last partial pixel reachable: content 2136.4 high in a viewport of
        // 800 gives a maximum of 1337. A smaller range may clamp the value and so call
        // scrollContentsBy() from here.
        horizontalScrollBar()->setRange(
            0, std::max(0, static_cast<int>(std::ceil(c.width())) - v.width()));
        verticalScrollBar()->setRange(
            0, std::max(0, static_cast<int>(std::ceil(c.height())) - v.height()));
        horizontalScrollBar()->setPageStep(v.width());
        verticalScrollBar()->setPageStep(v.height());
        horizontalScrollBar()->setSingleStep(20);
        verticalScrollBar()->setSingleStep(20);
    }

    bool horizontal() const {
        return owner_.direction_ == ScrollDirection::horizontal &&
               owner_.layout_ == PageLayoutMode::continuous;
    }

    // How far into the current page the view's start is, as a share of the page.
    double positionInPage() const {
        if (rects_.empty() || owner_.layout_ == PageLayoutMode::singlePage) return 0;
        const QRectF r = contentRect(current_);
        const double start = horizontal() ? horizontalScrollBar()->value() + kPageMargin - r.left()
                                          : verticalScrollBar()->value() + kPageMargin - r.top();
        const double length = horizontal() ? r.width() : r.height();
        return length > 0 ? std::clamp(start / length, 0.0, 1.0) : 0;
    }

    void scrollToPage(int page, double fraction) {
        // One page is shown at a time here, so the fraction has no meaning and the bars only get
        // the range of the new page.
        if (owner_.layout_ == PageLayoutMode::singlePage) {
            current_ = page;
            updateScrollBars();
            viewport()->update();
            owner_.changed();
            return;
        }
        const QRectF r = contentRect(page);
        const bool h = horizontal();
        QScrollBar* bar = h ? horizontalScrollBar() : verticalScrollBar();
        const double start =
            (h ? r.left() : r.top()) - kPageMargin + fraction * (h ? r.width() : r.height());
        // Moving the bar runs updateCurrentPage(), which may pick another page, so current_ is set
        // after it.
        bar->setValue(static_cast<int>(std::lround(start)));
        // A page near the end cannot scroll to the top; it is still the one asked for.
        current_ = page;
        viewport()->update();
        owner_.changed();
    }

    // The page at the start of the view along the scroll direction.
    void updateCurrentPage() {
        if (rects_.empty() || owner_.layout_ == PageLayoutMode::singlePage) return;
        const bool h = horizontal();
        QScrollBar* bar = h ? horizontalScrollBar() : verticalScrollBar();
        // At the very start or end, the first or last page.
        int page;
        // Content that fits the viewport has a range of 0 and also lands here.
        if (bar->value() <= bar->minimum()) {
            page = 0;
        } else if (bar->value() >= bar->maximum() && bar->maximum() > 0) {
            page = static_cast<int>(rects_.size()) - 1;
        } else {
            // The page at the top (or left) edge of the view.
            const double top = bar->value() + kPageMargin + 1;
            // Finds the first page whose end plus gap reaches the edge. With page 0 ending at
            // 1064, a bar at 1063 still gives page 0 and 1064 gives page 1, the very value
            // scrollToPage() sets for page 1; the added pixel makes the two agree.
            auto it =
                std::lower_bound(rects_.begin(), rects_.end(), top, [h](const QRectF& r, double v) {
                    return (h ? r.right() : r.bottom()) + kPageGap < v;
                });
            page = static_cast<int>(std::min<size_t>(it - rects_.begin(), rects_.size() - 1));
        }
        if (page != current_) {
            current_ = page;
            // Reported only on a change of page, not for each scrolled pixel.
            owner_.changed();
        }
    }

    // First and last page touching the view, by binary search, which relies on the pages lying in
    // order along the scroll direction. For a view from 500 to 1300 with pages 1056 high starting
    // at 8, 1072 and 2136, it gives 0 and 1.
    std::pair<int, int> visibleRange() const {
        if (owner_.layout_ == PageLayoutMode::singlePage) return {current_, current_};
        const bool h = horizontal();
        const QPointF o = offset();
        const double start = h ? o.x() : o.y();
        const double end = start + (h ? viewport()->width() : viewport()->height());
        auto first = std::lower_bound(
            rects_.begin(), rects_.end(), start,
            [h](const QRectF& r, double v) { return (h ? r.right() : r.bottom()) < v; });
        auto last = std::upper_bound(
            rects_.begin(), rects_.end(), end,
            [h](double v, const QRectF& r) { return v < (h ? r.left() : r.top()); });
        const int a = static_cast<int>(first - rects_.begin());
        const int b = static_cast<int>(last - rects_.begin()) - 1;
        return {std::clamp(a, 0, static_cast<int>(rects_.size()) - 1),
                std::clamp(b, 0, static_cast<int>(rects_.size()) - 1)};
    }

    QImage pageImage(int page) {
        const auto it = cache_.constFind(page);
        if (it != cache_.constEnd()) return *it;
        const qreal dpr = devicePixelRatioF();
        // Rendered in device pixels for sharp text: at a ratio of 2, a page of 816 x 1056 gives an
        // image of 1632 x 2112. The ratio set on the image makes it draw at 816 x 1056 again.
        const QSize size = (contentRect(page).size() * dpr).toSize();
        QImage image = owner_.document_->render(page, size);
        image.setDevicePixelRatio(dpr);
        cache_.insert(page, image);
        return image;
    }

    void evictCache(int first, int last) {
        // A soft limit: nothing goes until it is passed, and then all but the visible pages and
        // two on each side. With pages 10 and 11 in view, 8 to 13 stay.
        if (cache_.size() <= kCachedPages) return;
        for (auto it = cache_.begin(); it != cache_.end();) {
            if (it.key() < first - 2 || it.key() > last + 2)
                it = cache_.erase(it);
            else
                ++it;
        }
    }

    void paintHighlights(QPainter& p, int page, QPointF origin, double s) {
        p.save();
        // After this shift and scaling, polygons given in page points can be drawn as they are.
        p.translate(origin);
        p.scale(s, s);
        p.setPen(Qt::NoPen);
        if (PdfTextSearchResult* result = owner_.search_) {
            const auto& matches = result->matches();
            // The search needs matches sorted by page, which searchText() ensures by collecting
            // page after page.
            auto it = std::lower_bound(matches.begin(), matches.end(), page,
                                       [](const TextMatch& m, int pg) { return m.page < pg; });
            const TextMatch* current = result->currentMatch();
            for (; it != matches.end() && it->page == page; ++it) {
                const int index = static_cast<int>(it - matches.begin());
                const bool isCurrent = current && *current == *it;
                p.setBrush(isCurrent ? QColor(255, 140, 0, 140) : QColor(255, 230, 0, 110));
                for (const QPolygonF& poly : boundsOf(index, *it)) p.drawPolygon(poly);
            }
        }
        if (owner_.selection_.page == page) {
            p.setBrush(QColor(0, 120, 215, 90));
            for (const QPolygonF& poly : owner_.selection_.bounds) p.drawPolygon(poly);
        }
        p.restore();
    }

    // Bounds are computed when a match is first painted and kept by its index in the current
    // result. The reference lasts only until the next insertion, so use it before asking for
    // another match.
    const QList<QPolygonF>& boundsOf(int index, const TextMatch& match) {
        auto it = bounds_.find(index);
        if (it == bounds_.end()) it = bounds_.insert(index, matchBounds(*owner_.document_, match));
        return *it;
    }

    void selectOnPage(int page, QPointF from, QPointF to, bool finished) {
        owner_.selectText(page, from, to);
        // During the drag only the painted selection changes. The host is told once, at the
        // release, even when no text was selected.
        if (!finished) return;
        QRectF region;
        for (const QPolygonF& poly : owner_.selection_.bounds)
            region = region.united(poly.boundingRect());
        const QRectF r = viewRect(page);
        const double s = scale();
        // From page points to viewport pixels; the signal then carries the rectangle in screen
        // coordinates, so the host can place something beside the selection.
        const QRectF local(r.topLeft() + region.topLeft() * s, region.size() * s);
        const QPoint g = viewport()->mapToGlobal(QPoint(0, 0));
        Q_EMIT owner_.textSelectionChanged(owner_.selection_.text, local.translated(g));
    }

public:
    void forgetSearchBounds() { bounds_.clear(); }

private:
    // The viewer is also the parent and deletes this view from its base destructor, when its own
    // members are already gone. A destructor added here must not use owner_.
    PdfViewer& owner_;
    std::vector<QRectF> rects_;
    std::vector<QSizeF> sizes_;
    // Entries of sizes_ below this index are measured; those from it on are guesses.
    int measured_ = 0;
    int generation_ = 0;
    bool measuring_ = false;
    bool renderQueued_ = false;
    QHash<int, QImage> cache_;
    QHash<int, QList<QPolygonF>> bounds_;
    int current_ = 0;
    QPointF pressPos_;
    QPoint pressScroll_;
    int pressPage_ = -1;
    QPointF pressPoint_;
    bool panning_ = false;
};

// ---- the viewer ----

PdfViewer::PdfViewer(PdfViewerController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
    controller_.viewer_ = this;
    pages_ = new PdfPagesView(*this);
    // The pages and the bookmark panel cover the viewer whole.
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pages_, 1);
}

PdfViewer::~PdfViewer() {
    // Another viewer may have been attached to the same controller since; its pointer must stay.
    if (controller_.viewer_ == this) controller_.viewer_ = nullptr;
}

QPdfDocument* PdfViewer::document() const {
    return document_ ? document_->qtDocument() : nullptr;
}

// Makes the document once and reuses it for later files. The namespace in the call below matters:
// without it the name would mean this method. A bookmark panel opened before the first document
// has no model yet and gets it here.
bool PdfViewer::makeDocument() {
    if (document_) return true;
    // Qt PDF is loaded with the first document.
    document_ = pdf::makeDocument();
    if (!document_) return false;
    bookmarks_ = document_->makeOutline(this);
    if (bookmarkView_) bookmarkView_->setModel(bookmarks_);
    return true;
}

void PdfViewer::open(const QString& path, const std::optional<QString>& password) {
    clearSelection();
    if (search_) search_->clear();
    // Cleared before the document closes, so that page queries answer 0 while there is nothing to
    // show.
    loaded_ = false;
    if (document_) document_->close();
    pages_->forgetSizes();
    texts_.reset(nullptr);
    const QFileInfo info(path);
    QString failure;
    // Only regular files: a FIFO or a device would block the reader.
    if (!info.exists())
        failure = QStringLiteral("file not found");
    else if (!info.isFile())
        failure = QStringLiteral("not a file");
    else if (!makeDocument())
        failure = moduleError();
    if (failure.isEmpty()) {
        // Set on each open, with or without a password, because the document object is reused. It
        // must come before load().
        document_->setPassword(password.value_or(QString()));
        const LoadError error = document_->load(info.absoluteFilePath());
        // An empty password counts as none given, which decides between asking for one and
        // reporting a wrong one.
        if (error != LoadError::none)
            failure = loadErrorText(error, password.has_value() && !password->isEmpty());
        else if (document_->pageCount() <= 0)
            failure = QStringLiteral("invalid file format");
    }
    // All failures meet here. The document may be null when it could not be made; the layout then
    // finds nothing loaded and empties the view before the host hears of the failure.
    if (!failure.isEmpty()) {
        if (document_) document_->close();
        pages_->relayout(false);
        changed();
        Q_EMIT documentLoadFailed(failure);
        return;
    }
    // relayout() counts pages only when this flag is set, so it has to come first.
    loaded_ = true;
    texts_.reset(document_.get());
    pages_->relayout(false);
    changed();
    Q_EMIT documentLoaded();
}

void PdfViewer::setInteractionMode(InteractionMode mode) {
    interaction_ = mode;
    if (mode == InteractionMode::pan) clearSelection();
    pages_->viewport()->setCursor(mode == InteractionMode::pan ? Qt::OpenHandCursor
                                                               : Qt::ArrowCursor);
}

void PdfViewer::setPageLayoutMode(PageLayoutMode mode) {
    // Without a change there is no new layout, which would throw away the rendered pages.
    if (layout_ == mode) return;
    layout_ = mode;
    pages_->relayout();
}

void PdfViewer::setScrollDirection(ScrollDirection direction) {
    if (direction_ == direction) return;
    direction_ = direction;
    pages_->relayout();
}

void PdfViewer::setTheme(const PdfViewerTheme& theme) {
    theme_ = theme;
    pages_->viewport()->update();
}

int PdfViewer::pageNumber() const {
    return loaded_ ? pages_->currentPage() + 1 : 0;
}

int PdfViewer::pageCount() const {
    return loaded_ ? document_->pageCount() : 0;
}

void PdfViewer::jumpToPage(int page) {
    // Pages out of range are refused here, not clamped as in setCurrentPage(); previous and next
    // page rely on that at the ends.
    if (!loaded_ || page < 1 || page > pageCount()) return;
    pages_->setCurrentPage(page - 1);
}

void PdfViewer::setZoomLevel(double zoom) {
    const double next = clampZoom(zoom);
    // At a zoom limit, further steps clamp to the same value and leave the cached pages alone.
    if (qFuzzyCompare(next, zoom_)) return;
    zoom_ = next;
    pages_->relayout();
    // With no pages relayout() reports nothing, and the new zoom still has to reach the toolbar.
    changed();
}

// Both points are in page points. No signal is sent, as this runs for each move of a drag;
// selectOnPage() reports the end of it.
void PdfViewer::selectText(int pageIndex, QPointF from, QPointF to) {
    if (!loaded_) return;
    TextSelection s = document_->selection(pageIndex, from, to);
    selection_ = {pageIndex, std::move(s.text), std::move(s.bounds)};
    pages_->viewport()->update();
}

void PdfViewer::clearSelection() {
    const bool had = !selection_.text.isEmpty();
    selection_ = {};
    pages_->viewport()->update();
    // An empty text tells the host that the selection is gone. It is sent only if there was text,
    // so plain clicks cause no signals.
    if (had) Q_EMIT textSelectionChanged(QString(), QRectF());
}

PdfTextSearchResult* PdfViewer::searchText(const QString& text, TextSearchOption option) {
    std::vector<TextMatch> matches;
    // An empty search text or no document still makes a result, with no matches, which takes the
    // old highlights away.
    if (loaded_ && !text.isEmpty()) {
        for (int page = 0; page < document_->pageCount(); ++page) {
            auto found = findInText(texts_.text(page), text, option, page);
            matches.insert(matches.end(), found.begin(), found.end());
        }
    }
    // Deleted later, not at once, since this call may come from a slot of the old result. The
    // cached bounds go too, because their indexes belong to its matches.
    if (search_) search_->deleteLater();
    pages_->forgetSearchBounds();
    search_ = new PdfTextSearchResult(std::move(matches), this);
    connect(search_, &PdfTextSearchResult::changed, this, &PdfViewer::followSearch);
    // The new result was built before the connection, so its first match has to be shown by hand.
    followSearch();
    return search_;
}

void PdfViewer::followSearch() {
    if (search_) {
        if (const TextMatch* m = search_->currentMatch()) {
            const QList<QPolygonF> bounds = matchBounds(*document_, *m);
            QRectF r;
            // A match can cover several polygons; their union is what is brought into view.
            for (const QPolygonF& poly : bounds) r = r.united(poly.boundingRect());
            pages_->revealPagePoint(m->page, r);
        }
    }
    // The current match has its own colour, so a repaint is needed even when nothing scrolled or
    // no match is left.
    pages_->viewport()->update();
}

void PdfViewer::openBookmarkView() {
    // Built when first opened: most documents are read without it.
    if (!bookmarkView_) {
        bookmarkView_ = new QTreeView(this);
        bookmarkView_->setModel(bookmarks_);
        bookmarkView_->setHeaderHidden(true);
        bookmarkView_->setFixedWidth(240);
        bookmarkView_->setAccessibleName(corvanta::tr("file_viewer.bookmarks"));
        connect(bookmarkView_, &QTreeView::activated, this, [this](const QModelIndex& index) {
            const int page = index.data(module()->pageRole).toInt();
            // The model's page index starts at 0 and jumpToPage() counts from 1.
            jumpToPage(page + 1);
        });
        // Index 0 puts the panel before the pages. The cast holds because the constructor installs
        // a QHBoxLayout.
        static_cast<QHBoxLayout*>(layout())->insertWidget(0, bookmarkView_);
    }
    // Repeated on each opening, since another document may have been loaded while the panel was
    // hidden.
    bookmarkView_->expandAll();
    bookmarkView_->show();
}

void PdfViewer::closeBookmarkView() {
    if (bookmarkView_) bookmarkView_->hide();
}

bool PdfViewer::isBookmarkViewOpen() const {
    // Tests the panel's own hidden state; isVisible() would also be false while the viewer or its
    // window is not shown.
    return bookmarkView_ && !bookmarkView_->isHidden();
}

QWidget* PdfViewer::pagesView() const {
    // The viewport, not the scroll area, because pageRect() and the mouse positions are relative
    // to it.
    return pages_->viewport();
}

QRectF PdfViewer::pageRect(int pageIndex) const {
    return pages_->viewRect(pageIndex);
}

void PdfViewer::changed() {
    // Sent through the controller, so listeners need no pointer to the viewer. The controller must
    // outlive the viewer, which holds it by reference.
    Q_EMIT controller_.changed();
}

}  // namespace corvanta::pdf
