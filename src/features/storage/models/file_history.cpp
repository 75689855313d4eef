/*
 * Describes the fields of a file version in one table, from which both its log text and its JSON
 * output are produced.
 */
#include "features/storage/models/file_history.h"

#include "features/storage/models/date_time_codec.h"
#include "utils/record_fields.h"

namespace corvanta {
namespace {

using namespace fields;

// A new member must be entered here too, or equality would compare it while the output omits it.
constexpr auto kFileHistoryFields =
    table("FileHistory", field("version", &FileHistory::version),
          field("updatedBy", &FileHistory::updatedBy),
          field("modifiedAt", &FileHistory::modifiedAt, optional),
          field("size", &FileHistory::size, optional),
          field("revisionId", &FileHistory::revisionId), field("fileId", &FileHistory::fileId));

}  // namespace

QString FileHistory::toString() const {
    return describe(kFileHistoryFields, *this);
}

CORVANTA_RECORD_WRITERS(FileHistory, kFileHistoryFields)

}  // namespace corvanta
