// A task's description as delta JSON and back. What the editor shows (bold, italic, underline,
// strike, links, colours, headers, lists and check lists, alignment, indents) becomes its own
// formatting; what it cannot show is kept with the text it belongs to and written back
// unchanged, so that editing a description loses nothing of it.
#include <QColor>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include "features/properties/widget/properties_parts.h"

namespace corvanta {
namespace {

// The attributes kept as they were written, on the characters and on the line.
constexpr int kDeltaInlineKept = QTextFormat::UserProperty + 0x4401;
constexpr int kDeltaLineKept = QTextFormat::UserProperty + 0x4402;
// The colour texts as written ("red", "#E60000"), for a colour left as it was.
constexpr int kDeltaColorText = QTextFormat::UserProperty + 0x4403;
constexpr int kDeltaBackgroundText = QTextFormat::UserProperty + 0x4404;
// The list kind as written, for kinds the editor draws as bullets.
constexpr int kDeltaListText = QTextFormat::UserProperty + 0x4405;

// The line attributes deltaFormatLine handles by name; any other key on a line feed goes straight
// into the kept set. A listed key can still end up there when its value cannot be applied, as with
// "align": "left".
const QStringList& deltaLineShown() {
    static const QStringList keys{QStringLiteral("header"), QStringLiteral("list"),
                                  QStringLiteral("align"), QStringLiteral("indent")};
    return keys;
}

// A format property holds the kept attributes as one JSON string; deltaKeptOf parses it back into
// an object.
QString deltaCompactJson(const QJsonObject& o) {
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Gives an empty object when nothing was kept, so documentToDelta can use the result as its
// starting set and add the visible formatting on top.
QJsonObject deltaKeptOf(const QTextFormat& format, int property) {
    if (!format.hasProperty(property)) return {};
    return QJsonDocument::fromJson(format.stringProperty(property).toUtf8()).object();
}

// A colour the editor can draw; the written text is kept beside it.
bool deltaApplyColor(const QJsonValue& value, QTextCharFormat& format, bool background) {
    // Returning false leaves the format untouched, and the caller then keeps the raw value
    // instead. That covers values that are not strings and names QColor cannot parse.
    if (!value.isString()) return false;
    const QColor colour(value.toString());
    if (!colour.isValid()) return false;
    if (background) {
        format.setBackground(colour);
        format.setProperty(kDeltaBackgroundText, value.toString());
    } else {
        format.setForeground(colour);
        format.setProperty(kDeltaColorText, value.toString());
    }
    return true;
}

// Turns the attributes of one insert into a character format in two passes: the first sets what
// the editor draws, the second collects whatever the first could not express. With {"bold": true,
// "color": "red", "font": "serif"}, bold and colour are drawn and {"font": "serif"} is stored
// under kDeltaInlineKept.
QTextCharFormat deltaCharFormatOf(const QJsonObject& a) {
    QTextCharFormat format;
    // toBool() gives false for a missing key and for a value that is not a boolean, so "bold": 1
    // is drawn in normal weight; the loop below keeps that value.
    format.setFontWeight(a.value(QStringLiteral("bold")).toBool() ? QFont::Bold : QFont::Normal);
    format.setFontItalic(a.value(QStringLiteral("italic")).toBool());
    format.setFontUnderline(a.value(QStringLiteral("underline")).toBool());
    format.setFontStrikeOut(a.value(QStringLiteral("strike")).toBool());
    if (a.contains(QStringLiteral("link"))) {
        format.setAnchor(true);
        format.setAnchorHref(a.value(QStringLiteral("link")).toString());
    }
    QJsonObject kept;
    for (auto it = a.begin(); it != a.end(); ++it) {
        const QString& key = it.key();
        if (key == QLatin1String("color") && deltaApplyColor(it.value(), format, false)) continue;
        if (key == QLatin1String("background") && deltaApplyColor(it.value(), format, true))
            continue;
        if (key == QLatin1String("bold") || key == QLatin1String("italic") ||
            key == QLatin1String("underline") || key == QLatin1String("strike")) {
            // Only a value of the expected type counts as handled; any other type falls through to
            // the kept set.
            if (it.value().isBool()) continue;
        } else if (key == QLatin1String("link")) {
            if (it.value().isString()) continue;
        }
        kept.insert(key, it.value());
    }
    if (!kept.isEmpty()) format.setProperty(kDeltaInlineKept, deltaCompactJson(kept));
    return format;
}

// An empty result means there is no alignment to apply, which includes "left" and unknown words;
// deltaFormatLine then keeps the written value.
Qt::Alignment deltaAlignmentOf(const QString& align) {
    if (align == QLatin1String("center")) return Qt::AlignHCenter;
    if (align == QLatin1String("right")) return Qt::AlignRight;
    if (align == QLatin1String("justify")) return Qt::AlignJustify;
    return {};
}

// The reverse of deltaAlignmentOf. Left alignment gives an empty text, and documentToDelta then
// writes no alignment of its own.
QString deltaAlignText(Qt::Alignment alignment) {
    if (alignment & Qt::AlignHCenter) return QStringLiteral("center");
    if (alignment & Qt::AlignRight) return QStringLiteral("right");
    if (alignment & Qt::AlignJustify) return QStringLiteral("justify");
    return {};
}

bool deltaIsListKind(const QString& list) {
    return list == QLatin1String("ordered") || list == QLatin1String("bullet") ||
           list == QLatin1String("checked") || list == QLatin1String("unchecked");
}

// The line that ends at the cursor gets the line attributes of its line feed; a list line joins
// the list of the line before when kind and depth agree.
void deltaFormatLine(QTextCursor& cursor, const QJsonObject& a, QTextList*& lastList,
                     QString& lastListKind, int& lastDepth) {
    QTextBlockFormat block;
    QJsonObject kept;
    for (auto it = a.begin(); it != a.end(); ++it)
        if (!deltaLineShown().contains(it.key())) kept.insert(it.key(), it.value());
    // toInt() gives 0 for anything that is not a whole number, so a header such as "2" or false
    // sets no heading level and is kept as written.
    const int header = a.value(QStringLiteral("header")).toInt();
    if (header > 0)
        block.setHeadingLevel(header);
    else if (a.contains(QStringLiteral("header")))
        kept.insert(QStringLiteral("header"), a.value(QStringLiteral("header")));
    const QString align = a.value(QStringLiteral("align")).toString();
    if (const Qt::Alignment alignment = deltaAlignmentOf(align))
        block.setAlignment(alignment);
    else if (a.contains(QStringLiteral("align")))
        kept.insert(QStringLiteral("align"), a.value(QStringLiteral("align")));
    // A positive indent becomes the list's depth or, outside a list, the block's indent. Zero,
    // negative and non-numeric values have no such place and are kept.
    const int indent = a.value(QStringLiteral("indent")).toInt();
    if (a.contains(QStringLiteral("indent")) && indent <= 0)
        kept.insert(QStringLiteral("indent"), a.value(QStringLiteral("indent")));
    const QString list = a.value(QStringLiteral("list")).toString();
    // The check mark belongs to the block, not to the list, so checked and unchecked lines can
    // share one list.
    if (list == QLatin1String("checked")) block.setMarker(QTextBlockFormat::MarkerType::Checked);
    if (list == QLatin1String("unchecked"))
        block.setMarker(QTextBlockFormat::MarkerType::Unchecked);
    if (!list.isEmpty() && !deltaIsListKind(list)) block.setProperty(kDeltaListText, list);
    // Skipped for list lines, whose depth goes into the list format further down; setting both
    // would indent them twice.
    if (list.isEmpty() && indent > 0) block.setIndent(indent);
    if (!kept.isEmpty()) block.setProperty(kDeltaLineKept, deltaCompactJson(kept));
    cursor.mergeBlockFormat(block);
    // A line outside any list ends the running one, so a list line after it starts a new list
    // instead of joining across the gap.
    if (list.isEmpty()) {
        lastList = nullptr;
        lastListKind.clear();
        return;
    }
    // Every kind but "ordered" counts as a bullet list here; what sets them apart is on the block,
    // as its marker or kDeltaListText.
    const QString kind = list == QLatin1String("ordered") ? list : QStringLiteral("bullet");
    const int depth = std::max(indent, 0);
    if (lastList && lastListKind == kind && lastDepth == depth) {
        lastList->add(cursor.block());
        return;
    }
    QTextListFormat format;
    format.setStyle(kind == QLatin1String("ordered") ? QTextListFormat::ListDecimal
                                                     : QTextListFormat::ListDisc);
    // List indents count from 1 while delta depths count from 0: depth 0 becomes indent 1, depth 2
    // becomes 3. documentToDelta subtracts the 1 again.
    format.setIndent(depth + 1);
    lastList = cursor.createList(format);
    lastListKind = kind;
    lastDepth = depth;
}

}  // namespace

bool deltaToDocument(const QString& delta, QTextDocument& document) {
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(delta.toUtf8(), &error);
    document.clear();
    if (error.error != QJsonParseError::NoError || !json.isArray()) {
        document.setPlainText(delta);
        return false;
    }
    const QJsonArray ops = json.array();
    // All operations are checked before any is inserted, so the document is never left half
    // filled. A single insert that is not a string, such as an embedded object, makes the whole
    // text appear as it is.
    for (const QJsonValue& op : ops)
        if (!op.isObject() || !op.toObject().value(QStringLiteral("insert")).isString()) {
            document.setPlainText(delta);
            return false;
        }
    QTextCursor cursor(&document);
    // The list state lives outside the loop because neighbouring list lines usually arrive in
    // separate operations.
    QTextList* lastList = nullptr;
    QString lastListKind;
    int lastDepth = 0;
    for (const QJsonValue& op : ops) {
        const QJsonObject o = op.toObject();
        const QString text = o.value(QStringLiteral("insert")).toString();
        const QJsonObject a = o.value(QStringLiteral("attributes")).toObject();
        const QTextCharFormat format = deltaCharFormatOf(a);
        // Each gap between two pieces stands for one line feed: "a\nb\n" splits into "a", "b" and
        // "", so two lines are finished and the empty last piece inserts nothing.
        const QStringList pieces = text.split(QLatin1Char('\n'));
        for (int i = 0; i < pieces.size(); ++i) {
            if (!pieces[i].isEmpty()) cursor.insertText(pieces[i], format);
            if (i + 1 < pieces.size()) {
                // Must run before insertBlock, while the cursor is still in the line this feed
                // ends. The fresh formats passed next keep heading, alignment and list membership
                // from leaking into the following line.
                deltaFormatLine(cursor, a, lastList, lastListKind, lastDepth);
                cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
            }
        }
    }
    // The delta ends with a line feed that is the document's end, not an empty last line.
    QTextCursor end(&document);
    end.movePosition(QTextCursor::End);
    // For "a\n" the loop leaves the blocks "a" and "", and this joins them into one. The block
    // count check spares a document whose only block is empty.
    if (end.block().text().isEmpty() && document.blockCount() > 1) end.deletePreviousChar();
    return true;
}

// Writes one insert per run of equally formatted text, then a line feed insert for each block that
// carries the line's attributes. An insert spanning several lines therefore comes back split:
// "a\nb\n" becomes four operations. A document always has at least one block, so an empty one
// gives a single line feed.
QString documentToDelta(const QTextDocument& document) {
    QJsonArray ops;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid()) continue;
            const QTextCharFormat f = fragment.charFormat();
            // Kept attributes go in first, so formatting now set in the editor replaces a kept
            // value of the same name.
            QJsonObject attributes = deltaKeptOf(f, kDeltaInlineKept);
            if (f.fontWeight() >= QFont::Bold) attributes[QStringLiteral("bold")] = true;
            if (f.fontItalic()) attributes[QStringLiteral("italic")] = true;
            if (f.fontUnderline()) attributes[QStringLiteral("underline")] = true;
            if (f.fontStrikeOut()) attributes[QStringLiteral("strike")] = true;
            if (f.isAnchor()) attributes[QStringLiteral("link")] = f.anchorHref();
            if (f.hasProperty(QTextFormat::ForegroundBrush) &&
                f.foreground().style() != Qt::NoBrush) {
                // The written text is reused only while it still names the drawn colour. Text
                // loaded as "red" is saved as "red", but once recoloured to pure blue it is saved
                // as "#0000ff".
                const QString written = f.stringProperty(kDeltaColorText);
                attributes[QStringLiteral("color")] = QColor(written) == f.foreground().color()
                                                          ? written
                                                          : f.foreground().color().name();
            }
            if (f.hasProperty(QTextFormat::BackgroundBrush) &&
                f.background().style() != Qt::NoBrush) {
                const QString written = f.stringProperty(kDeltaBackgroundText);
                attributes[QStringLiteral("background")] = QColor(written) == f.background().color()
                                                               ? written
                                                               : f.background().color().name();
            }
            QJsonObject op{{QStringLiteral("insert"), fragment.text()}};
            if (!attributes.isEmpty()) op[QStringLiteral("attributes")] = attributes;
            ops.append(op);
        }
        const QTextBlockFormat format = block.blockFormat();
        QJsonObject line = deltaKeptOf(format, kDeltaLineKept);
        if (format.headingLevel() > 0) line[QStringLiteral("header")] = format.headingLevel();
        // Without this check, a line whose alignment was never set would be read through the
        // default that alignment() reports.
        if (format.hasProperty(QTextFormat::BlockAlignment)) {
            const QString align = deltaAlignText(format.alignment());
            if (!align.isEmpty()) line[QStringLiteral("align")] = align;
        }
        if (QTextList* list = block.textList()) {
            const auto marker = format.marker();
            const QString written = format.stringProperty(kDeltaListText);
            // The order of the tests matters: the list's style decides first, then the block's
            // marker, then the unknown kind kept from loading. A bullet line given a check mark is
            // thus saved as a check list line, whatever kind was written before.
            line[QStringLiteral("list")] =
                list->format().style() == QTextListFormat::ListDecimal ? QStringLiteral("ordered")
                : marker == QTextBlockFormat::MarkerType::Checked      ? QStringLiteral("checked")
                : marker == QTextBlockFormat::MarkerType::Unchecked    ? QStringLiteral("unchecked")
                : !written.isEmpty()                                   ? written
                                                                       : QStringLiteral("bullet");
            if (list->format().indent() > 1)
                line[QStringLiteral("indent")] = list->format().indent() - 1;
        } else if (format.indent() > 0) {
            line[QStringLiteral("indent")] = format.indent();
        }
        // In a delta, line attributes sit on the line feed that ends the line, which is where
        // deltaToDocument reads them, so this operation has to follow the line's text.
        QJsonObject op{{QStringLiteral("insert"), QStringLiteral("\n")}};
        if (!line.isEmpty()) op[QStringLiteral("attributes")] = line;
        ops.append(op);
    }
    return QString::fromUtf8(QJsonDocument(ops).toJson(QJsonDocument::Compact));
}

}  // namespace corvanta
