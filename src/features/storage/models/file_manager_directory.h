#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "features/storage/models/file_manager_file.h"
#include "features/storage/models/file_manager_item.h"
#include "features/storage/models/item_list.h"
#include "utils/record_declarations.h"

namespace corvanta {

// A folder with the children loaded so far, held by value: a folder with its listing is one
// tree of records, whose child lists share their unchanged parts between copies.
struct FileManagerDirectory : FileManagerItem {
    ItemList<FileManagerDirectory> directories;
    ItemList<FileManagerFile> files;
    bool isRoot = false;
    // The service's continuation for the next page; none when everything is loaded.
    std::optional<QString> repositoryNextLink;
    std::optional<QString> webUrl;
    std::optional<QString> path;
    std::optional<QString> parentId;
    std::optional<qint64> itemsCount;

    bool operator==(const FileManagerDirectory&) const = default;

    // A placeholder for a local folder being transferred: not new, size 0, both dates `now`.
    static FileManagerDirectory temp(const QString& name, const QString& id, const DateTime& now);

    // Entries that came from the service's paging (not added locally): the offset of the next
    // page for services that page by skip count.
    qint64 skipCount() const;
    // All loaded entries, local additions included (so spelt).
    qint64 totalElemts() const { return static_cast<qint64>(directories.size() + files.size()); }
    // The same folder without its children (history entries keep only this).
    FileManagerDirectory withoutChildren() const;
    // Only name, id and isRoot.
    QString toString() const;
};

CORVANTA_RECORD_FUNCTIONS(FileManagerDirectory)

}  // namespace corvanta

template <>
struct std::hash<corvanta::FileManagerDirectory> {
    std::size_t operator()(const corvanta::FileManagerDirectory& d) const {
        return corvanta::hashValue(d);
    }
};
