#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "features/storage/models/file_manager_item.h"
#include "utils/json.h"

namespace corvanta {

// A tag chip of a file, kept as the tag record's own JSON object with its keys in their fixed
// order ("text", "value", "tagType", "customField", "fieldColor", "multiTagItems", "id",
// "documentType").
using FileTag = ordered_json;

struct FileManagerFile : FileManagerItem {
    // Id of the containing folder; "" when the source gives none.
    QString parentId;
    std::optional<QString> revisionId;
    // No list and an empty list are different values.
    std::optional<std::vector<FileTag>> tags;
    std::optional<QString> webViewLink;
    std::optional<QString> path;

    bool operator==(const FileManagerFile&) const = default;

    // A placeholder for a local file being transferred: `isNew`, size 0, both dates `now`.
    static FileManagerFile temp(const QString& name, const QString& id, const DateTime& now);

    // Lower-cased extension with its dot ("Report.PDF" gives ".pdf"); "" without one or when
    // the only dot leads the name.
    QString ext() const;
    bool hasAnyTag() const { return tags && !tags->empty(); }
    QString toString() const;
};

// Reading throws JsonFieldError when a required key is missing or a value is of the wrong kind.
CORVANTA_RECORD_FUNCTIONS(FileManagerFile)

}  // namespace corvanta

template <>
struct std::hash<corvanta::FileManagerFile> {
    std::size_t operator()(const corvanta::FileManagerFile& f) const {
        return corvanta::hashValue(f);
    }
};
