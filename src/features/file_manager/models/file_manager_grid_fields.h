#pragma once

#include <QString>
#include <array>
#include <optional>

namespace corvanta {

// The list view's column keys, which also name the sort columns.
enum class FileManagerGridFields {
    id,
    type,
    name,
    size,
    lastModified,
    select,
    createdBy,
    modifiedBy,
    canWrite,
    actions,
    deletedBy,
    deletedDate,
};

inline constexpr std::array<FileManagerGridFields, 12> kFileManagerGridFields = {
    FileManagerGridFields::id,           FileManagerGridFields::type,
    FileManagerGridFields::name,         FileManagerGridFields::size,
    FileManagerGridFields::lastModified, FileManagerGridFields::select,
    FileManagerGridFields::createdBy,    FileManagerGridFields::modifiedBy,
    FileManagerGridFields::canWrite,     FileManagerGridFields::actions,
    FileManagerGridFields::deletedBy,    FileManagerGridFields::deletedDate,
};

QString gridFieldName(FileManagerGridFields field);
// The key whose name equals `name` without regard to case; none when no key matches.
std::optional<FileManagerGridFields> gridFieldFromName(const QString& name);

}  // namespace corvanta
