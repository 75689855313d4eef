#pragma once

#include <QString>

namespace corvanta {

// The text of a field and its caret; `base` −1 means no caret.
struct TextValue {
    QString text;
    int base = -1;
    int extent = -1;
    static TextValue collapsed(QString text, int at) { return {std::move(text), at, at}; }
    bool operator==(const TextValue&) const = default;
};

// The value after a change of the caret alone: a caret that moved lands where `snap` (text,
// position, moving forward) puts it, so it never stops inside a token.
template <class Snap>
TextValue withCaretSnapped(const TextValue& previous, const TextValue& next, Snap snap) {
    if (next.base == previous.base) return next;
    const int moved = snap(next.text, next.base, next.base > previous.base);
    return moved == next.base ? next : TextValue::collapsed(next.text, moved);
}

// Removes control characters (U+0000–U+001F, U+007F–U+009F) and zero-width characters
// (U+200B–U+200D, U+2060–U+2063, U+FEFF).
QString removeZeroWidthChars(const QString& text);

}  // namespace corvanta
