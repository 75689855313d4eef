/*
 * Computes interface decisions from plain values: the buttons of a page row, the place of an
 * opening menu, the text and colour of a hex input, initials, and whether a text looks like an
 * e-mail address. The functions touch no widget and keep no state beyond constant regular
 * expressions, so each can be called on its own. Among the hex functions, filterHexInput() holds
 * the rule for what is accepted, and both the edit handling and the colour conversion go through
 * it.
 */
#include "corvanta_ui/decisions.h"

#include <QRegularExpression>
#include <QSet>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <numeric>

namespace corvanta {

std::vector<PageRowEntry> paginationRow(int currentPage, int pageCount) {
    using K = PageRowEntry::Kind;
    std::vector<PageRowEntry> row;
    if (pageCount <= 0) {
        row.push_back({K::previous, -1, false});
        row.push_back({K::next, -1, false});
        return row;
    }
    const int current = std::clamp(currentPage, 0, pageCount - 1);
    row.push_back({K::previous, current != 0 ? current - 1 : -1, false});
    // Page index 5 of 10 gives start 3 and end 8: the row is previous (4), page 0, a gap, pages 3
    // to 7 with 5 marked, a gap, page 9, next (6). Near the end the window shrinks and isn't
    // shifted back: index 9 shows 7 to 9.
    const int start = std::max(0, current - 2);
    const int end = std::min(start + 5, pageCount);  // exclusive
    if (start != 0) {
        row.push_back({K::page, 0, false});
        row.push_back({K::ellipsis, -1, false});
    }
    for (int i = start; i < end; ++i) row.push_back({K::page, i, i == current});
    if (end != pageCount) {
        row.push_back({K::ellipsis, -1, false});
        row.push_back({K::page, pageCount - 1, false});
    }
    row.push_back({K::next, current + 1 != pageCount ? current + 1 : -1, false});
    return row;
}

MenuLimits menuLimits(const QRectF& button, double h, const std::vector<double>& heights,
                      int selectedIndex) {
    // Leaves 48 free at the top and at the bottom, the same margins the limits below use.
    const double maxHeight = std::max(0.0, h - 96);
    const double buttonTop = button.top();
    const double buttonBottom = std::min(button.bottom(), h);
    const int index = heights.empty() ? 0 : std::clamp(selectedIndex, 0, int(heights.size()) - 1);
    // Distance from the menu's top to the selected row, starting with 8 of padding; `preferred`
    // counts 16 for both ends.
    double selectedOffset = 8;
    for (int i = 0; i < index; ++i) selectedOffset += heights[std::size_t(i)];
    // A button that itself lies inside a margin widens the limit to its own edge.
    const double topLimit = std::min(48.0, buttonTop);
    const double bottomLimit = std::max(h - 48, buttonBottom);
    const double preferred = 16 + std::accumulate(heights.begin(), heights.end(), 0.0);
    const double menuHeight = std::min(maxHeight, preferred);
    const double selectedHeight = heights.empty() ? 0 : heights[std::size_t(index)];
    // Centres the selected row on the button. With a button at 300, all heights 48 and row 2
    // selected, the offset is 8 + 96 = 104 and top is 196, so the row starts at 300.
    double top = buttonTop - selectedOffset - (selectedHeight - button.height()) / 2;
    double bottom = top + menuHeight;
    if (top < topLimit) {
        top = std::min(buttonTop, topLimit);
        bottom = top + menuHeight;
    }
    if (bottom > bottomLimit) {
        bottom = std::max(buttonBottom, bottomLimit);
        top = bottom - menuHeight;
    }
    // If the menu would end too high for even a row at its bottom to reach the button's centre, it
    // is moved down until such a row is centred there.
    if (bottom - selectedHeight / 2 < buttonBottom - button.height() / 2) {
        bottom = buttonBottom - button.height() / 2 + selectedHeight / 2;
        top = bottom - menuHeight;
    }
    double scroll = 0;
    if (preferred > maxHeight) {
        // Scrolls the selected row back to the button after the menu was moved: offset 488, button
        // at 300 and top at 48 give 488 - 252 = 236. The next line stops at the end of the
        // content.
        scroll = std::max(0.0, selectedOffset - (buttonTop - top));
        scroll = std::min(scroll, preferred - menuHeight);
    }
    return {top, scroll, menuHeight};
}

QString filterHexInput(const QString& typed) {
    // Anchored only at the start, so the valid beginning is kept and the rest cut off: "12g4"
    // gives "12", "g12" gives nothing.
    static const QRegularExpression allowed(QStringLiteral("^#?[0-9a-fA-F]{1,8}"));
    const auto m = allowed.match(typed.toUpper());
    return m.hasMatch() ? m.captured(0) : QString();
}

QString hexInputAfterEdit(const QString& previous, const QString& typed) {
    if (typed == QStringLiteral("#")) return typed;
    const QString kept = filterHexInput(typed);
    // Turning "12" into "g12" would leave nothing, so the previous text is filtered and returned
    // instead. Clearing the input is allowed, and passing an empty `previous` makes the recursion
    // end.
    return kept.isEmpty() && !typed.isEmpty() ? hexInputAfterEdit(QString(), previous) : kept;
}

std::optional<QColor> colorFromHexInput(const QString& input) {
    QString digits = filterHexInput(input);
    if (digits.startsWith(u'#')) digits.remove(0, 1);
    if (digits.isEmpty()) return std::nullopt;
    // "00FF00" becomes "FF00FF00", opaque green.
    if (digits.size() == 6) digits.prepend(QStringLiteral("FF"));
    bool ok = false;
    const uint argb = digits.toUInt(&ok, 16);
    if (!ok) return std::nullopt;
    return QColor::fromRgba(argb);
}

QString hexInputOf(const QColor& color) {
    return QString::number(color.rgba(), 16).toUpper();
}

// The first character the user sees: a whole surrogate pair or grapheme, not one UTF-16 unit.
static QString initialCharacterOf(const QString& word) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, word);
    // Without a boundary, as in an empty word, the result isn't positive and the whole word is
    // returned.
    const qsizetype end = finder.toNextBoundary();
    return word.left(end <= 0 ? word.size() : end);
}

QString initialsOf(const QString& name) {
    const QStringList parts = name.split(u' ');
    if (parts.isEmpty() || name.isEmpty()) return {};
    // Two blanks in a row make the second part empty, so "Ann  Lee" gives "A"; a leading blank
    // empties the first part and gives no initials.
    if (parts.size() >= 2 && !parts[0].isEmpty() && !parts[1].isEmpty())
        return initialCharacterOf(parts[0]) + initialCharacterOf(parts[1]);
    return parts[0].isEmpty() ? QString() : initialCharacterOf(parts[0]);
}

bool isValidEmail(const QString& text) {
    static const QRegularExpression re(QStringLiteral(
        R"(^(([^<>()\[\]\\.,;:\s@"]+(\.[^<>()\[\]\\.,;:\s@"]+)*)|(".+"))@((\[[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}\])|(([a-zA-Z\-0-9]+\.)+[a-zA-Z]{2,}))$)"));
    return re.match(text).hasMatch();
}

}  // namespace corvanta
