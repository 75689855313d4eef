/*
 * Keeps an edited text in which finished entries are written as tokens "<...>", for tags and for
 * e-mail addresses. A change enters through setValue: a caret move is snapped out of tokens, while
 * a new text is normalised by transformStringToTag, passed to accept and given a matching caret.
 * The two controllers differ in the characters they allow, and the tag controller also turns
 * repeated tokens into plain text. The helpers read the text through tokenSpans or scan for the
 * brackets directly, and addEmail and removeEmail hand their result back to setValue.
 */
#include "corvanta_ui/token_controllers.h"

#include <QRegularExpression>
#include <QSet>
#include <cstdlib>

namespace corvanta {

// Testing single UTF-16 units is enough, because the dropped ranges lie below U+10000 and outside
// the surrogates. Tabs and line breaks go too.
QString removeZeroWidthChars(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        const bool drop = u <= 0x1F || (u >= 0x7F && u <= 0x9F) || (u >= 0x200B && u <= 0x200D) ||
                          (u >= 0x2060 && u <= 0x2063) || u == 0xFEFF;
        if (!drop) out += c;
    }
    return out;
}

// The spans follow each other without gaps; a token's range includes its brackets, its content
// does not. "a<b>c" gives plain 0–1 "a", token 1–4 "b" and plain 4–5 "c". An empty text gives no
// spans.
std::vector<TokenSpan> tokenSpans(const QString& text) {
    static const QRegularExpression token(QStringLiteral("<(.*?)>"));
    std::vector<TokenSpan> spans;
    int at = 0;
    for (auto it = token.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        if (m.capturedStart() > at)
            spans.push_back(
                {at, int(m.capturedStart()), false, text.mid(at, m.capturedStart() - at)});
        spans.push_back({int(m.capturedStart()), int(m.capturedEnd()), true, m.captured(1)});
        at = int(m.capturedEnd());
    }
    if (at < text.size()) spans.push_back({at, int(text.size()), false, text.mid(at)});
    return spans;
}

// Filters the characters, repairs the brackets, wraps finished words and drops the separators, in
// this order. "ab, <cd>" becomes "<ab>, <cd>" and then "<ab><cd>".
QString TokenController::transformStringToTag(const QString& input) const {
    QString text;
    for (QChar c : input) {
        if (c.isLetterOrNumber() || c == u'<' || c == u'>' || c == u';' || c == u'.' || c == u',' ||
            c == u' ' || allowed(c))
            text += c;
    }
    // A "<" whose next angle bracket is another "<" or the end is not closed.
    static const QRegularExpression unclosed(QStringLiteral("<(?![^<>]*>)"));
    // In "<a<b>" the first bracket goes, leaving "a<b>".
    text.remove(unclosed);
    // A ">" with no "<" anywhere before it.
    const qsizetype firstOpen = text.indexOf(u'<');
    QString kept;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'>' && (firstOpen < 0 || i < firstOpen)) continue;
        kept += text[i];
    }
    text = kept;
    // A word followed by a blank or a comma becomes a token.
    static const QRegularExpression word(QStringLiteral("([^\\s<>,]+)([\\s,]|$)"));
    QString wrapped;
    int at = 0;
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        // A word at the very end with no separator is still being typed and stays plain: "ab" is
        // kept, "ab," becomes "<ab>".
        if (m.captured(2).isEmpty()) continue;
        wrapped += text.mid(at, m.capturedStart() - at);
        wrapped += u'<' + m.captured(1) + u'>' + m.captured(2);
        at = int(m.capturedEnd());
    }
    wrapped += text.mid(at);
    // Blanks and commas are needed only to end words, so they can go once the wrapping is done,
    // not earlier.
    wrapped.remove(u' ');
    wrapped.remove(u',');
    return wrapped;
}

// A position is inside a token when the nearest bracket ahead is ">" or the nearest one behind is
// "<". In "a<bc>d" position 3 goes to 5 when moving forward and to 1 when moving back; position 1,
// in front of the token, stays when moving forward.
int TokenController::calcNewCursorPosition(const QString& text, int p, bool forward) const {
    if (p <= 0 || p >= text.size()) return p;
    if (forward) {
        const qsizetype g = text.indexOf(u'>', p);
        const qsizetype l = text.indexOf(u'<', p);
        if (g >= 0 && (l < 0 || l > g)) return int(g + 1);
    } else {
        const qsizetype l = text.lastIndexOf(u'<', p - 1);
        const qsizetype g = text.lastIndexOf(u'>', p - 1);
        if (l >= 0 && (g < 0 || g < l)) return int(l);
    }
    return p;
}

void TokenController::setValue(const TextValue& next) {
    if (next.text == value_.text) {
        value_ = withCaretSnapped(value_, next, [this](const QString& text, int at, bool forward) {
            return calcNewCursorPosition(text, at, forward);
        });
        return;
    }
    const QString normalised = transformStringToTag(next.text);
    const QString kept = accept(value_.text, normalised);
    // Keeps the caret's distance from the end of the text, then moves it out of a token. Typing
    // "," behind "ab" gives "ab," with the caret at 3; the kept "<ab>" is one longer, so the caret
    // lands at 4.
    const int caret =
        calcNewCursorPosition(kept, next.base + int(kept.size()) - int(next.text.size()), true);
    value_ = TextValue::collapsed(kept, caret);
}

// Tags

bool TagsEditingController::allowed(QChar) const {
    return false;
}

QString TagsEditingController::accept(const QString& previous, const QString& normalised) const {
    (void)previous;
    // A repeated tag does not undo the edit; its text stays, without brackets: "<a><b><a>" becomes
    // "<a><b>a".
    return checkDuplicateTags(normalised) ? plainRepeats(normalised) : normalised;
}

QString TagsEditingController::plainRepeats(const QString& text) {
    QSet<QString> kept;
    QString out;
    for (const TokenSpan& s : tokenSpans(text)) {
        if (s.token && !kept.contains(s.content)) {
            kept.insert(s.content);
            out += u'<' + s.content + u'>';
        } else {
            out += s.content;  // plain text, or a repeated tag left plain
        }
    }
    return out;
}

// Plain stretches become tokens as well: "a<b>" gives "<a><b>".
QString TagsEditingController::transformStringToTagAll(const QString& text) {
    QString out;
    for (const TokenSpan& s : tokenSpans(text)) out += u'<' + s.content + u'>';
    return out;
}

bool TagsEditingController::checkDuplicateTags(const QString& text) {
    QSet<QString> seen;
    for (const TokenSpan& s : tokenSpans(text)) {
        if (!s.token) continue;
        if (seen.contains(s.content)) return true;
        seen.insert(s.content);
    }
    return false;
}

QString TagsEditingController::removeDuplicateTags(const QString& text) {
    QString working = text;
    QSet<QString> seen;
    for (const TokenSpan& s : tokenSpans(text)) {
        if (!s.token) continue;
        if (seen.contains(s.content)) {
            const QString whole = u'<' + s.content + u'>';
            // The search finds the first copy left in the working text, so the last one survives:
            // "<a><b><a>" becomes "<b><a>".
            const qsizetype at = working.indexOf(whole);
            if (at >= 0) working.remove(at, whole.size());
        }
        seen.insert(s.content);
    }
    return working;
}

QStringList TagsEditingController::getTags(const QString& text) {
    QStringList tags;
    for (const TokenSpan& s : tokenSpans(text))
        if (s.token && !s.content.isEmpty()) tags << removeZeroWidthChars(s.content);
    return tags;
}

QString TagsEditingController::getTagAtIndex(const QString& text, int p) {
    if (text.isEmpty() || p < 0) return {};
    // A caret at the end looks at the last character, and one in front of "<" at the character
    // before it. In "ab<cd>" position 2 therefore gives "ab" and position 4 gives "cd".
    int i = std::min(p, int(text.size()) - 1);
    if (text[i] == u'<' && i > 0) --i;
    if (text[i] == u'<' || text[i] == u'>') return {};
    auto stop = [](QChar c) { return c == u' ' || c == u'<' || c == u'>'; };
    int start = i;
    int end = i;
    while (start > 0 && !stop(text[start - 1])) --start;
    while (end < text.size() && !stop(text[end])) ++end;
    return text.mid(start, end - start);
}

QString TagsEditingController::replaceTagAtIndex(const QString& text, int p,
                                                 const QString& replacement) {
    p = std::max(p, 0);
    const QString fragment = getTagAtIndex(text, p);
    if (fragment.isEmpty()) {
        QString out = text;
        out.insert(std::min<qsizetype>(p, text.size()), replacement);
        return out;
    }
    // For a position in or right behind the fragment, its start is at most its own length back.
    // Searching from there skips equal text further left: in "ab ab" with position 4 the search
    // starts at 2 and finds 3, not 0.
    const qsizetype s = text.indexOf(fragment, std::max<qsizetype>(p - fragment.size(), 0));
    if (s < 0) return text;
    return text.left(s) + replacement + text.mid(s + fragment.size());
}

// E-mail

bool EmailEditingController::allowed(QChar c) const {
    return c == u'@' || c == u'-' || c == u'_';
}

int EmailEditingController::calcNewCursorPosition(const QString& text, int p, bool forward) const {
    // Positions below −1 are raised to −1, the value that stands for no caret.
    return std::max(-1, TokenController::calcNewCursorPosition(text, p, forward));
}

QStringList EmailEditingController::extractValues(const QString& text) {
    QStringList values;
    for (const TokenSpan& s : tokenSpans(text))
        if (s.token) values << s.content;
    return values;
}

QString EmailEditingController::emails() const {
    QStringList trimmed;
    for (const QString& v : extractValues(value_.text)) trimmed << v.trimmed();
    // An empty token between two others would leave a double comma: "a", "" and "b" join to
    // "a,,b", which becomes "a,b".
    return trimmed.join(u',').replace(QStringLiteral(",,"), QStringLiteral(","));
}

void EmailEditingController::init(const QString& value) {
    // Splitting an empty string yields one empty part, which would turn into the token "<>".
    if (value.isEmpty()) return;
    QString text;
    for (const QString& part : value.split(u',')) text += u'<' + part + u'>';
    setText(text);
}

// Returns the plain text around the position, bounded by tokens, and nothing when the position is
// inside a token. In "<a>bc<d>" position 5 is the "<" behind "bc", so the scan ends at 4, the run
// starts at 3 and "bc" is returned.
QString EmailEditingController::getValueByIndex(const QString& text, int p) {
    if (text.isEmpty()) return {};
    const int i = std::clamp(p, 0, int(text.size()) - 1);
    const int scanEnd = text[i] == u'<' ? i - 1 : i;
    bool inside = false;
    int runStart = -1;
    for (int k = 0; k <= scanEnd; ++k) {
        if (text[k] == u'<') {
            inside = true;
            runStart = -1;
        } else if (text[k] == u'>') {
            inside = false;
        } else if (!inside && runStart < 0) {
            runStart = k;
        }
    }
    if (inside || runStart < 0) return {};
    qsizetype end = text.indexOf(u'<', scanEnd + 1);
    if (end < 0) end = text.size();
    return text.mid(runStart, end - runStart);
}

QList<int> EmailEditingController::searchIndexes(const QString& text, const QString& fragment) {
    QList<int> out;
    // An empty fragment would match without moving the search forward, and the loop would not end.
    if (fragment.isEmpty()) return out;
    for (qsizetype at = text.indexOf(fragment); at >= 0;
         at = text.indexOf(fragment, at + fragment.size()))
        out << int(at);
    return out;
}

int EmailEditingController::getNearestIndex(const QList<int>& positions, int p) {
    int best = -1;
    for (int at : positions)
        if (best < 0 || std::abs(at - p) < std::abs(best - p)) best = at;
    return best;
}

// Replaces what has been typed at the caret by the finished address. With "<a>jo", the caret at 5
// and the address "jon", the fragment "jo" at 3 becomes "<jon>" and the caret goes to 3 + 3 + 2 =
// 8, the 2 being the brackets. An address that is already a token changes nothing.
void EmailEditingController::addEmail(const QString& address) {
    const QString whole = u'<' + address + u'>';
    QString text = value_.text;
    if (text.contains(whole)) return;
    const int caret = value_.base < 0 ? int(text.size()) : value_.base;
    const QString fragment = getValueByIndex(text, caret);
    int at = -1;
    if (!fragment.isEmpty()) {
        at = getNearestIndex(searchIndexes(text, fragment), caret);
        if (at >= 0) text.replace(at, fragment.size(), whole);
    }
    if (at < 0) {
        // No fragment at the caret: the address goes in as a token at the caret.
        at = std::clamp(caret, 0, int(text.size()));
        text.insert(at, whole);
    }
    setValue(TextValue::collapsed(text, at + int(address.size()) + 2));
}

void EmailEditingController::removeEmail(const QString& address) {
    QString text = value_.text;
    text.remove(u'<' + address + u'>');
    setValue(TextValue::collapsed(text, std::min(value_.base, int(text.size()))));
    // Called after the new value is set, so the callback finds the updated text. It also runs when
    // the address was not in the text.
    if (onEmailRemoved_) onEmailRemoved_();
}

}  // namespace corvanta
