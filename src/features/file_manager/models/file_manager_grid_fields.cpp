/*
 * Maps the grid's column keys to their names and back.
 */
#include "features/file_manager/models/file_manager_grid_fields.h"

namespace corvanta {

// The enum value is the index into the table, so the names must follow the enum's order and a new
// key needs its name at the same place.
QString gridFieldName(FileManagerGridFields field) {
    static const char* const names[] = {"id",           "type",    "name",      "size",
                                        "lastModified", "select",  "createdBy", "modifiedBy",
                                        "canWrite",     "actions", "deletedBy", "deletedDate"};
    return QString::fromLatin1(names[static_cast<int>(field)]);
}

// Searches through gridFieldName, so the names live in one table only; "LASTMODIFIED" finds
// lastModified.
std::optional<FileManagerGridFields> gridFieldFromName(const QString& name) {
    for (auto field : kFileManagerGridFields)
        if (gridFieldName(field).compare(name, Qt::CaseInsensitive) == 0) return field;
    return std::nullopt;
}

}  // namespace corvanta
