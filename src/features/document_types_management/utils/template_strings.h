#pragma once

// The placeholders of naming and path templates: "[[!" + a field id + "]]".
#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace corvanta {

struct BackEndCustomFieldOrder;

// The id of the meta value "name of the source file".
inline constexpr int kOriginalFileNameId = -9999;
// The library-selection field before the backend created it.
inline constexpr int kUncreatedLibraryFieldId = -1;

QString generateTamplateId(int id);
// Valid: not empty, no leading "/", every placeholder names a field of `fields` or the meta
// value, in canonical form.
bool checkTemplateString(const QString& text, const std::vector<BackEndCustomFieldOrder>& fields);
// Applies the (new text, old text) pairs in order: every old text becomes its new text.
std::optional<QString> updateTemplateString(
    const std::optional<QString>& text, const std::vector<std::pair<QString, QString>>& replace);
// Every whole placeholder of `oldId` becomes the one of `newId`; nothing else changes.
QString swapTemplateId(const QString& text, int oldId, int newId);

}  // namespace corvanta
