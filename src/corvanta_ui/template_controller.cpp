/*
 * Holds a template's text and caret and passes changes through one gate, `setValue`. It tells a
 * caret move from an edit by comparing texts: a move is snapped out of placeholders, an edit is
 * refused or cleaned first. Inserting an option and tidying folders build a new text and send it
 * the same way.
 */
#include "corvanta_ui/template_controller.h"

#include <QRegularExpression>

namespace corvanta {

namespace {
const QRegularExpression& placeholder() {
    static const QRegularExpression re(QStringLiteral("\\[\\[!(-?\\d+)\\]\\]"));
    return re;
}
}  // namespace

// The initial text is stored as it is, with no caret and without the checks of `setValue`.
TemplateEditingController::TemplateEditingController(QString initialText, bool allowFolders)
    : value_{std::move(initialText), -1, -1}, allowFolders_(allowFolders) {}

// In "ab[[!12]]c" the placeholder covers 2 to 9: position 5 becomes 9 going forward and 2
// otherwise, while 2 and 9 themselves stay.
int TemplateEditingController::calcNewCursorPosition(const QString& text, int p, bool forward) {
    if (p <= 0 || p >= text.size()) return p;
    for (auto it = placeholder().globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        if (m.capturedStart() < p && p < m.capturedEnd())
            return int(forward ? m.capturedEnd() : m.capturedStart());
    }
    return p;
}

QString TemplateEditingController::removeBadFormattedTags(const QString& text) {
    // Matches a whole placeholder as well as its beginnings, from a lone "[" on; "a[[!12]b"
    // becomes "ab".
    static const QRegularExpression fragment(QStringLiteral("\\[\\[?!*-*\\d*\\]*\\]*"));
    QString out;
    int at = 0;
    for (auto it = fragment.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        out += text.mid(at, m.capturedStart() - at);
        if (placeholder().match(m.captured(0)).hasMatch()) out += m.captured(0);
        at = int(m.capturedEnd());
    }
    out += text.mid(at);
    return out;
}

void TemplateEditingController::setValue(const TextValue& next) {
    if (next.text == value_.text) {
        value_ = withCaretSnapped(value_, next, [this](const QString& text, int at, bool forward) {
            return calcNewCursorPosition(text, at, forward);
        });
        return;
    }
    if (!allowFolders_ && (next.text.contains(u'/') || next.text.contains(u'\\'))) return;
    const QString cleaned = removeBadFormattedTags(next.text);
    int caret;
    // The caret moved left, as after a backspace. From "a[[!12]]b" with caret 8 comes "a[[!12]b"
    // with caret 7; cleaning gives "ab", and 7 + 2 - 8 = 1 lands where the placeholder stood.
    if (next.base < value_.base)
        caret = calcNewCursorPosition(
            cleaned, next.base + int(cleaned.size()) - int(next.text.size()), false);
    else
        caret = std::min(next.base, int(cleaned.size()));
    value_ = TextValue::collapsed(cleaned, caret);
}

void TemplateEditingController::addOptionAtCurPossiton(const QString& value) {
    // The id has to be a whole number, as the cleaning in `setValue` breaks up other placeholders.
    const QString token =
        value == QStringLiteral("/") ? value : QStringLiteral("[[!") + value + QStringLiteral("]]");
    const int at =
        value_.base < 0 ? int(value_.text.size()) : std::min(value_.base, int(value_.text.size()));
    QString text = value_.text;
    text.insert(at, token);
    const int before = value_.base;
    // Moving the caret right keeps it behind the token.
    if (before < 0) value_.base = value_.extent = at;
    setValue(TextValue::collapsed(text, at + int(token.size())));
}

// For example " a // b /" becomes "a/b".
QString TemplateEditingController::fixedFolderStructure(const QString& text) {
    static const QRegularExpression slashes(QStringLiteral("/+"));
    QString collapsed = text;
    collapsed.replace(slashes, QStringLiteral("/"));
    QStringList levels;
    for (const QString& level : collapsed.split(u'/')) {
        const QString trimmed = level.trimmed();
        if (!trimmed.isEmpty()) levels << trimmed;
    }
    return levels.join(u'/');
}

void TemplateEditingController::fixFolderStructure() {
    setText(fixedFolderStructure(value_.text));
}

}  // namespace corvanta
