/*
 * Maps the sharing-grant records to their JSON keys. A constant table per record pairs key names
 * with members, and both the text form and the generated JSON writers work from that same table,
 * so the two name the same fields. The tables come first because the toString methods and the
 * writer macros below refer to them. A member added to a struct but not to its table still takes
 * part in the defaulted equality, yet is missing from the JSON and the text.
 */
#include "features/storage/models/permission.h"

#include "utils/record_fields.h"

namespace corvanta {
namespace {

using namespace fields;

// The string that opens a table is the record's type name; describe receives nothing but the table
// and the record, so the name in the text form comes from here.
constexpr auto kGrantedToUserFields =
    table("PermissionGrantedToUser", field("userid", &PermissionGrantedToUser::userid),
          field("email", &PermissionGrantedToUser::email),
          field("displayName", &PermissionGrantedToUser::displayName));
constexpr auto kGrantedToGroupFields =
    table("PermissionGrantedToGroup", field("userid", &PermissionGrantedToGroup::userid),
          field("email", &PermissionGrantedToGroup::email),
          field("displayName", &PermissionGrantedToGroup::displayName));
// The V2 records use the key "id" where the two records above use "userid", so the tables are not
// interchangeable even though the structs look alike.
constexpr auto kGrantedToV2UserFields =
    table("PermissionGrantedToV2User", field("id", &PermissionGrantedToV2User::id),
          field("email", &PermissionGrantedToV2User::email),
          field("displayName", &PermissionGrantedToV2User::displayName));
constexpr auto kGrantedToIdentitiesV2Fields =
    table("PermissionGrantedToIdentitiesV2", field("id", &PermissionGrantedToIdentitiesV2::id),
          field("email", &PermissionGrantedToIdentitiesV2::email),
          field("displayName", &PermissionGrantedToIdentitiesV2::displayName));
// A group of this kind carries a login name in place of an email.
constexpr auto kGrantedToV2GroupFields =
    table("PermissionGrantedToV2Group", field("id", &PermissionGrantedToV2Group::id),
          field("loginName", &PermissionGrantedToV2Group::loginName),
          field("displayName", &PermissionGrantedToV2Group::displayName));
constexpr auto kInheritedFields =
    table("PermissionInherited", field("driveId", &PermissionInherited::driveId),
          field("id", &PermissionInherited::id), field("path", &PermissionInherited::path));
constexpr auto kLinkFields = table("PermissionLink", field("webUrl", &PermissionLink::webUrl),
                                   field("type", &PermissionLink::type));

// Gives the enumerators the names they are written with. The 2 is the number of entries, so a new
// enumerator needs both a row here and a higher count.
constexpr EnumTable<PermissionTypeSharePoint, 2> kPermissionTypesSharePoint{
    "PermissionTypeSharePoint",
    {{{PermissionTypeSharePoint::grantedTo, "grantedTo"},
      {PermissionTypeSharePoint::link, "link"}}}};

// The SharePoint type needs an explicit converter, which writes the enumerator by its name from
// the table above; that table therefore has to be defined before this one. The members marked
// optional are those held in a std::optional, while id and roles are plain values.
constexpr auto kPermissionFields =
    table("Permission", field("id", &Permission::id), field("roles", &Permission::roles),
          field("permissionType", &Permission::permissionType, optional),
          field("grantedToUser", &Permission::grantedToUser, optional),
          field("grantedToGroup", &Permission::grantedToGroup, optional),
          field<OptionalOf<PermissionTypeSharePoint, ByName<kPermissionTypesSharePoint>>>(
              "permissionTypeSharePoint", &Permission::permissionTypeSharePoint, optional),
          field("grantedToV2User", &Permission::grantedToV2User, optional),
          field("grantedToV2Group", &Permission::grantedToV2Group, optional),
          field("grantedToIdentitiesV2", &Permission::grantedToIdentitiesV2, optional),
          field("link", &Permission::link, optional),
          field("inherited", &Permission::inherited, optional),
          field("permissionInherited", &Permission::permissionInherited, optional));

}  // namespace

QString PermissionGrantedToUser::toString() const {
    return describe(kGrantedToUserFields, *this);
}
QString PermissionGrantedToGroup::toString() const {
    return describe(kGrantedToGroupFields, *this);
}
QString PermissionGrantedToV2User::toString() const {
    return describe(kGrantedToV2UserFields, *this);
}
QString PermissionGrantedToIdentitiesV2::toString() const {
    return describe(kGrantedToIdentitiesV2Fields, *this);
}
QString PermissionGrantedToV2Group::toString() const {
    return describe(kGrantedToV2GroupFields, *this);
}
QString PermissionInherited::toString() const {
    return describe(kInheritedFields, *this);
}
QString PermissionLink::toString() const {
    return describe(kLinkFields, *this);
}
QString Permission::toString() const {
    return describe(kPermissionFields, *this);
}

CORVANTA_RECORD_WRITERS(PermissionGrantedToUser, kGrantedToUserFields)
CORVANTA_RECORD_WRITERS(PermissionGrantedToGroup, kGrantedToGroupFields)
CORVANTA_RECORD_WRITERS(PermissionGrantedToV2User, kGrantedToV2UserFields)
CORVANTA_RECORD_WRITERS(PermissionGrantedToIdentitiesV2, kGrantedToIdentitiesV2Fields)
CORVANTA_RECORD_WRITERS(PermissionGrantedToV2Group, kGrantedToV2GroupFields)
CORVANTA_RECORD_WRITERS(PermissionInherited, kInheritedFields)
CORVANTA_RECORD_WRITERS(PermissionLink, kLinkFields)
CORVANTA_RECORD_WRITERS(Permission, kPermissionFields)

}  // namespace corvanta
