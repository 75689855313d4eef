/*
 * Answers questions about a properties view state and works out which custom field values need
 * saving. The predicates and document lookups read the state without changing it. Field values
 * live in a map keyed by fieldKey, and both the required-field check and the change detection turn
 * them into text through valueText, so they agree on what counts as empty.
 */
#include "features/properties/cubit/properties_view/properties_view_state.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <set>

namespace corvanta {

bool isNewItem(const PropertiesViewState& s) {
    return !s.fileId && !s.file && !s.externalFile;
}

bool hasDocument(const PropertiesViewState& s) {
    if (s.externalFile) return s.externalFile->hasDocument;
    return s.fileId || s.file;
}

bool isTaskItem(const PropertiesViewState& s) {
    return !s.file || (s.externalFile && !s.externalFile->hasDocument);
}

bool isPdf(const PropertiesViewState& s) {
    return s.file && QFileInfo(s.file->name).suffix().toLower() == QLatin1String("pdf");
}

// The index is zero-based: with a count of 5, index 4 is the last. An index beyond the end also
// counts as last, while no index at all never does.
bool isLastItemInNavigation(const PropertiesViewState& s, int count) {
    if (!s.navigationIndex) return false;
    return *s.navigationIndex >= count - 1;
}

bool checkRequiredFields(const PropertiesViewState& s) {
    return missingRequiredFields(s).isEmpty();
}

// Returns display names, not ids. If the field definitions are absent the result is empty, so
// checkRequiredFields passes. A boolean false becomes the text "false" and therefore satisfies a
// required field.
QStringList missingRequiredFields(const PropertiesViewState& s) {
    QStringList missing;
    if (!s.customFields) return missing;
    for (const BackEndCustomFieldOrder& order : *s.customFields) {
        if (!order.required || !order.customField.customFieldId) continue;
        const auto text = valueText(s.values.value(fieldKey(*order.customField.customFieldId)));
        if (!text || text->isEmpty()) missing.append(order.customField.customFieldName);
    }
    return missing;
}

// The loaded file wins over the external one, and fileId is consulted only when neither is set.
std::optional<QString> documentIdOf(const PropertiesViewState& s) {
    if (s.file) return s.file->id;
    if (s.externalFile) return s.externalFile->documentGuid;
    return s.fileId;
}

std::optional<FileManagerFile> peopleSearchDocument(const PropertiesViewState& s) {
    if (s.file) return s.file;
    if (!s.externalFile) return std::nullopt;
    FileManagerFile document;
    document.id = s.externalFile->documentGuid;
    document.name = s.externalFile->documentName.value_or(QString());
    document.path = s.externalFile->externalPath;
    return document;
}

std::optional<QString> valueText(const QVariant& value) {
    if (value.isNull() || !value.isValid()) return std::nullopt;
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (value.metaType().id() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

// Must stay in step with the pattern in changedValues, which parses the id back out of the key; 12
// gives "cf_12".
QString fieldKey(int customFieldId) {
    return QStringLiteral("cf_%1").arg(customFieldId);
}

std::vector<std::pair<int, QString>> changedValues(const QVariantMap& values,
                                                   const std::optional<QVariantMap>& reference) {
    static const QRegularExpression key(QStringLiteral("^cf_(\\d+)$"));
    // The union of both key sets lets a field that exists only in the reference show up as
    // cleared. Being a set, it also yields keys in text order, so "cf_10" precedes "cf_2".
    std::set<QString> keys;
    for (auto it = values.cbegin(); it != values.cend(); ++it) keys.insert(it.key());
    if (reference)
        for (auto it = reference->cbegin(); it != reference->cend(); ++it) keys.insert(it.key());
    std::vector<std::pair<int, QString>> changes;
    for (const QString& name : keys) {
        const auto m = key.match(name);
        if (!m.hasMatch()) continue;
        const auto now = valueText(values.value(name));
        const auto before = reference ? valueText(reference->value(name)) : std::nullopt;
        // An empty text and no value are the same to the backend.
        const QString nowText = now.value_or(QString());
        const QString beforeText = before.value_or(QString());
        if (nowText == beforeText) continue;
        // A cleared field is sent as the text "null": a reference of cf_7 = "a" with no current
        // value yields (7, "null").
        changes.emplace_back(m.captured(1).toInt(),
                             nowText.isEmpty() ? QStringLiteral("null") : nowText);
    }
    return changes;
}

}  // namespace corvanta
