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
// Every old text of the (new text, old text) pairs becomes its new text, all in one pass: text
// that a pair put in is not replaced again (the first pair that matches at a place wins).
std::optional<QString> updateTemplateString(
    const std::optional<QString>& text, const std::vector<std::pair<QString, QString>>& replace);
// Every whole placeholder of each old id becomes the one of its new id, in one pass.
QString swapTemplateIds(const QString& text, const std::vector<std::pair<int, int>>& ids);

}  // namespace corvanta
