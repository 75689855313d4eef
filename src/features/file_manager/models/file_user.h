#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "utils/json.h"

namespace corvanta {

class JsonTextWriter;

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

std::size_t hashValue(const FileUser& user);

void to_json(json& j, const FileUser& user);
void to_json(ordered_json& j, const FileUser& user);
// Throw on a missing "id" or "displayName" or a value of the wrong kind.
void from_json(const json& j, FileUser& user);
void from_json(const ordered_json& j, FileUser& user);
// The same form written as text.
void writeJsonText(JsonTextWriter& w, const FileUser& user);

}  // namespace corvanta

template <>
struct std::hash<corvanta::FileUser> {
    std::size_t operator()(const corvanta::FileUser& u) const { return corvanta::hashValue(u); }
};
