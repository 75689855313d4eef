#include "features/file_manager/models/file_manager_directory.h"

#include <QHash>

#include "features/file_manager/models/item_hash.h"
#include "features/file_manager/models/item_json.h"

namespace corvanta {
namespace {

template <class J>
void writeDirectory(J& j, const FileManagerDirectory& d) {
    using namespace itemjson;
    j = J::object();
    j["name"] = d.name.toStdString();
    j["id"] = d.id.toStdString();
    J directories = J::array();
    for (const auto& child : d.directories) directories.push_back(J(child));
    j["directories"] = std::move(directories);
    J files = J::array();
    for (const auto& file : d.files) files.push_back(J(file));
    j["files"] = std::move(files);
    j["isRoot"] = d.isRoot;
    j["lastModified"] = d.lastModified.toIso().toStdString();
    j["creatad"] = d.creatad.toIso().toStdString();
    j["size"] = d.size;
    j["canWrite"] = d.canWrite;
    j["hidden"] = d.hidden;
    j["isNew"] = d.isNew;
    j["repositoryNextLink"] = textOrNull<J>(d.repositoryNextLink);
    j["webUrl"] = textOrNull<J>(d.webUrl);
    j["path"] = textOrNull<J>(d.path);
    j["parentId"] = textOrNull<J>(d.parentId);
    j["createdBy"] = userOrNull<J>(d.createdBy);
    j["lastModifiedBy"] = userOrNull<J>(d.lastModifiedBy);
    j["itemsCount"] = d.itemsCount ? J(*d.itemsCount) : J(nullptr);
    j["recycledBy"] = textOrNull<J>(d.recycledBy);
    j["recyclingDate"] = dateOrNull<J>(d.recyclingDate);
}

template <class J>
const J& array(const J& j, const char* key) {
    const J& v = itemjson::required(j, key);
    if (!v.is_array()) itemjson::fail(key, "a list");
    return v;
}

template <class J>
void readDirectory(const J& j, FileManagerDirectory& d) {
    using namespace itemjson;
    if (!j.is_object()) fail("directory", "an object");
    d.name = reqText(j, "name");
    d.id = reqText(j, "id");
    const J& directories = array(j, "directories");
    d.directories.clear();
    d.directories.reserve(directories.size());
    for (const auto& child : directories)
        d.directories.push_back(child.template get<FileManagerDirectory>());
    const J& files = array(j, "files");
    d.files.clear();
    d.files.reserve(files.size());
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

FileManagerDirectory FileManagerDirectory::temp(const QString& name, const QString& id) {
    FileManagerDirectory d;
    d.name = name;
    d.id = id;
    d.lastModified = d.creatad = DateTime::nowLocal();
    return d;
}

qint64 FileManagerDirectory::skipCount() const {
    qint64 count = 0;
    for (const auto& d : directories) count += d.isNew ? 0 : 1;
    for (const auto& f : files) count += f.isNew ? 0 : 1;
    return count;
}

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
    seed = qHashMulti(seed, d.isRoot, hashOptional(d.repositoryNextLink), hashOptional(d.webUrl),
                      hashOptional(d.path), hashOptional(d.parentId), d.itemsCount.value_or(-1),
                      d.itemsCount.has_value(), d.directories.size(), d.files.size());
    for (const auto& child : d.directories) seed = qHashMulti(seed, hashValue(child));
    for (const auto& file : d.files) seed = qHashMulti(seed, hashValue(file));
    return seed;
}

CORVANTA_RECORD_JSON(FileManagerDirectory, writeDirectory, readDirectory)

}  // namespace corvanta
