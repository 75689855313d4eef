/*
 * Turns raw file and folder names into usable ones under separate rule sets, returning a new
 * string and leaving the input as it was. safeBaseName builds on replaceSpecialCharactersFs and
 * adds its own checks; the other two functions stand alone. No result depends on an earlier call.
 */
#include "features/file_manager/utils/name_cleaners.h"

#include <QRegularExpression>
#include <algorithm>

namespace corvanta {

QString replaceSpecialCharactersFs(const QString& name) {
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u < 32) continue;
        switch (u) {
            case '<':
            case '>':
            case ':':
            case '"':
            case '/':
            case '\\':
            case '|':
            case '?':
            case '*':
                continue;
            default:
                out.append(c);
        }
    }
    return out;
}

QString replaceSpecialChars(const QString& name) {
    QString out = name;
    for (const QChar c : {u'"', u'*', u':', u'<', u'>', u'?', u'/', u'\\', u'|', u'&'})
        out.replace(c, u' ');
    return out;
}

QString removeInvisibleCharsExceptSpace(const QString& text) {
    static const QRegularExpression invisible(QStringLiteral("[\\x00-\\x1F\\x7F-\\x9F]+(?![\\s])"));
    static const QRegularExpression blanks(QStringLiteral(" {2,}"));
    QString out = text;
    // A run before white space gives back its last character, so "a \n b" still holds its line
    // break after this step. The next removals take it and leave two blanks, which is why blanks
    // are collapsed afterwards.
    out.remove(invisible);
    out.remove(u'\r');
    out.remove(u'\n');
    out.replace(blanks, QStringLiteral(" "));
    out.replace(u'#', u'-');
    return out.trimmed();
}

std::optional<QString> safeBaseName(const QString& name) {
    QString out = replaceSpecialCharactersFs(name);
    out.remove(QChar(0x7F));
    // Trimming comes before the dots test so that " .. " is caught as well. all_of is true for an
    // empty string, so that ends as nullopt too.
    out = out.trimmed();
    // Names of dots only ("." and ".." above all) do not name an entry of their own.
    if (std::all_of(out.begin(), out.end(), [](QChar c) { return c == u'.'; })) return std::nullopt;
    return out;
}

}  // namespace corvanta
