#include "features/app_settings/app_settings_state.h"

#include <stdexcept>

namespace corvanta {

namespace {

json sortColumnToJson(const SortColumn& column) {
    return json{{"name", column.name.toStdString()},
                {"sortDirection",
                 column.sortDirection == SortDirection::ascending ? "ascending" : "descending"}};
}

// The sort object must be there with a text "name"; only "ascending" reads as ascending.
std::optional<SortColumn> sortColumnFromJson(const json& value, const char* key) {
    const auto it = value.find(key);
    if (it == value.end() || !it->is_object()) return std::nullopt;
    const auto name = it->find("name");
    if (name == it->end() || !name->is_string()) return std::nullopt;
    const auto direction = it->find("sortDirection");
    const bool ascending = direction != it->end() && direction->is_string() &&
                           direction->get<std::string>() == "ascending";
    return SortColumn{QString::fromStdString(name->get<std::string>()),
                      ascending ? SortDirection::ascending : SortDirection::descending};
}

template <class Enum>
std::optional<Enum> enumFromJson(const json& value, const char* key, Enum fallback,
                                 std::initializer_list<Enum> all, QString (*nameOf)(Enum)) {
    const auto it = value.find(key);
    if (it == value.end()) return fallback;
    if (!it->is_string()) return std::nullopt;
    const QString text = QString::fromStdString(it->get<std::string>());
    for (Enum e : all) {
        if (nameOf(e) == text) return e;
    }
    return std::nullopt;
}

}  // namespace

QString tagsCompactModeName(TagsCompactMode mode) {
    switch (mode) {
        case TagsCompactMode::always:
            return QStringLiteral("always");
        case TagsCompactMode::never:
            return QStringLiteral("never");
        case TagsCompactMode::onlyMobile:
            break;
    }
    return QStringLiteral("onlyMobile");
}

QString tagsCompactModeText(TagsCompactMode mode) {
    return QStringLiteral("TagsCompactMode.") + tagsCompactModeName(mode);
}

json AppSettingsState::toJson() const {
    return json{{"fileManagerDefaultSortColumn", sortColumnToJson(fileManagerDefaultSortColumn)},
                {"smartSearchDefaultSortColumn", sortColumnToJson(smartSearchDefaultSortColumn)},
                {"tagsCompactMode", tagsCompactModeName(tagsCompactMode).toStdString()},
                {"directoryViewMode", directoryViewModeName(directoryViewMode).toStdString()},
                {"showHiddenElements", showHiddenElements}};
}

std::optional<AppSettingsState> AppSettingsState::fromJson(const json& value) {
    if (!value.is_object()) return std::nullopt;
    AppSettingsState state;
    const auto fileManager = sortColumnFromJson(value, "fileManagerDefaultSortColumn");
    const auto smartSearch = sortColumnFromJson(value, "smartSearchDefaultSortColumn");
    const auto tags =
        enumFromJson(value, "tagsCompactMode", TagsCompactMode::onlyMobile,
                     {TagsCompactMode::always, TagsCompactMode::never, TagsCompactMode::onlyMobile},
                     &tagsCompactModeName);
    const auto view =
        enumFromJson(value, "directoryViewMode", DirectoryViewMode::list,
                     {DirectoryViewMode::list, DirectoryViewMode::tile, DirectoryViewMode::tileBig},
                     &directoryViewModeName);
    if (!fileManager || !smartSearch || !tags || !view) return std::nullopt;
    bool hidden = false;
    if (const auto it = value.find("showHiddenElements"); it != value.end()) {
        if (!it->is_boolean()) return std::nullopt;
        hidden = it->get<bool>();
    }
    return AppSettingsState{*fileManager, *smartSearch, *tags, *view, hidden};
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
