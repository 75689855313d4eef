/*
 * Derives what the result grid shows and does from a search view, the table's sort and the hits.
 * searchGridColumns lays out the columns, and headerPress and searchGridWidth read those same
 * records, so a column's key, type and width decide how it sorts and how much room it takes. The
 * other functions mostly work on one hit, giving its cell texts, chips, library, drag file and
 * folder path. No state is kept between calls; even the current time comes in as an argument.
 */
#include "features/smart_search/utils/search_grid_logic.h"

#include "features/storage/repositories/i_file_manager_repository.h"
#include "utils/localization.h"

namespace corvanta::smart_search {

namespace {

// The titles passed here are plain ASCII translation keys, which Latin-1 decoding carries
// unchanged. centred, flex, divider and field keep their defaults until the caller sets them.
SearchGridColumnInfo column(GridCell cell, std::optional<QString> key, const char* title,
                            double width, bool sortable, std::optional<int> type, double padding) {
    SearchGridColumnInfo c;
    c.cell = cell;
    c.key = std::move(key);
    c.title = QString::fromLatin1(title);
    c.width = width;
    c.sortable = sortable;
    c.type = type;
    c.padding = padding;
    return c;
}

}  // namespace

std::vector<SearchGridColumnInfo> searchGridColumns(const SearchView& view) {
    std::vector<SearchGridColumnInfo> out;
    auto number = column(GridCell::number, std::nullopt, "", 65, false, std::nullopt, 0);
    number.centred = true;
    out.push_back(number);
    auto preview = column(GridCell::preview, std::nullopt, "", 86, false, std::nullopt, 0);
    preview.centred = true;
    out.push_back(preview);
    auto name = column(GridCell::name, QStringLiteral("DocumentName"), "file_manager.grid.name",
                       300, true, 0, 12);
    name.flex = 1;
    name.divider = true;
    out.push_back(name);
    out.push_back(column(GridCell::lastChange, QStringLiteral("LastChange"), "search.last_change",
                         140, true, 3, 12));
    out.push_back(column(GridCell::tagsEdited, QStringLiteral("TagsEdited"),
                         "file_manager.grid.tags_last_modified", 140, true, 3, 12));
    out.push_back(column(GridCell::tagsEditedBy, QStringLiteral("TagsModifiedBy"),
                         "file_manager.grid.tags_edited_by", 120, true, 3, 12));
    out.push_back(column(GridCell::fileModified, QStringLiteral("FileModified"),
                         "file_manager.grid.last_modified", 140, true, 3, 12));
    // These columns carry no key and are not sortable, so headerPress answers none for them.
    for (const auto& field : view.customFields) {
        SearchGridColumnInfo c =
            column(GridCell::customField, std::nullopt, "", 140, false, field.typeNumber, 12);
        // Set after the call as a QString, because column() would read a char string as Latin-1
        // and spoil letters outside it.
        c.title = field.customFieldName;
        c.field = field;
        out.push_back(std::move(c));
    }
    return out;
}

double searchGridWidth(const std::vector<SearchGridColumnInfo>& columns) {
    double sum = 0;
    for (const auto& c : columns) sum += c.width;
    return sum;
}

// Repeated presses go through the first direction, the opposite one and then clear. Type 0 gives
// ascending, descending, clear; type 3 gives descending, ascending, clear. A sort on another
// column counts as no sort here, so the cycle starts afresh.
SortPress headerPress(const SearchGridColumnInfo& column,
                      const std::optional<BackEndOrderOperation>& tableSort) {
    if (!column.sortable || !column.key) return {};
    const bool dateColumn = column.type == 3;
    if (tableSort && tableSort->keyName == *column.key) {
        if ((!tableSort->desc && !dateColumn) || (tableSort->desc && dateColumn))
            return {SortPress::Kind::sort, !dateColumn};
        return {SortPress::Kind::clear, false};
    }
    return {SortPress::Kind::sort, dateColumn};
}

QString plainToolTip(const QString& text) {
    // The wrapper below would turn an empty text into a string that is no longer empty.
    if (text.isEmpty()) return {};
    // Both halves belong together: the wrapper makes Qt read the string as rich text, which turns
    // the escaped characters back into the original ones. Without it the reader could see the
    // escape codes themselves.
    return QStringLiteral("<qt>") + text.toHtmlEscaped() + QStringLiteral("</qt>");
}

QString footerCountText(int totalItems) {
    if (totalItems == 9960) return QStringLiteral("> 10.000");
    return QString::number(totalItems);
}

QString gridDateText(const std::optional<QDateTime>& date) {
    if (!date || !date->isValid()) return {};
    // Converted before formatting, since the pattern prints the hour of the value's own zone:
    // 22:30 UTC reads 00:30 on the next day where local time is two hours ahead.
    return date->toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

QString customFieldCellText(const BackEndExternalDocumentResult& hit,
                            const BackEndcustomFieldResult& field) {
    // The id decides, so two fields that share a name stay apart.
    for (const auto& value : hit.customFieldValues)
        if (value.field.customFieldId == field.customFieldId) return value.getValueString();
    return {};
}

std::vector<BackEndQuickResult> hitChips(const BackEndExternalDocumentResult& hit) {
    std::vector<BackEndQuickResult> chips;
    if (hit.docType) {
        BackEndQuickResult chip;
        chip.text = hit.docType->name;
        chip.value = hit.docType->name;
        chip.tagType = TagType::documentType;
        chip.id = hit.docType->documentTypeId;
        chips.push_back(std::move(chip));
    }
    for (const auto& value : hit.customFieldValues) {
        const QString shown = value.getValueString();
        // A value with nothing to show gets no chip, rather than one that ends in a bare colon.
        if (shown.isEmpty()) continue;
        BackEndQuickResult chip;
        chip.text = value.field.customFieldName + QStringLiteral(": ") + shown;
        chip.value = value.value;
        chip.tagType = TagType::customField;
        chip.customField = value.field;
        std::vector<QString> items;
        // The items come from the stored value, not the shown text. Empty pieces are dropped and
        // spaces kept: "a,,b, c" gives "a", "b" and " c".
        for (const QString& part : chip.value.split(QLatin1Char(','), Qt::SkipEmptyParts))
            items.push_back(part);
        chip.multiTagItems = std::move(items);
        chips.push_back(std::move(chip));
    }
    return chips;
}

std::vector<BackEndQuickResult> nameCellChips(const BackEndExternalDocumentResult& hit) {
    std::vector<BackEndQuickResult> chips = hitChips(hit);
    // A chip without a custom field, such as the document type's, stays. The presence check must
    // come first, because the type is read through the optional.
    std::erase_if(chips, [](const BackEndQuickResult& c) {
        return c.customField &&
               c.customField->typeNumber == int(AutoFormFieldType::librarySelection);
    });
    return chips;
}

bool compactTags(TagsCompactMode mode) {
    return mode == TagsCompactMode::always;
}

std::optional<DocumentLibraryInfo> hitLibrary(const DocumentLibrariesState& libraries,
                                              const BackEndExternalDocumentResult& hit) {
    const QString tenant = hit.library ? hit.library->tenantId : QString();
    for (const auto& library : libraries.myLibraries) {
        if (library.lib.id == hit.documentLibraryGuid) return library;
        // The empty check keeps a hit without a library from matching a global library whose
        // tenant text is empty too.
        if (library.lib.isGlobalLibrary.value_or(false) && !tenant.isEmpty() &&
            library.tenantIdText() == tenant)
            return library;
    }
    return std::nullopt;
}

// A missing name becomes empty, and missing dates fall back to now. The last-modified date is the
// time the tags were last edited, and the size is a fixed 1, not read from the hit.
FileManagerFile hitFile(const BackEndExternalDocumentResult& hit, const QDateTime& now) {
    FileManagerFile file;
    file.id = hit.documentGuid;
    file.name = hit.documentName.value_or(QString());
    file.creatad = DateTime(hit.createdDate.value_or(now));
    file.lastModified = DateTime(hit.tagsLastEditedDateTime.value_or(now));
    file.parentId = QString();
    file.size = 1;
    file.isNew = false;
    return file;
}

// With components A and B and a hit named C, the result is A, B, C when pathIncludesItem is false.
// When it is true the path already ends in the hit, and the components are returned as they came.
std::optional<QStringList> folderHitComponents(const BackEndExternalDocumentResult& hit,
                                               QStringList pathComponents, bool pathIncludesItem,
                                               bool localLibrary) {
    if (localLibrary || !hit.externalPath || !hit.documentName || hit.documentName->isEmpty())
        return std::nullopt;
    // Appended before the check below, so a hit whose own name is ".." is refused as well.
    if (!pathIncludesItem) pathComponents << *hit.documentName;
    // A path that climbs or stands still never picks a folder on its own.
    for (const QString& part : pathComponents)
        if (part == QLatin1String("..") || part == QLatin1String(".")) return std::nullopt;
    return pathComponents;
}

std::optional<QStringList> folderHitWalk(const IFileManagerRepository& repository,
                                         const BackEndExternalDocumentResult& hit,
                                         bool localLibrary) {
    // Must come before externalPath is dereferenced in the next call. The local case is settled
    // here, hence the false passed on.
    if (localLibrary || !hit.externalPath) return std::nullopt;
    return folderHitComponents(hit, repository.pathComponents(*hit.externalPath, true),
                               repository.searchPathIncludesItem(), false);
}

}  // namespace corvanta::smart_search
