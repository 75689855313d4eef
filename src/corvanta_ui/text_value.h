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

// Removes control characters (U+0000–U+001F, U+007F–U+009F) and zero-width characters
// (U+200B–U+200D, U+2060–U+2063, U+FEFF).
QString removeZeroWidthChars(const QString& text);

}  // namespace corvanta
