/*
 * Hashes a file manager item's members into one value, with helpers for dates and optional texts.
 */
#pragma once

#include <QHash>
#include <optional>

#include "features/file_manager/models/file_manager_item.h"

namespace corvanta {

inline std::size_t hashOptional(const std::optional<QString>& v) {
    // The XOR keeps a present text whose qHash is 0 from matching the 0 of an absent one.
    return v ? qHash(*v) ^ 0x9e3779b9u : 0;
}

inline std::size_t hashDate(const DateTime& d) {
    // Equal instants with different UTC flags feed different values into the hash.
    return qHashMulti(0, d.microsecondsSinceEpoch(), d.isUtc());
}

// The shared members, in the order the records declare them.
inline std::size_t hashItem(const FileManagerItem& i) {
    return qHashMulti(0, i.name, i.id, hashDate(i.lastModified), hashDate(i.creatad), i.size,
                      i.canWrite, i.hidden, i.isNew, i.createdBy ? hashValue(*i.createdBy) : 0,
                      i.lastModifiedBy ? hashValue(*i.lastModifiedBy) : 0,
                      hashOptional(i.recycledBy), i.recyclingDate ? hashDate(*i.recyclingDate) : 0);
}

}  // namespace corvanta
