/*
 * One field table supplies both the text and the JSON form of a person, while ordering looks at
 * the e-mail alone.
 */
#include "models/file_user.h"

#include "utils/record_fields.h"

namespace corvanta {
namespace {

using namespace fields;

constexpr auto kFileUserFields =
    table("FileUser", field("email", &FileUser::email, optional), field("id", &FileUser::id),
          field("displayName", &FileUser::displayName),
          field("photoLink", &FileUser::photoLink, optional),
          field("driveId", &FileUser::driveId, optional));

}  // namespace

// Zero does not mean equal: two people without e-mail compare as 0 even when their ids differ.
int FileUser::compareTo(const FileUser& other) const {
    return QString::compare(email.value_or(QString()), other.email.value_or(QString()),
                            Qt::CaseSensitive);
}

QString FileUser::toString() const {
    return describe(kFileUserFields, *this);
}

CORVANTA_RECORD_JSON(FileUser, kFileUserFields)

}  // namespace corvanta
