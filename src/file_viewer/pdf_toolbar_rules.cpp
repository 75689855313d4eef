/*
 * Works out toolbar states, page entry results and pop-up positions from the values passed in. No
 * state is kept between calls, so the functions can be called in any order. The placement
 * functions return top-left corners in the same coordinates as the anchors or regions they
 * receive.
 */
#include "file_viewer/pdf_toolbar_rules.h"

#include <algorithm>
#include <cmath>

namespace corvanta::pdf {

double clampZoom(double zoom) {
    // std::clamp would pass NaN through. Infinity also ends at the minimum here, not at the
    // maximum.
    if (!std::isfinite(zoom)) return kMinZoom;
    return std::clamp(zoom, kMinZoom, kMaxZoom);
}

// Upper bounds are exclusive, so a level that sits on a step moves on: 1.25 gives 1.5.
double zoomInStep(double zoom) {
    if (zoom >= 1 && zoom < 1.25) return 1.25;
    if (zoom >= 1.25 && zoom < 1.5) return 1.5;
    if (zoom >= 1.5 && zoom < 2) return 2;
    return 3;
}

// Lower bounds are exclusive: 1.25 gives 1 and 1.3 gives 1.25. Exactly 1 falls through to 2, but
// toolbarEnables has zoomOut off at that level.
double zoomOutStep(double zoom) {
    if (zoom > 1 && zoom <= 1.25) return 1;
    if (zoom > 1.25 && zoom <= 1.5) return 1.25;
    if (zoom > 1.5 && zoom <= 2) return 1.5;
    return 2;
}

QString zoomLabel(double zoom, int currentPage) {
    if (currentPage == 0 || !std::isfinite(zoom)) return QStringLiteral("0%");
    // A small tolerance keeps 1.15 * 100 = 114.99999 at 115.
    return QString::number(static_cast<long long>(std::floor(zoom * 100 + 1e-9))) +
           QLatin1Char('%');
}

ToolbarEnables toolbarEnables(int currentPage, int pageCount, double zoom, bool loaded) {
    ToolbarEnables e;
    e.pageField = pageCount != 0;
    e.previousPage = currentPage > 1;
    e.nextPage = currentPage < pageCount;
    e.zoomPercentage = currentPage != 0;
    e.zoomOut = pageCount != 0 && zoom > 1;
    e.zoomIn = pageCount != 0 && zoom < 3;
    e.documentButtons = loaded;
    return e;
}

PageEntryOutcome pageEntryOutcome(const QString& text, int currentPage, int pageCount) {
    // This compares text, not numbers: on page 5, "5" is unchanged, while "05" is parsed below and
    // jumps to page 5.
    if (text == QString::number(currentPage)) return {PageEntryOutcome::unchanged, currentPage};
    bool ok = false;
    // toInt fails on empty text, letters and overflow, but skips outer blanks; the trimmed
    // comparison then rejects " 7".
    const int page = text.toInt(&ok);
    // Only plain digits with an optional sign count, as a whole number would be typed.
    if (!ok || text.trimmed() != text) return {PageEntryOutcome::keepAsTyped, 0};
    if (page >= 1 && page <= pageCount) return {PageEntryOutcome::jump, page};
    return {PageEntryOutcome::restore, currentPage};
}

QPointF dropDownTopLeft(DropDownKind kind, QPointF anchorTopLeft) {
    const double left = anchorTopLeft.x() - (kind == DropDownKind::settings ? 151 : 0);
    return {left, anchorTopLeft.y() + 40};
}

double settingsDropDownHeight(bool landscape, double screenHeight, double anchorTop,
                              bool scrollingRowsShown) {
    double h = 180;
    if (landscape) h = std::min(screenHeight - (anchorTop + 40), 191.0);
    // Hidden rows give 96 in either orientation, whatever was computed above.
    if (!scrollingRowsShown) return 96;
    if (!landscape) return 191;
    return h;
}

QPointF searchPanelTopLeft(double screenWidth, double searchAnchorTop) {
    return {screenWidth - 8 - kSearchPanelWidth, searchAnchorTop + 40};
}

std::optional<QPointF> copyMenuTopLeft(double viewerTop, const QRectF& region,
                                       std::optional<QPointF> pointer, double screenHeight) {
    // With viewerTop 100, a region from 140 that is 60 high has no room. At 120 high its centre is
    // 200, so the menu fits at 184 over the centre, unless the region starts in the lower half of
    // the screen.
    const double centreY = region.center().y();
    const bool room =
        viewerTop < region.top() - 55 || (viewerTop < centreY - 16 && region.height() > 100);
    if (!room) return std::nullopt;
    if (pointer) return *pointer;
    if (region.top() > screenHeight / 2) return QPointF(region.left(), region.top() - 55);
    if (region.height() > 100) return QPointF(region.center().x() - 50, centreY - 16);
    return QPointF(region.left(), region.top() - 55);
}

}  // namespace corvanta::pdf
