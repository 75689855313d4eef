#include "utils/name_cleaners.h"

#include <QRegularExpression>
#include <algorithm>

namespace corvanta {
namespace {

// The length of the device word at the start of the name, or 0 when it is none. Windows reads
// the part before the first dot, blanks at its end ignored.
qsizetype deviceWordLength(const QString& name) {
    QStringView stem =
        QStringView(name).left(name.indexOf(u'.') < 0 ? name.size() : name.indexOf(u'.'));
    while (!stem.isEmpty() && stem.back() == u' ') stem.chop(1);
    if (stem.size() == 3) {
        for (const char* device : {"CON", "PRN", "AUX", "NUL"})
            if (stem.compare(QLatin1String(device), Qt::CaseInsensitive) == 0) return 3;
        return 0;
    }
    if (stem.size() != 4) return 0;
    const bool port = stem.left(3).compare(QLatin1String("COM"), Qt::CaseInsensitive) == 0 ||
                      stem.left(3).compare(QLatin1String("LPT"), Qt::CaseInsensitive) == 0;
    const char16_t digit = stem[3].unicode();
    const bool number = (digit >= u'0' && digit <= u'9') || digit == u'\u00B9' ||
                        digit == u'\u00B2' || digit == u'\u00B3';
    return port && number ? 4 : 0;
}

bool endsInDotOrBlank(const QString& name) {
    return !name.isEmpty() && (name.back() == u'.' || name.back() == u' ');
}

}  // namespace

QString windowsSafeName(const QString& name) {
    QString out = name;
    while (endsInDotOrBlank(out)) out.chop(1);
    if (const qsizetype word = deviceWordLength(out)) out.insert(word, u'_');
    return out;
}

bool isWindowsDeviceName(const QString& name) {
    return deviceWordLength(name) > 0;
}

bool isPlainName(const QString& name) {
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..") &&
           !name.contains(u'/') && !name.contains(u'\\') && !name.contains(QChar(0)) &&
           !endsInDotOrBlank(name) && !isWindowsDeviceName(name);
}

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
    return windowsSafeName(out);
}

QString replaceSpecialChars(const QString& name) {
    QString out = name;
    for (const QChar c : {u'"', u'*', u':', u'<', u'>', u'?', u'/', u'\\', u'|', u'&'})
        out.replace(c, u' ');
    return windowsSafeName(out);
}

namespace {

QString cleanInvisibleOnce(const QString& text) {
    static const QRegularExpression invisible(QStringLiteral("[\\x00-\\x1F\\x7F-\\x9F]+(?![\\s])"));
    static const QRegularExpression blanks(QStringLiteral(" {2,}"));
    QString out = text;
    out.remove(invisible);
    out.remove(u'\r');
    out.remove(u'\n');
    out.replace(blanks, QStringLiteral(" "));
    out.replace(u'#', u'-');
    return windowsSafeName(out.trimmed());
}

}  // namespace

QString removeInvisibleCharsExceptSpace(const QString& text) {
    // A control character is kept only before white space; once the line breaks and the blanks
    // at the end have gone it may stand before none, so the cleaning runs until it changes
    // nothing: a name cleaned twice (planned, then made) stays the same name. Each pass that
    // changes the name shortens it, bar one device mark.
    QString out = cleanInvisibleOnce(text);
    for (qsizetype pass = 0; pass <= text.size(); ++pass) {
        QString again = cleanInvisibleOnce(out);
        if (again == out) break;
        out = std::move(again);
    }
    return out;
}

std::optional<QString> safeBaseName(const QString& name) {
    QString out = replaceSpecialCharactersFs(name);
    out.remove(QChar(0x7F));
    out = windowsSafeName(out.trimmed());
    // Names of dots only ("." and ".." above all) lose them all above and name nothing.
    if (out.isEmpty()) return std::nullopt;
    return out;
}

}  // namespace corvanta
