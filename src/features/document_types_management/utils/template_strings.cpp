#include "features/document_types_management/utils/template_strings.h"

#include <QRegularExpression>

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
    QString out = *text;
    for (const auto& [newText, oldText] : replace) {
        if (!oldText.isEmpty()) out.replace(oldText, newText);
    }
    return out;
}

QString swapTemplateId(const QString& text, int oldId, int newId) {
    QString out = text;
    return out.replace(generateTamplateId(oldId), generateTamplateId(newId));
}

}  // namespace corvanta
