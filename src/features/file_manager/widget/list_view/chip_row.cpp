/*
 * Lays out, paints and scrolls single-line rows of chips that an item view draws in its cells. The
 * free functions keep no scroll state: each measures the chips afresh from x = 0 and shifts them
 * by an offset the caller passes. ChipRowScroller stores those offsets by row key and filters the
 * viewport's events, turning wheel turns and arrow presses into scrollBy(). For the row under the
 * pointer it also lays invisible buttons over the cell, built from the same hit boxes as mouse
 * presses use, so that assistive tools can reach chips and arrows.
 */
#include "features/file_manager/widget/list_view/chip_row.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include "corvanta_ui/icon_cache.h"
#include "corvanta_ui/material_icons.h"
#include "features/file_manager/widget/list_view/listing_painter.h"
#include "utils/localization.h"

namespace corvanta {
namespace chip_row {
namespace {

// Applied on both sides of a chip, so neighbours stand 6 pixels apart.
constexpr int kMargin = 3;
constexpr int kTextInset = 6;

listing_paint::FontCache& fonts() {
    // Built on first use, not at program start, when no application object exists yet for fonts to
    // rely on.
    static listing_paint::FontCache cache;
    return cache;
}
const QFont& chipFont() {
    return fonts().font(11);
}
const QFontMetrics& chipMetrics() {
    // Must stay the size chipFont() uses: boxes are measured with these metrics and the text is
    // drawn in that font.
    return fonts().metrics(11);
}

bool overflows(const std::vector<QRect>& laid, const QRect& area) {
    return contentWidth(laid) > area.width();
}

QRect backArrow(const QRect& area) {
    return QRect(area.left(), area.top(), kArrowWidth, area.height());
}
QRect forwardArrow(const QRect& area) {
    // QRect::right() is the last pixel inside, hence the + 1: in an area from 0 to 99, an arrow 20
    // wide would start at 80.
    return QRect(area.right() + 1 - kArrowWidth, area.top(), kArrowWidth, area.height());
}

}  // namespace

std::vector<QRect> boxes(const std::vector<Chip>& chips) {
    std::vector<QRect> out;
    out.reserve(chips.size());
    int x = 0;
    for (const Chip& chip : chips) {
        // A text 40 wide gives a box of 52 at x = 3; the next chip's slot starts at 58, its box at
        // 61.
        const int w = chipMetrics().horizontalAdvance(chip.text) + 2 * kTextInset;
        out.emplace_back(x + kMargin, 0, w, kHeight);
        x += w + 2 * kMargin;
    }
    return out;
}

int contentWidth(const std::vector<QRect>& laid) {
    // Counts the margin after the last chip too, so one box at 3 with width 52 gives 58, the same
    // sum boxes() reached.
    return laid.empty() ? 0 : laid.back().right() + 1 + kMargin;
}

int maxOffset(int content, int width) {
    // Zero when everything fits; content of 300 in a width of 200 can move by 100.
    return std::max(0, content - width);
}

std::vector<Hit> shown(const QRect& area, const std::vector<Chip>& chips, int offset) {
    const std::vector<QRect> laid = boxes(chips);
    const int max = maxOffset(contentWidth(laid), area.width());
    // A stored offset can be too large once chips went or the cell grew, so it is limited here and
    // not trusted from the caller.
    offset = std::clamp(offset, 0, max);
    std::vector<Hit> out;
    QRect free = area;
    // An arrow exists only while something is hidden on its side, and the space it takes is cut
    // from what chips may occupy.
    if (offset > 0) {
        out.push_back({Hit::Kind::back, -1, backArrow(area)});
        free.setLeft(free.left() + kArrowWidth);
    }
    if (offset < max) {
        out.push_back({Hit::Kind::forward, -1, forwardArrow(area)});
        free.setRight(free.right() - kArrowWidth);
    }
    for (std::size_t i = 0; i < laid.size(); ++i) {
        const QRect box =
            laid[i].translated(area.left() - offset, area.top() + (area.height() - kHeight) / 2);
        // Only the part not under an arrow counts, so a press there never hits the chip beneath. A
        // wholly covered chip is left out, yet the others keep their index in `chips`.
        const QRect visible = box.intersected(free);
        if (!visible.isEmpty()) out.push_back({Hit::Kind::chip, int(i), visible});
    }
    return out;
}

Hit hitAt(const QRect& area, const std::vector<Chip>& chips, int offset, QPoint at) {
    if (!area.contains(at)) return {};
    for (const Hit& hit : shown(area, chips, offset))
        if (hit.box.contains(at)) return hit;
    return {};
}

void paint(QPainter& p, const QRect& area, const std::vector<Chip>& chips, int offset,
           const QColor& arrowBackground, const QColor& arrowColor) {
    const std::vector<QRect> laid = boxes(chips);
    const int max = maxOffset(contentWidth(laid), area.width());
    // The same limit as in shown(), so the arrows painted are those that can be hit.
    offset = std::clamp(offset, 0, max);
    const QFont& font = chipFont();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Intersecting keeps the clip the caller has set; replacing it could paint over neighbouring
    // cells.
    p.setClipRect(area, Qt::IntersectClip);
    const int top = area.top() + (area.height() - kHeight) / 2;
    for (std::size_t i = 0; i < laid.size(); ++i) {
        const QRect box = laid[i].translated(area.left() - offset, top);
        if (box.right() < area.left() || box.left() > area.right()) continue;
        QColor soft = chips[i].color;
        // The chip's own colour at a fifth of its strength is the background, and a darker shade
        // of it the text, so one colour per chip is enough.
        soft.setAlphaF(0.2f);
        p.setPen(Qt::NoPen);
        p.setBrush(soft);
        p.drawRoundedRect(box, 6, 6);
        p.setFont(font);
        p.setPen(chips[i].color.darker(130));
        p.drawText(box.adjusted(kTextInset, 0, -kTextInset, 0),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, chips[i].text);
    }
    // Drawn after the chips, which run on underneath and are covered by the arrows' background.
    if (overflows(laid, area)) {
        const auto arrow = [&](const QRect& r, char16_t glyph) {
            p.setPen(Qt::NoPen);
            p.setBrush(arrowBackground);
            p.drawRoundedRect(r, 6, 6);
            const int side = std::min(14, r.height());
            // The + 1 makes up for center() rounding down: in an arrow from 0 to 19 the centre is
            // 9, so an icon of 14 covers 3 to 16, with 3 pixels free on each side.
            p.drawPixmap(
                QRect(r.center().x() - side / 2 + 1, r.center().y() - side / 2 + 1, side, side),
                cv::materialIcon(glyph, side, arrowColor));
        };
        if (offset > 0) arrow(backArrow(area), icons::arrowBackIos);
        if (offset < max) arrow(forwardArrow(area), icons::arrowForwardIos);
    }
    p.restore();
}

void paintBar(QPainter& p, const QRect& area, const std::vector<Chip>& chips, int offset,
              const QColor& color) {
    const int content = contentWidth(boxes(chips));
    if (content <= area.width() || area.width() <= 0) return;
    offset = std::clamp(offset, 0, maxOffset(content, area.width()));
    // The bar stands to the area as the area to the content: with content 400, width 200 and
    // offset 100 it is 100 long and starts at 50. It is at least 12 long, so that it stays visible
    // in very long rows.
    const double scale = double(area.width()) / content;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(area.left() + offset * scale, area.bottom() + 2,
                             std::max(12.0, area.width() * scale), 3),
                      1.5, 1.5);
    p.restore();
}

}  // namespace chip_row

namespace {

// A chip or arrow of the row under the pointer as screen readers see it: it draws nothing (the
// view draws the row) and lets the mouse through to the view.
class ChipRowButton : public QAbstractButton {
public:
    explicit ChipRowButton(QWidget* parent) : QAbstractButton(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {}
};

}  // namespace

// The view is the parent and so outlives this object in normal use, which keeps the reference
// `view_` valid.
ChipRowScroller::ChipRowScroller(QAbstractItemView& view,
                                 std::function<std::optional<Row>(QPoint)> rowAt)
    : QObject(&view), view_(view), rowAt_(std::move(rowAt)), scrollEnd_(new QTimer(this)) {
    // The scroll bar of a row shows while it scrolls and a moment after.
    scrollEnd_->setSingleShot(true);
    scrollEnd_->setInterval(800);
    connect(scrollEnd_, &QTimer::timeout, this, [this] {
        scrolling_.clear();
        // The bar is painted below the row's area, so the repainted strip reaches 6 pixels further
        // down; without that the bar would stay on screen.
        view_.viewport()->update(scrollingArea_.adjusted(0, 0, 0, 6));
    });
    // Without tracking, moves arrive only while a button is held, and hovering would go unnoticed.
    view_.setMouseTracking(true);
    view_.viewport()->installEventFilter(this);
    // Rows move under a pointer that stays: the buttons follow the row now under it.
    for (QScrollBar* bar : {view_.verticalScrollBar(), view_.horizontalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, [this] {
            // `pointer_` is the last known position in the viewport, since scrolling the view
            // sends no mouse move of its own.
            if (hovered_) hover(pointer_);
        });
}

ChipRowScroller::~ChipRowScroller() = default;

// Returns whether the row moved. With a maximum of 100, a step of 60 from 80 stops at 100 and
// returns true; the next one returns false and repaints nothing.
bool ChipRowScroller::scrollBy(const Row& row, int delta) {
    const int max =
        chip_row::maxOffset(chip_row::contentWidth(chip_row::boxes(row.chips)), row.area.width());
    const int now = std::clamp(offsets_.value(row.key), 0, max);
    const int next = std::clamp(now + delta, 0, max);
    if (next == now) return false;
    // A row at its start has no entry, so the map holds only rows that are scrolled.
    if (next == 0)
        offsets_.remove(row.key);
    else
        offsets_.insert(row.key, next);
    // Only one row is remembered as scrolling: the previous one is repainted before its area is
    // overwritten, or its bar would be left behind.
    if (!scrolling_.isEmpty() && scrolling_ != row.key)
        view_.viewport()->update(scrollingArea_.adjusted(0, 0, 0, 6));
    scrolling_ = row.key;
    scrollingArea_ = row.area;
    // Starting a running timer restarts it, so the delay counts from the last step.
    scrollEnd_->start();
    view_.viewport()->update(row.area.adjusted(0, 0, 0, 6));
    // Which arrows exist and where the chips lie depends on the offset, so the buttons have to be
    // rebuilt.
    if (hovered_ && hovered_->key == row.key) placeButtons();
    return true;
}

QList<QAbstractButton*> ChipRowScroller::buttons() const {
    QList<QAbstractButton*> out;
    if (buttonBox_)
        for (auto* b : buttonBox_->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly))
            out << b;
    return out;
}

void ChipRowScroller::hover(QPoint at) {
    pointer_ = at;
    std::optional<Row> row = rowAt_(at);
    // The area is compared as well as the key, because the same row can move or be resized. An
    // unchanged row keeps its buttons instead of getting new ones on each mouse move.
    const bool same = row && hovered_ && row->key == hovered_->key && row->area == hovered_->area;
    if (same && buttonBox_) return;
    hovered_ = std::move(row);
    placeButtons();
}

void ChipRowScroller::placeButtons() {
    // Made anew for the row now under the pointer; the view deletes the one it replaces.
    if (host_.isValid() && view_.indexWidget(host_)) view_.setIndexWidget(host_, nullptr);
    host_ = QPersistentModelIndex();
    if (!hovered_ || !hovered_->cell.isValid()) return;
    const Row row = *hovered_;
    const QRect cell = view_.visualRect(row.cell);
    auto* box = new QWidget;
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    box->setAccessibleName(corvanta::tr("file_manager_screens.tags"));
    for (const chip_row::Hit& hit : chip_row::shown(row.area, row.chips, offsets_.value(row.key))) {
        auto* button = new ChipRowButton(box);
        const QString name = hit.kind == chip_row::Hit::Kind::chip
                                 ? row.chips[std::size_t(hit.chip)].text
                                 : corvanta::tr(hit.kind == chip_row::Hit::Kind::back
                                                    ? "file_manager_screens.tags_back"
                                                    : "file_manager_screens.tags_forward");
        button->setAccessibleName(name);
        button->setText(name);
        // Hit boxes are in viewport coordinates, buttons in those of the cell: a hit at (130, 48)
        // in a cell at (100, 40) goes to (30, 8).
        button->setGeometry(hit.box.translated(-cell.topLeft()));
        const QString key = row.key;
        if (hit.kind == chip_row::Hit::Kind::chip) {
            const int chip = hit.chip;
            // After the click: the press may take the view away.
            connect(
                button, &QAbstractButton::clicked, this,
                [this, key, chip] { Q_EMIT chipPressed(key, chip); }, Qt::QueuedConnection);
        } else {
            const int step =
                hit.kind == chip_row::Hit::Kind::back ? -chip_row::kStep : chip_row::kStep;
            // After the click: scrolling makes the buttons anew, this one among them.
            connect(
                button, &QAbstractButton::clicked, this,
                [this, key, step] {
                    // The queued call may run when another row is already hovered; the step is
                    // then dropped, not applied to the wrong row.
                    if (hovered_ && hovered_->key == key) scrollBy(*hovered_, step);
                },
                Qt::QueuedConnection);
        }
    }
    host_ = row.cell;
    buttonBox_ = box;
    // The view takes ownership of the box and keeps it over the cell.
    view_.setIndexWidget(row.cell, box);
}

bool ChipRowScroller::eventFilter(QObject* watched, QEvent* event) {
    if (watched != view_.viewport()) return false;
    switch (event->type()) {
        case QEvent::MouseMove:
            hover(static_cast<QMouseEvent*>(event)->position().toPoint());
            // Moves are only observed; the view still gets them for its own hover handling.
            return false;
        case QEvent::Leave:
            // Cleared first, so that placeButtons() only removes the old buttons and adds none.
            hovered_.reset();
            placeButtons();
            return false;
        case QEvent::Wheel: {
            auto* wheel = static_cast<QWheelEvent*>(event);
            const QPoint at = wheel->position().toPoint();
            const auto row = rowAt_(at);
            if (!row || chip_row::contentWidth(chip_row::boxes(row->chips)) <= row->area.width() ||
                !row->area.contains(at))
                return false;
            // Sideways, or with Shift; a plain turn scrolls the view as before.
            int delta = wheel->angleDelta().x();
            if (delta == 0 && (wheel->modifiers() & Qt::ShiftModifier))
                delta = wheel->angleDelta().y();
            if (delta == 0) return false;
            // A wheel notch is 120, and turning forward moves towards the start. Multiplying
            // before dividing lets a half notch of 60 give half a step instead of none.
            scrollBy(*row, -delta * chip_row::kStep / 120);
            // Taken even when the row is already at its end, so the view does not suddenly scroll
            // in its place.
            wheel->accept();
            return true;
        }
        case QEvent::MouseButtonRelease: {
            // The release of a press an arrow took goes with it.
            if (!std::exchange(arrowPress_, false)) return false;
            event->accept();
            return true;
        }
        case QEvent::MouseButtonPress:
        // The second of two quick presses arrives as a double click; handled alike, it moves the
        // row another step and does not reach the view.
        case QEvent::MouseButtonDblClick: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) return false;
            const QPoint at = mouse->position().toPoint();
            const auto row = rowAt_(at);
            if (!row) return false;
            // Presses on chips or beside them are passed on to the view; only the arrows are
            // handled here.
            const auto hit = chip_row::hitAt(row->area, row->chips, offsets_.value(row->key), at);
            if (hit.kind != chip_row::Hit::Kind::back && hit.kind != chip_row::Hit::Kind::forward)
                return false;
            // An arrow takes the whole click: the row under it is neither opened nor selected.
            arrowPress_ = true;
            scrollBy(*row,
                     hit.kind == chip_row::Hit::Kind::back ? -chip_row::kStep : chip_row::kStep);
            mouse->accept();
            return true;
        }
        default:
            return false;
    }
}

}  // namespace corvanta
