#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "utils/record_declarations.h"

namespace corvanta {

// The creator or last editor of an item, or a person found by a user search.
struct FileUser {
    std::optional<QString> email;
    QString id;
    QString displayName;
    std::optional<QString> photoLink;
    // The library a person chosen in a document type's people field belongs to.
    std::optional<QString> driveId;

    bool operator==(const FileUser&) const = default;

    // Orders by e-mail (absent counts as ""), by UTF-16 code units; negative, 0 or positive.
    int compareTo(const FileUser& other) const;
    QString toString() const;
};

// JSON keys are the field names; reading throws JsonFieldError on a missing "id" or
// "displayName" or a value of the wrong kind.
CORVANTA_RECORD_FUNCTIONS(FileUser)

}  // namespace corvanta

template <>
struct std::hash<corvanta::FileUser> {
    std::size_t operator()(const corvanta::FileUser& u) const { return corvanta::hashValue(u); }
};
