#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>
#include <optional>

// The decisions of the PDF toolbar and its host, as plain functions: zoom steps, the zoom label,
// page entry, which buttons are enabled, and where the drop-downs, the search panel and the copy
// menu go.
namespace corvanta::pdf {

// The zoom range of the viewer; gestures and the controller keep the level inside it.
inline constexpr double kMinZoom = 1.0;
inline constexpr double kMaxZoom = 3.0;
double clampZoom(double zoom);

// The next zoom step up from `zoom`: 1.25, 1.5, 2, else 3.
double zoomInStep(double zoom);
// The next zoom step down from `zoom`: 1, 1.25, 1.5, else 2.
double zoomOutStep(double zoom);
// "125%" for 1.257; "0%" while no page is shown.
QString zoomLabel(double zoom, int currentPage);

// What the toolbar enables for a controller state.
struct ToolbarEnables {
    bool pageField = false;
    bool previousPage = false;
    bool nextPage = false;
    bool zoomPercentage = false;
    bool zoomOut = false;
    bool zoomIn = false;
    bool documentButtons = false;  // pan mode, view settings, bookmark, search
    bool operator==(const ToolbarEnables&) const = default;
};
ToolbarEnables toolbarEnables(int currentPage, int pageCount, double zoom, bool loaded);

// The outcome of Enter in the page field.
struct PageEntryOutcome {
    enum Kind {
        unchanged,    // the current page number was entered again
        jump,         // go to `page`
        restore,      // a number out of range: the field shows the current page again
        keepAsTyped,  // not a whole number: the text stays as typed
    };
    Kind kind = unchanged;
    int page = 0;
    bool operator==(const PageEntryOutcome&) const = default;
};
PageEntryOutcome pageEntryOutcome(const QString& text, int currentPage, int pageCount);
// The page field holds at most this many characters.
inline constexpr int kPageFieldMaxLength = 4;

// Drop-downs hang 40 px below their anchor; the settings one 151 px further left.
enum class DropDownKind { zoom, settings };
QPointF dropDownTopLeft(DropDownKind kind, QPointF anchorTopLeft);
inline constexpr double kZoomDropDownWidth = 120;
inline constexpr double kZoomDropDownHeight = 160;
inline constexpr double kSettingsDropDownWidth = 191;
// The settings drop-down's height: 96 without the scrolling rows, else 191 in portrait and the
// room below the anchor (at most 191) in landscape.
double settingsDropDownHeight(bool landscape, double screenHeight, double anchorTop,
                              bool scrollingRowsShown);

// The search panel ends 8 px before the right edge, 40 px below the search button.
inline constexpr double kSearchPanelWidth = 412;
inline constexpr double kSearchPanelHeight = 146;
QPointF searchPanelTopLeft(double screenWidth, double searchAnchorTop);

// The copy menu for a selection `region` (global) in a viewer whose top is at `viewerTop`:
// none when there is no room above the selection; at `pointer` when given; otherwise above the
// selection or over its centre for tall ones.
inline constexpr double kCopyMenuWidth = 100;
inline constexpr double kCopyMenuHeight = 32;
std::optional<QPointF> copyMenuTopLeft(double viewerTop, const QRectF& region,
                                       std::optional<QPointF> pointer, double screenHeight);

}  // namespace corvanta::pdf
