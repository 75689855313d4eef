#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "features/file_manager/models/directory_view_mode.h"
#include "models/sort_column_details.h"
#include "utils/json.h"

namespace corvanta {

// The data grid's sort record: a column key and a direction.
using SortColumn = SortColumnDetails;

enum class TagsCompactMode { always, never, onlyMobile };

QString tagsCompactModeName(TagsCompactMode mode);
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
