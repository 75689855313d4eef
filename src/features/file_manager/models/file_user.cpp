/*
 * Turns user records into JSON and back through one writer and one reader template, which the
 * closing macro applies to both tree kinds, and adds an order, a hash and a printable form.
 */
#include "features/file_manager/models/file_user.h"

#include <QHash>

#include "features/file_manager/models/item_json.h"
#include "features/file_manager/models/record_text.h"

namespace corvanta {
namespace {

// An absent optional is written as null, which readUser turns back into absent.
template <class Sink>
void writeUser(Sink& o, const FileUser& u) {
    o.field("email", u.email);
    o.field("id", u.id);
    o.field("displayName", u.displayName);
    o.field("photoLink", u.photoLink);
    o.field("driveId", u.driveId);
}

template <class J>
void readUser(const J& j, FileUser& u) {
    using namespace itemjson;
    // Members are assigned as they are read, so a throw on "displayName" leaves u with its new
    // email and id.
    if (!j.is_object()) fail("user", "an object");
    u.email = optText(j, "email");
    u.id = reqText(j, "id");
    u.displayName = reqText(j, "displayName");
    u.photoLink = optText(j, "photoLink");
    u.driveId = optText(j, "driveId");
}

}  // namespace

// A result of 0 does not imply ==: users with the same e-mail but different ids also give 0.
int FileUser::compareTo(const FileUser& other) const {
    return QString::compare(email.value_or(QString()), other.email.value_or(QString()),
                            Qt::CaseSensitive);
}

QString FileUser::toString() const {
    RecordText t("FileUser");
    t.add("email", email).add("id", id).add("displayName", displayName);
    t.add("photoLink", photoLink).add("driveId", driveId);
    return t.done();
}

std::size_t hashValue(const FileUser& u) {
    std::size_t seed = 0;
    // The has_value flags tell an absent text from "", as == does.
    seed = qHashMulti(seed, u.email.value_or(QString()), u.email.has_value(), u.id, u.displayName,
                      u.photoLink.value_or(QString()), u.photoLink.has_value(),
                      u.driveId.value_or(QString()), u.driveId.has_value());
    return seed;
}

CORVANTA_RECORD_JSON(FileUser, writeUser, readUser)

}  // namespace corvanta
