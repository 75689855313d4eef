#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "utils/search_matching.h"

namespace corvanta {

// One element of a page button row.
struct PageRowEntry {
    enum class Kind { previous, page, ellipsis, next };
    Kind kind = Kind::page;
    int page = -1;        // the page index a press asks for; −1: none (disabled or a gap)
    bool marked = false;  // the current page
    bool operator==(const PageRowEntry&) const = default;
};
// The row for a current page and a page count: previous, "1" and "..." when the window of up to
// five pages starting two before the current page does not start at the first page, the window,
// "..." and the last page when it does not reach the end, next. With no pages, or a current page
// out of range, the current page is clamped into range and a row of no pages has only the two
// disabled arrows.
std::vector<PageRowEntry> paginationRow(int currentPage, int pageCount);

// Where an opening form-field menu goes: its top and its first scroll offset, for the button
// rectangle, the window height and the row heights. Windows under 96 pixels give a menu of no
// height at the button.
struct MenuLimits {
    double top = 0;
    double scrollOffset = 0;
    double height = 0;
    bool operator==(const MenuLimits&) const = default;
};
MenuLimits menuLimits(const QRectF& button, double availableHeight,
                      const std::vector<double>& itemHeights, int selectedIndex);

// The hexadecimal input of the colour dialog: what stays of typed text (upper case, an optional
// "#" and one to eight hex digits), and the colour the input stands for: six digits are opaque
// RGB, other lengths ARGB as the dialog writes them ("0" is transparent). None: the input is
// empty or unreadable, and Save is unavailable.
QString filterHexInput(const QString& typed);
std::optional<QColor> colorFromHexInput(const QString& input);
// The input after an edit turned `previous` into `typed`: a lone "#" stays so that the digits can
// follow; an edit of which nothing would stay leaves the input as it was.
QString hexInputAfterEdit(const QString& previous, const QString& typed);
// The input text of a colour: its 32-bit ARGB value in upper-case hex without leading zeros.
QString hexInputOf(const QColor& color);

// Initials of a display name split at every blank: the first characters of the first two parts
// when both are non-empty, else of the first part; empty for an empty name.
QString initialsOf(const QString& name);

// Whether a text is an e-mail address (local part, "@", domain or bracketed IPv4 address).
bool isValidEmail(const QString& text);

}  // namespace corvanta
