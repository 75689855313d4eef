#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "utils/json.h"

namespace corvanta {

enum class SortDirection { ascending, descending };

// The data grid's sort record: a column key and a direction.
struct SortColumn {
    QString name;
    SortDirection sortDirection = SortDirection::ascending;
    bool operator==(const SortColumn&) const = default;
};

enum class TagsCompactMode { always, never, onlyMobile };
enum class DirectoryViewMode { list, tile, tileBig };

QString tagsCompactModeName(TagsCompactMode mode);
QString directoryViewModeName(DirectoryViewMode mode);
// "TagsCompactMode.always" and the like.
QString tagsCompactModeText(TagsCompactMode mode);

struct AppSettingsState {
    SortColumn fileManagerDefaultSortColumn{QStringLiteral("name"), SortDirection::ascending};
    SortColumn smartSearchDefaultSortColumn{QStringLiteral("TagsEdited"),
                                            SortDirection::descending};
    TagsCompactMode tagsCompactMode = TagsCompactMode::onlyMobile;
    DirectoryViewMode directoryViewMode = DirectoryViewMode::list;
    bool showHiddenElements = false;
    bool operator==(const AppSettingsState&) const = default;

    json toJson() const;
    // None when the record does not fit (see the field rules in the .cpp).
    static std::optional<AppSettingsState> fromJson(const json& value);
};

// A column key offered by a sort select and the translation key of its label.
struct SortableColumn {
    QString key;
    const char* label;
};
const std::vector<SortableColumn>& fileManagerSortableColumns();
const std::vector<SortableColumn>& smartSerachSortableColumns();

}  // namespace corvanta
