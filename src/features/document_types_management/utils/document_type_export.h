#pragma once

// The JSON export of a document type (or of a document's metadata): its file name and text,
// written whole or not at all.
#include <QByteArray>
#include <QString>

#include "utils/json.h"

namespace corvanta {

// "<name>.json" with every "/", "\", ".." and control character of the name replaced by "_",
// so the name picks no other folder; "document_type.json" for a name that leaves nothing.
QString exportFileName(const QString& typeName);
// The text: pretty-printed with five blanks per level, keys in the record's order.
QByteArray exportText(const ordered_json& value);
// Replaces the file at `path` with `bytes` in one step: on any failure the old file stays and
// the answer is false.
bool writeWholeFile(const QString& path, const QByteArray& bytes);

}  // namespace corvanta
