/*
 * Converts the display preferences to and from JSON and supplies the names and sort columns that
 * the settings controls offer. One field table drives both directions, so a key written by toJson
 * is the key that fromJson looks for. Enum values are stored as text through name tables, and a
 * record that breaks a field rule gives no state at all instead of a partly filled one.
 */
#include "features/app_settings/app_settings_state.h"

#include "features/file_manager/models/directory_view_mode_names.h"
#include "utils/record_fields.h"

namespace corvanta {

namespace {

using namespace fields;

// These texts are the stored form, so changing one affects records already written. A new
// enumerator needs a row here and a larger count.
constexpr EnumTable<TagsCompactMode, 3> kTagsCompactModes{
    "TagsCompactMode",
    {{{TagsCompactMode::always, "always"},
      {TagsCompactMode::never, "never"},
      {TagsCompactMode::onlyMobile, "onlyMobile"}}}};

// The two sort columns must be present. A missing optional field leaves the member's default, but
// an optional field that is present with a bad value still rejects the record.
constexpr auto kAppSettingsStateFields =
    table("AppSettingsState",
          field("fileManagerDefaultSortColumn", &AppSettingsState::fileManagerDefaultSortColumn),
          field("smartSearchDefaultSortColumn", &AppSettingsState::smartSearchDefaultSortColumn),
          field<ByName<kTagsCompactModes>>("tagsCompactMode", &AppSettingsState::tagsCompactMode,
                                           optional),
          field<ByName<kDirectoryViewModes>>("directoryViewMode",
                                             &AppSettingsState::directoryViewMode, optional),
          field("showHiddenElements", &AppSettingsState::showHiddenElements, optional));

}  // namespace

QString tagsCompactModeName(TagsCompactMode mode) {
    return QString::fromLatin1(kTagsCompactModes.nameOf(mode));
}

QString tagsCompactModeText(TagsCompactMode mode) {
    return QStringLiteral("TagsCompactMode.") + tagsCompactModeName(mode);
}

json AppSettingsState::toJson() const {
    return tree<json>(kAppSettingsStateFields, *this);
}

std::optional<AppSettingsState> AppSettingsState::fromJson(const json& value) {
    try {
        return read<AppSettingsState>(kAppSettingsStateFields, value);
    } catch (const JsonFieldError&) {
        return std::nullopt;
    }
}

const std::vector<SortableColumn>& fileManagerSortableColumns() {
    static const std::vector<SortableColumn> columns{
        {QStringLiteral("name"), "file_manager.grid.name"},
        {QStringLiteral("size"), "file_manager.grid.size"},
        {QStringLiteral("lastModified"), "file_manager.grid.last_modified"},
        {QStringLiteral("createdBy"), "file_manager.grid.creator"},
        {QStringLiteral("modifiedBy"), "file_manager.grid.edited_by"},
    };
    return columns;
}

// The keys differ from the file manager's even where the label is shared: "DocumentName" here and
// "name" there both show "file_manager.grid.name", so the lists are not interchangeable.
const std::vector<SortableColumn>& smartSerachSortableColumns() {
    static const std::vector<SortableColumn> columns{
        {QStringLiteral("DocumentName"), "file_manager.grid.name"},
        {QStringLiteral("FileModified"), "file_manager.grid.last_modified"},
        {QStringLiteral("TagsEdited"), "file_manager.grid.tags_last_modified"},
        {QStringLiteral("TagsModifiedBy"), "file_manager.grid.tags_edited_by"},
    };
    return columns;
}

}  // namespace corvanta
