/*
 * Reads, writes, prints and hashes a file record, with its tags as the part that needs most care.
 * Tags are kept as JSON objects: readTag checks the keys it knows, puts them in a fixed order and
 * carries unknown ones along. An absent tag list and an empty one stay different in reading,
 * printing and hashing.
 */
#include "features/file_manager/models/file_manager_file.h"

#include <QFileInfo>
#include <QHash>
#include <array>

#include "features/file_manager/models/item_hash.h"
#include "features/file_manager/models/item_json.h"
#include "features/file_manager/models/record_text.h"

namespace corvanta {
namespace {

// The order here is the order in which a tag's keys are stored after reading.
constexpr std::array<const char*, 8> kTagKeys = {
    "text", "value", "tagType", "customField", "fieldColor", "multiTagItems", "id", "documentType"};

// Reads one tag object and puts its keys in the tag record's order (others after them).
template <class J>
FileTag readTag(const J& j) {
    using namespace itemjson;
    if (!j.is_object()) fail("tags", "a list of objects");
    // The results are dropped on purpose: these two calls only make a tag without a usable text or
    // value fail.
    reqText(j, "text");
    reqText(j, "value");
    if (auto type = optText(j, "tagType")) {
        if (*type != QLatin1String("documentType") && *type != QLatin1String("customField") &&
            *type != QLatin1String("tag"))
            fail("tagType", "documentType, customField or tag");
    }
    FileTag tag = FileTag::object();
    // Known keys come first in table order, then the loop below appends the rest as the source
    // lists them. A source giving "id", "value", "text" ends up as "text", "value", "id".
    for (const char* key : kTagKeys) {
        auto it = j.find(key);
        if (it != j.end()) tag[key] = FileTag(*it);
    }
    for (auto it = j.begin(); it != j.end(); ++it)
        if (!tag.contains(it.key())) tag[it.key()] = FileTag(it.value());
    return tag;
}

// The call order fixes the key order of the output, and the key texts must match those in
// readFile.
template <class Sink>
void writeFile(Sink& o, const FileManagerFile& f) {
    o.field("name", f.name);
    o.field("id", f.id);
    o.field("lastModified", f.lastModified);
    o.field("creatad", f.creatad);
    o.field("size", f.size);
    o.field("parentId", f.parentId);
    o.field("isNew", f.isNew);
    o.field("revisionId", f.revisionId);
    o.field("canWrite", f.canWrite);
    o.field("hidden", f.hidden);
    o.field("tags", f.tags);
    o.field("createdBy", f.createdBy);
    o.field("lastModifiedBy", f.lastModifiedBy);
    o.field("webViewLink", f.webViewLink);
    o.field("path", f.path);
    o.field("recycledBy", f.recycledBy);
    o.field("recyclingDate", f.recyclingDate);
}

template <class J>
void readFile(const J& j, FileManagerFile& f) {
    using namespace itemjson;
    if (!j.is_object()) fail("file", "an object");
    f.name = reqText(j, "name");
    f.id = reqText(j, "id");
    f.lastModified = reqDate(j, "lastModified");
    f.creatad = reqDate(j, "creatad");
    f.size = reqInt(j, "size");
    f.parentId = reqText(j, "parentId");
    f.isNew = reqBool(j, "isNew");
    f.revisionId = optText(j, "revisionId");
    f.canWrite = optBool(j, "canWrite", true);
    f.hidden = optBool(j, "hidden", false);
    // Clears tags left from an earlier use of the record, since a missing or null list skips the
    // block below.
    f.tags.reset();
    if (const J* tags = member(j, "tags")) {
        if (!tags->is_array()) fail("tags", "a list");
        std::vector<FileTag> list;
        list.reserve(tags->size());
        for (const auto& tag : *tags) list.push_back(readTag(tag));
        // Stored only after the whole list was read, so one bad tag cannot leave a partial list
        // behind.
        f.tags = std::move(list);
    }
    f.createdBy = optUser(j, "createdBy");
    f.lastModifiedBy = optUser(j, "lastModifiedBy");
    f.webViewLink = optText(j, "webViewLink");
    f.path = optText(j, "path");
    f.recycledBy = optText(j, "recycledBy");
    f.recyclingDate = optDate(j, "recyclingDate");
}

}  // namespace

// Sets isNew, which keeps the file out of its folder's skipCount; parentId stays empty.
FileManagerFile FileManagerFile::temp(const QString& name, const QString& id,
                                      const DateTime& now) {
    FileManagerFile f;
    f.name = name;
    f.id = id;
    f.isNew = true;
    f.lastModified = f.creatad = now;
    return f;
}

// The result includes the dot and is in lower case: "archive.tar.gz" gives ".gz".
QString FileManagerFile::ext() const {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Covers both a name without a dot (-1) and one that starts with its only dot (0), so
    // ".gitignore" has no extension.
    if (dot <= 0) return {};
    return name.mid(dot).toLower();
}

QString FileManagerFile::toString() const {
    RecordText t("FileManagerFile");
    t.add("name", name).add("id", id).add("lastModified", lastModified).add("creatad", creatad);
    t.add("size", size).add("parentId", parentId).add("isNew", isNew);
    t.add("revisionId", revisionId).add("canWrite", canWrite).add("hidden", hidden);
    // An absent list prints as null and an empty one as [], so the two can be told apart in a log.
    if (tags) {
        QStringList texts;
        for (const auto& tag : *tags) texts << QString::fromStdString(tag.dump());
        t.raw("tags", '[' + texts.join(QStringLiteral(", ")) + ']');
    } else {
        t.raw("tags", QStringLiteral("null"));
    }
    t.raw("createdBy", createdBy ? createdBy->toString() : QStringLiteral("null"));
    t.raw("lastModifiedBy", lastModifiedBy ? lastModifiedBy->toString() : QStringLiteral("null"));
    t.add("webViewLink", webViewLink).add("path", path).add("recycledBy", recycledBy);
    t.add("recyclingDate", recyclingDate);
    return t.done();
}

std::size_t hashValue(const FileManagerFile& f) {
    std::size_t seed = hashItem(f);
    // The has_value flag makes an absent tag list hash differently from an empty one, for which
    // the loop below adds nothing.
    seed = qHashMulti(seed, f.parentId, hashOptional(f.revisionId), hashOptional(f.webViewLink),
                      hashOptional(f.path), f.tags.has_value());
    if (f.tags)
        for (const auto& tag : *f.tags) seed = qHashMulti(seed, std::hash<FileTag>()(tag));
    return seed;
}

CORVANTA_RECORD_JSON(FileManagerFile, writeFile, readFile)

}  // namespace corvanta
