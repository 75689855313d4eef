/*
 * Writes, checks and rewrites the field placeholders of templates. Both the check and the id swap
 * build their placeholders with generateTamplateId, so they agree on one spelling. The swap turns
 * id pairs into text pairs and leaves the scan to updateTemplateString.
 */
#include "features/document_types_management/utils/template_strings.h"

#include <QRegularExpression>
#include <algorithm>

#include "utils/backend/models/back_end_document_type.h"

namespace corvanta {

QString generateTamplateId(int id) {
    return QStringLiteral("[[!") + QString::number(id) + QStringLiteral("]]");
}

bool checkTemplateString(const QString& text, const std::vector<BackEndCustomFieldOrder>& fields) {
    if (text.startsWith(QLatin1Char('/')) || text.isEmpty()) return false;
    static const QRegularExpression placeholder(QStringLiteral("\\[\\[!(.*?)\\]\\]"));
    const QString meta = generateTamplateId(kOriginalFileNameId);
    for (auto it = placeholder.globalMatch(text); it.hasNext();) {
        const QString found = it.next().captured(0);
        if (found == meta) continue;
        // The whole text is compared, not the number: "[[!011]]" fails even when field 11 exists.
        // Fields without an id match nothing.
        const bool named = std::any_of(fields.begin(), fields.end(), [&](const auto& f) {
            return f.customField.customFieldId &&
                   generateTamplateId(*f.customField.customFieldId) == found;
        });
        if (!named) return false;
    }
    return true;
}

std::optional<QString> updateTemplateString(
    const std::optional<QString>& text, const std::vector<std::pair<QString, QString>>& replace) {
    if (!text) return std::nullopt;
    // One pass over the text: a replaced piece is never looked at again, so swapping 5 for 7
    // and 7 for 9 keeps the two fields apart.
    QString out;
    out.reserve(text->size());
    for (qsizetype at = 0; at < text->size();) {
        const auto match = std::find_if(replace.begin(), replace.end(), [&](const auto& pair) {
            // An empty old text would match at every place without moving `at`, so the loop would
            // never end.
            return !pair.second.isEmpty() && QStringView(*text).mid(at).startsWith(pair.second);
        });
        if (match == replace.end()) {
            out.append(text->at(at++));
            continue;
        }
        out.append(match->first);
        at += match->second.size();
    }
    return out;
}

QString swapTemplateIds(const QString& text, const std::vector<std::pair<int, int>>& ids) {
    std::vector<std::pair<QString, QString>> replace;
    // The new placeholder goes first, as the pairs are (new, old). With 5 to 7 and 7 to 9,
    // "[[!5]]_[[!7]]" becomes "[[!7]]_[[!9]]".
    for (const auto& [oldId, newId] : ids)
        replace.emplace_back(generateTamplateId(newId), generateTamplateId(oldId));
    return *updateTemplateString(text, replace);
}

}  // namespace corvanta
