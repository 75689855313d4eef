/*
 * Maps a folder record to JSON through one field table and builds reduced or placeholder copies of
 * it. Since the table includes the child lists, reading or writing a folder covers its loaded
 * subtree.
 */
#include "features/storage/models/file_manager_directory.h"

#include "features/storage/models/date_time_codec.h"
#include "utils/record_fields.h"

namespace corvanta {
namespace {

using namespace fields;

// The first argument of each field is the stored key, so "creatad" must keep its spelling for
// existing data to be read. Fields not marked optional are required.
constexpr auto kFileManagerDirectoryFields = table(
    "FileManagerDirectory", field("name", &FileManagerDirectory::name),
    field("id", &FileManagerDirectory::id),
    field("directories", &FileManagerDirectory::directories),
    field("files", &FileManagerDirectory::files), field("isRoot", &FileManagerDirectory::isRoot),
    field("lastModified", &FileManagerDirectory::lastModified),
    field("creatad", &FileManagerDirectory::creatad), field("size", &FileManagerDirectory::size),
    field("canWrite", &FileManagerDirectory::canWrite, optional),
    field("hidden", &FileManagerDirectory::hidden, optional),
    field("isNew", &FileManagerDirectory::isNew, optional),
    field("repositoryNextLink", &FileManagerDirectory::repositoryNextLink, optional),
    field("webUrl", &FileManagerDirectory::webUrl, optional),
    field("path", &FileManagerDirectory::path, optional),
    field("parentId", &FileManagerDirectory::parentId, optional),
    field("createdBy", &FileManagerDirectory::createdBy, optional),
    field("lastModifiedBy", &FileManagerDirectory::lastModifiedBy, optional),
    field("itemsCount", &FileManagerDirectory::itemsCount, optional),
    field("recycledBy", &FileManagerDirectory::recycledBy, optional),
    field("recyclingDate", &FileManagerDirectory::recyclingDate, optional));

}  // namespace

FileManagerDirectory FileManagerDirectory::temp(const QString& name, const QString& id,
                                                const DateTime& now) {
    FileManagerDirectory d;
    d.name = name;
    d.id = id;
    d.lastModified = d.creatad = now;
    return d;
}

// Counts what paging delivered, so local additions don't shift the offset of the next page. With 3
// folders, 1 of them new, and 5 files, 2 of them new, the result is 2 + 3 = 5, while totalElemts()
// gives 8.
qint64 FileManagerDirectory::skipCount() const {
    qint64 count = 0;
    for (const auto& d : directories) count += d.isNew ? 0 : 1;
    for (const auto& f : files) count += f.isNew ? 0 : 1;
    return count;
}

FileManagerDirectory FileManagerDirectory::withoutChildren() const {
    FileManagerDirectory copy;
    // Copies the whole base part in one assignment, so members added to FileManagerItem follow by
    // themselves. Members of this struct are copied one by one below, and a new one must be added
    // there; directories and files are left out on purpose and stay empty.
    static_cast<FileManagerItem&>(copy) = static_cast<const FileManagerItem&>(*this);
    copy.isRoot = isRoot;
    copy.repositoryNextLink = repositoryNextLink;
    copy.webUrl = webUrl;
    copy.path = path;
    copy.parentId = parentId;
    copy.itemsCount = itemsCount;
    return copy;
}

// Written by hand instead of from the table, whose entries include the child lists, so that a log
// line stays short for a large folder.
QString FileManagerDirectory::toString() const {
    return QStringLiteral("FileManagerDirectory(name: ") + name + QStringLiteral(", id: ") + id +
           QStringLiteral(", isRoot: ") +
           (isRoot ? QStringLiteral("true") : QStringLiteral("false")) + ')';
}

CORVANTA_RECORD_JSON(FileManagerDirectory, kFileManagerDirectoryFields)

}  // namespace corvanta
