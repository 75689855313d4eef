/*
 * Maps a file record to JSON through one field table, with a codec of its own for the tag chips.
 * That codec checks each chip and puts its keys into a fixed order, so chips that differ only in
 * the order of the known keys end up as the same object.
 */
#include "features/storage/models/file_manager_file.h"

#include <array>

#include "features/storage/models/date_time_codec.h"
#include "utils/record_fields.h"

namespace corvanta {
namespace {

using namespace fields;

// The order here is the order in which a chip's keys are stored; changing it changes the written
// text.
constexpr std::array<const char*, 8> kTagKeys = {
    "text", "value", "tagType", "customField", "fieldColor", "multiTagItems", "id", "documentType"};

// A tag chip: the tag record's own object, checked for its required members and kept with its
// keys in the tag record's order (others after them).
struct TagCodec : Codec<FileTag> {
    template <class J>
    static void read(const J& j, FileTag& tag) {
        if (!j.is_object()) expected("an object", j);
        // Both members must be present and be strings; a null counts as wrong too. The error
        // carries the key at fault.
        for (const char* key : {"text", "value"}) {
            const auto it = j.find(key);
            if (it == j.end() || !it->is_string()) throw JsonFieldError(key, "expected a text");
        }
        // A missing or null type is accepted; any other value must be one of the three names, so a
        // number is refused as well.
        if (const auto type = j.find("tagType"); type != j.end() && !type->is_null()) {
            if (*type != "documentType" && *type != "customField" && *type != "tag")
                throw RecordArgumentError("tagType", "invalid value " + type->dump() +
                                                         ", supported values: documentType, "
                                                         "customField, tag");
        }
        // The target is replaced only after all checks have passed, so a refused chip leaves it as
        // it was.
        tag = FileTag::object();
        // Known keys go in first, and only those present: {"value": "b", "x": 1, "text": "a"}
        // becomes text, value, x. A key holding null is kept as null.
        for (const char* key : kTagKeys) {
            auto it = j.find(key);
            if (it != j.end()) tag[key] = FileTag(*it);
        }
        // Keys outside the list are carried over rather than dropped, so they survive a read and a
        // write.
        for (auto it = j.begin(); it != j.end(); ++it)
            if (!tag.contains(it.key())) tag[it.key()] = FileTag(it.value());
    }
};

using Tags = OptionalOf<std::vector<FileTag>, ListOf<std::vector<FileTag>, TagCodec>>;

// The tags field names its codec explicitly so that each chip passes through TagCodec.
constexpr auto kFileManagerFileFields =
    table("FileManagerFile", field("name", &FileManagerFile::name),
          field("id", &FileManagerFile::id), field("lastModified", &FileManagerFile::lastModified),
          field("creatad", &FileManagerFile::creatad), field("size", &FileManagerFile::size),
          field("parentId", &FileManagerFile::parentId), field("isNew", &FileManagerFile::isNew),
          field("revisionId", &FileManagerFile::revisionId, optional),
          field("canWrite", &FileManagerFile::canWrite, optional),
          field("hidden", &FileManagerFile::hidden, optional),
          field<Tags>("tags", &FileManagerFile::tags, optional),
          field("createdBy", &FileManagerFile::createdBy, optional),
          field("lastModifiedBy", &FileManagerFile::lastModifiedBy, optional),
          field("webViewLink", &FileManagerFile::webViewLink, optional),
          field("path", &FileManagerFile::path, optional),
          field("recycledBy", &FileManagerFile::recycledBy, optional),
          field("recyclingDate", &FileManagerFile::recyclingDate, optional));

}  // namespace

FileManagerFile FileManagerFile::temp(const QString& name, const QString& id, const DateTime& now) {
    FileManagerFile f;
    f.name = name;
    f.id = id;
    // Marks the placeholder as a local addition, which keeps it out of the containing folder's
    // skipCount().
    f.isNew = true;
    f.lastModified = f.creatad = now;
    return f;
}

QString FileManagerFile::ext() const {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Covers both no dot (-1) and a sole leading dot (0): ".profile" gives "". Only the last dot
    // counts, so "a.tar.GZ" gives ".gz", and "name." gives ".".
    if (dot <= 0) return {};
    return name.mid(dot).toLower();
}

QString FileManagerFile::toString() const {
    return describe(kFileManagerFileFields, *this);
}

CORVANTA_RECORD_JSON(FileManagerFile, kFileManagerFileFields)

}  // namespace corvanta
