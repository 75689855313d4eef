#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "features/app_settings/app_settings_state.h"
#include "features/smart_search/models/search_model.h"
#include "features/storage/models/file_manager_file.h"
#include "models/document_libraries_state.h"
#include "models/search_view.h"

namespace corvanta {
class IFileManagerRepository;
}

// The result grid's columns and decisions, without widgets.
namespace corvanta::smart_search {

enum class GridCell {
    number,
    preview,
    name,
    lastChange,
    tagsEdited,
    tagsEditedBy,
    fileModified,
    customField
};

struct SearchGridColumnInfo {
    GridCell cell = GridCell::name;
    bool centred = false;
    // The sort key; none for a column that cannot be sorted.
    std::optional<QString> key;
    // A translation key, or the field's name for a custom-field column.
    QString title;
    double width = 140;
    // Only the name column: it takes the free width.
    std::optional<int> flex;
    bool sortable = false;
    std::optional<int> type;
    double padding = 12;
    bool divider = false;
    // The field of a custom-field column.
    std::optional<BackEndcustomFieldResult> field;
};

// The fixed columns, then one per additional field of the view.
std::vector<SearchGridColumnInfo> searchGridColumns(const SearchView& view);
// The sum of the widths (991 without additional columns).
double searchGridWidth(const std::vector<SearchGridColumnInfo>& columns);

// What a press on a header does: sort by the column (with the direction), or clear the sort.
struct SortPress {
    enum class Kind { none, sort, clear };
    Kind kind = Kind::none;
    bool desc = false;
    bool operator==(const SortPress&) const = default;
};
SortPress headerPress(const SearchGridColumnInfo& column,
                      const std::optional<BackEndOrderOperation>& tableSort);

// A tooltip that shows outside text as it is: marked as rich text with the text escaped, so that
// markup in a name is shown, not applied. Empty text gives no tooltip.
QString plainToolTip(const QString& text);

// "> 10.000" for exactly 9960 hits, else the total in digits.
QString footerCountText(int totalItems);

// A date cell: local time "dd.MM.yyyy HH:mm", empty without a date.
QString gridDateText(const std::optional<QDateTime>& date);
// A custom-field cell: the shown text of the hit's first value of that field.
QString customFieldCellText(const BackEndExternalDocumentResult& hit,
                            const BackEndcustomFieldResult& field);

// The hit's chips: the document type's first, then one per custom-field value ("Name: value",
// with its comma-separated items).
std::vector<BackEndQuickResult> hitChips(const BackEndExternalDocumentResult& hit);
// The chips the name cell shows: without library-selection fields.
std::vector<BackEndQuickResult> nameCellChips(const BackEndExternalDocumentResult& hit);
// The tag display mode: only "always" is compact.
bool compactTags(TagsCompactMode mode);

// The user's library of a hit: by id, else the global library of the hit's connection.
std::optional<DocumentLibraryInfo> hitLibrary(const DocumentLibrariesState& libraries,
                                              const BackEndExternalDocumentResult& hit);
// The file a hit's drag carries.
FileManagerFile hitFile(const BackEndExternalDocumentResult& hit, const QDateTime& now);

// The folders a folder hit's path names, from the library root to the folder; none when the
// hit cannot be opened (no name or path, "." or ".." in it, or a local library).
std::optional<QStringList> folderHitComponents(const BackEndExternalDocumentResult& hit,
                                               QStringList pathComponents, bool pathIncludesItem,
                                               bool localLibrary);
// The folder names that lead to a folder hit of `repository`, as its listing walks a path (with
// the library's own folder first where the repository's paths begin with it): the stored path as
// the repository reads it, and the hit's own name where that path ends above the hit. None as
// above; the path may throw.
std::optional<QStringList> folderHitWalk(const IFileManagerRepository& repository,
                                         const BackEndExternalDocumentResult& hit,
                                         bool localLibrary);

}  // namespace corvanta::smart_search
