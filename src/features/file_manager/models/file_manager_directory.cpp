/*
 * Reads, writes, copies and hashes a folder together with the folders and files it holds. One
 * writer template and one reader template define the stored form, and the macro at the end
 * receives both. Reading and hashing recurse into the child folders, so their cost grows with the
 * whole tree.
 */
#include "features/file_manager/models/file_manager_directory.h"

#include <QHash>

#include "features/file_manager/models/item_hash.h"
#include "features/file_manager/models/item_json.h"

namespace corvanta {
namespace {

// The order of these calls is the order of the keys in the output. The key texts, "creatad"
// included, must stay equal to those in readDirectory, or stored folders no longer read back.
template <class Sink>
void writeDirectory(Sink& o, const FileManagerDirectory& d) {
    o.field("name", d.name);
    o.field("id", d.id);
    o.field("directories", d.directories);
    o.field("files", d.files);
    o.field("isRoot", d.isRoot);
    o.field("lastModified", d.lastModified);
    o.field("creatad", d.creatad);
    o.field("size", d.size);
    o.field("canWrite", d.canWrite);
    o.field("hidden", d.hidden);
    o.field("isNew", d.isNew);
    o.field("repositoryNextLink", d.repositoryNextLink);
    o.field("webUrl", d.webUrl);
    o.field("path", d.path);
    o.field("parentId", d.parentId);
    o.field("createdBy", d.createdBy);
    o.field("lastModifiedBy", d.lastModifiedBy);
    o.field("itemsCount", d.itemsCount);
    o.field("recycledBy", d.recycledBy);
    o.field("recyclingDate", d.recyclingDate);
}

// Both child lists go through here, so a folder without one of them fails to read instead of
// appearing empty.
template <class J>
const J& array(const J& j, const char* key) {
    const J& v = itemjson::required(j, key);
    if (!v.is_array()) itemjson::fail(key, "a list");
    return v;
}

// Required values go through the req helpers and fail when absent, while the others fall back: a
// missing canWrite means true, a missing hidden or isNew means false.
template <class J>
void readDirectory(const J& j, FileManagerDirectory& d) {
    using namespace itemjson;
    if (!j.is_object()) fail("directory", "an object");
    d.name = reqText(j, "name");
    d.id = reqText(j, "id");
    const J& directories = array(j, "directories");
    // The target may already hold children, and push_back would add the new ones behind them.
    d.directories.clear();
    for (const auto& child : directories)
        d.directories.push_back(child.template get<FileManagerDirectory>());
    const J& files = array(j, "files");
    d.files.clear();
    for (const auto& file : files) d.files.push_back(file.template get<FileManagerFile>());
    d.isRoot = reqBool(j, "isRoot");
    d.lastModified = reqDate(j, "lastModified");
    d.creatad = reqDate(j, "creatad");
    d.size = reqInt(j, "size");
    d.canWrite = optBool(j, "canWrite", true);
    d.hidden = optBool(j, "hidden", false);
    d.isNew = optBool(j, "isNew", false);
    d.repositoryNextLink = optText(j, "repositoryNextLink");
    d.webUrl = optText(j, "webUrl");
    d.path = optText(j, "path");
    d.parentId = optText(j, "parentId");
    d.createdBy = optUser(j, "createdBy");
    d.lastModifiedBy = optUser(j, "lastModifiedBy");
    d.itemsCount = optInt(j, "itemsCount");
    d.recycledBy = optText(j, "recycledBy");
    d.recyclingDate = optDate(j, "recyclingDate");
}

}  // namespace

// Leaves isNew at its default, unlike the file's temp, which sets it. Both dates get the same
// instant.
FileManagerDirectory FileManagerDirectory::temp(const QString& name, const QString& id,
                                                const DateTime& now) {
    FileManagerDirectory d;
    d.name = name;
    d.id = id;
    d.lastModified = d.creatad = now;
    return d;
}

// Entries flagged isNew are left out: two folders and three files, one of them new, give 4. Only
// direct children count.
qint64 FileManagerDirectory::skipCount() const {
    qint64 count = 0;
    for (const auto& d : directories) count += d.isNew ? 0 : 1;
    for (const auto& f : files) count += f.isNew ? 0 : 1;
    return count;
}

// Copies the shared item part in one assignment and the folder's own fields one by one, so the
// child lists are not copied even for a moment. A new folder field has to be added here too, or
// the copy loses it.
FileManagerDirectory FileManagerDirectory::withoutChildren() const {
    FileManagerDirectory copy;
    static_cast<FileManagerItem&>(copy) = static_cast<const FileManagerItem&>(*this);
    copy.isRoot = isRoot;
    copy.repositoryNextLink = repositoryNextLink;
    copy.webUrl = webUrl;
    copy.path = path;
    copy.parentId = parentId;
    copy.itemsCount = itemsCount;
    return copy;
}

QString FileManagerDirectory::toString() const {
    return QStringLiteral("FileManagerDirectory(name: ") + name + QStringLiteral(", id: ") + id +
           QStringLiteral(", isRoot: ") +
           (isRoot ? QStringLiteral("true") : QStringLiteral("false")) + ')';
}

std::size_t hashValue(const FileManagerDirectory& d) {
    std::size_t seed = hashItem(d);
    // The has_value flag separates an absent count from a stored -1, which would otherwise hash
    // alike. The list sizes mark where folders end and files begin.
    seed = qHashMulti(seed, d.isRoot, hashOptional(d.repositoryNextLink), hashOptional(d.webUrl),
                      hashOptional(d.path), hashOptional(d.parentId), d.itemsCount.value_or(-1),
                      d.itemsCount.has_value(), d.directories.size(), d.files.size());
    // Each child's hash is folded into the running seed, so the order of the children matters.
    for (const auto& child : d.directories) seed = qHashMulti(seed, hashValue(child));
    for (const auto& file : d.files) seed = qHashMulti(seed, hashValue(file));
    return seed;
}

CORVANTA_RECORD_JSON(FileManagerDirectory, writeDirectory, readDirectory)

}  // namespace corvanta
