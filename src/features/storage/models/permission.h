#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "utils/record_declarations.h"

namespace corvanta {

// Each record below is written to JSON (every field by its name, absent values as null; nothing
// reads it back) and has a text form for logs: "Type(field: value, ...)".

struct PermissionGrantedToUser {
    QString userid, email, displayName;
    bool operator==(const PermissionGrantedToUser&) const = default;
    QString toString() const;
};
CORVANTA_WRITTEN_RECORD_FUNCTIONS(PermissionGrantedToUser)
struct PermissionGrantedToGroup {
    QString userid, email, displayName;
    bool operator==(const PermissionGrantedToGroup&) const = default;
    QString toString() const;
};
CORVANTA_WRITTEN_RECORD_FUNCTIONS(PermissionGrantedToGroup)
struct PermissionGrantedToV2User {
    QString id, email, displayName;
    bool operator==(const PermissionGrantedToV2User&) const = default;
    QString toString() const;
};
CORVANTA_WRITTEN_RECORD_FUNCTIONS(PermissionGrantedToV2User)
struct PermissionGrantedToIdentitiesV2 {
    QString id, email, displayName;
    bool operator==(const PermissionGrantedToIdentitiesV2&) const = default;
    QString toString() const;
};
CORVANTA_WRITTEN_RECORD_FUNCTIONS(PermissionGrantedToIdentitiesV2)
struct PermissionGrantedToV2Group {
    QString id, loginName, displayName;
    bool operator==(const PermissionGrantedToV2Group&) const = default;
    QString toString() const;
};
CORVANTA_WRITTEN_RECORD_FUNCTIONS(PermissionGrantedToV2Group)
struct PermissionInherited {
    QString driveId, id, path;
    bool operator==(const PermissionInherited&) const = default;
    QString toString() const;
};
CORVANTA_WRITTEN_RECORD_FUNCTIONS(PermissionInherited)
struct PermissionLink {
    QString webUrl, type;
    bool operator==(const PermissionLink&) const = default;
    QString toString() const;
};
CORVANTA_WRITTEN_RECORD_FUNCTIONS(PermissionLink)

enum class PermissionTypeSharePoint { grantedTo, link };

// A sharing grant of an item: to a user or group, by link, or inherited.
struct Permission {
    QString id;
    // In the order the service names them; the order matters for equality.
    QStringList roles;
    std::optional<QString> permissionType;
    std::optional<PermissionGrantedToUser> grantedToUser;
    std::optional<PermissionGrantedToGroup> grantedToGroup;
    std::optional<PermissionTypeSharePoint> permissionTypeSharePoint;
    std::optional<PermissionGrantedToV2User> grantedToV2User;
    std::optional<PermissionGrantedToV2Group> grantedToV2Group;
    std::optional<std::vector<PermissionGrantedToIdentitiesV2>> grantedToIdentitiesV2;
    std::optional<PermissionLink> link;
    std::optional<bool> inherited;
    std::optional<PermissionInherited> permissionInherited;
    bool operator==(const Permission&) const = default;
    QString toString() const;
};
CORVANTA_WRITTEN_RECORD_FUNCTIONS(Permission)

}  // namespace corvanta
