/*
 * Turns Microsoft Graph answers into the application's records through constexpr field tables,
 * most of them first filling a private struct that mirrors the JSON. Drive items go from GraphItem
 * through common into directory or file records, with Repeats sharing the values that recur. A
 * listing page can come from a parsed tree or straight from text; both paths feed PageBuilder,
 * which drops ids already in the caller's `known` set and changes that set as it goes. The
 * permission readers combine tables with checks by hand, because there the mere presence of a key
 * carries meaning.
 */
#include "features/storage/repositories/sharepoint_mapping.h"

#include "features/storage/models/date_time_codec.h"
#include "utils/record_fields.h"

namespace corvanta::graph {
namespace {

using namespace fields;

// A value the readers take as it is: a string as such, anything else as its JSON.
struct TextOf {
    template <class J>
    static void read(const J& v, QString& out) {
        // A number 7 becomes the text "7" and an object its compact JSON, so a field read this way
        // does not fail over its type.
        out = v.is_string() ? QString::fromStdString(v.template get_ref<const std::string&>())
                            : QString::fromStdString(v.dump());
    }
};

// The service's dates, read as local times of the same instant.
struct LocalDate {
    template <class J>
    static void read(const J& v, DateTime& out) {
        Codec<DateTime>::read(v, out);
        // The count of microseconds since the epoch is carried over unchanged, so the instant
        // stays the same and only its representation differs.
        out = DateTime::fromMicroseconds(out.microsecondsSinceEpoch(), false);
    }
};

// Reads `v` by the table when it is an object; anything else reads as empty.
template <class R, class T>
R lenient(const T& table, const json& v) {
    // Value-initialised, so a null, a list or a plain value yields a record of defaults instead of
    // an error.
    R out{};
    if (v.is_object()) fields::read(table, v, out);
    return out;
}

struct GraphUser {
    // Kept optional so that fileUser can tell an absent email from an empty one.
    std::optional<QString> email, userPrincipalName, id, displayName;
};
constexpr auto kSharepointMappingUserFields = table(
    "GraphUser", field("email", &GraphUser::email, optional),
    field("userPrincipalName", &GraphUser::userPrincipalName, optional),
    field("id", &GraphUser::id, optional), field("displayName", &GraphUser::displayName, optional));

// `{"user": {...}}` of createdBy and lastModifiedBy; none unless both are objects.
struct IdentitySet {
    template <class J>
    static void read(const J& v, std::optional<FileUser>& out) {
        // Cleared first, so that each early exit leaves none and not what `out` held before.
        out.reset();
        if (!v.is_object()) return;
        const auto user = v.find("user");
        if (user != v.end() && user->is_object()) out = fileUser(*user);
    }
};

constexpr auto kSharepointMappingParentFields =
    table("ParentReference", field("id", &ParentReference::id, optional),
          field("path", &ParentReference::path, optional));

// A drive item as listings and item answers bring it.
struct GraphItem {
    QString id, name;
    qint64 size = 0;
    DateTime created, modified;
    std::optional<FileUser> createdBy, lastModifiedBy;
    std::optional<QString> webUrl;
    ParentReference parent;
    // The item has the `folder` facet.
    bool folder = false;
};
// Fields not marked optional must be present, or the whole item fails. The parent reference is
// required, but the id and path inside it are not, so an empty object is enough there.
constexpr auto kSharepointMappingItemFields = table(
    "GraphItem", field("name", &GraphItem::name), field("id", &GraphItem::id),
    field("size", &GraphItem::size), field<LocalDate>("lastModifiedDateTime", &GraphItem::modified),
    field<LocalDate>("createdDateTime", &GraphItem::created),
    field<IdentitySet>("createdBy", &GraphItem::createdBy, optional),
    field<IdentitySet>("lastModifiedBy", &GraphItem::lastModifiedBy, optional),
    field("webUrl", &GraphItem::webUrl, optional),
    field<ByTable<kSharepointMappingParentFields>>("parentReference", &GraphItem::parent));

struct ItemCodec {
    template <class J>
    static void read(const J& v, GraphItem& out) {
        fields::read(kSharepointMappingItemFields, v, out);
        // Only the key's presence counts: both `"folder": {}` and `"folder": null` make the item a
        // folder.
        out.folder = v.contains("folder");
    }
};

GraphItem item(const json& v) {
    GraphItem out;
    ItemCodec::read(v, out);
    return out;
}

// The values that repeat from entry to entry of a listing (the users who made and changed them,
// the folder they are in), kept once and shared by the entries' records: a listing of 100,000
// files would otherwise hold 100,000 copies of each.
class Repeats {
public:
    // Users are compared by value, and a match returns the box already held while the new copy is
    // dropped. The list holds only filled boxes, which is why `*seen` needs no check.
    BoxedOptional<FileUser> user(std::optional<FileUser>&& user) {
        if (!user) return std::nullopt;
        for (const BoxedOptional<FileUser>& seen : users_)
            if (*seen == *user) return seen;
        BoxedOptional<FileUser> boxed(std::move(*user));
        // The cap bounds the search to 16 comparisons an entry. A 17th distinct user is still
        // returned in a box of its own, but is not remembered for later entries.
        if (users_.size() < kUsers) users_.push_back(boxed);
        return boxed;
    }
    QString parentId(std::optional<QString>&& id) {
        if (!id) return {};
        // Only the latest id is remembered, which suits a listing of one folder. For parents A, A,
        // B the second A shares the first one's text and B replaces it; records made earlier keep
        // theirs, as QString data is shared by reference count. An absent id leaves the remembered
        // one alone.
        if (*id != parentId_) parentId_ = std::move(*id);
        return parentId_;
    }

private:
    // Beyond this many users a page's further users are kept apiece.
    static constexpr std::size_t kUsers = 16;
    std::vector<BoxedOptional<FileUser>> users_;
    QString parentId_;
};

// The members that folders and files read alike.
template <class Item>
void common(GraphItem& in, Item& out, Repeats& repeats) {
    // Moves the strings out of `in`, so callers must not use its name, id, users or parent id
    // afterwards. The web link and the parent's path are left in place for directoryOf and fileOf,
    // which still need them.
    out.name = std::move(in.name);
    out.id = std::move(in.id);
    out.size = in.size;
    out.lastModified = in.modified;
    out.creatad = in.created;
    out.createdBy = repeats.user(std::move(in.createdBy));
    out.lastModifiedBy = repeats.user(std::move(in.lastModifiedBy));
    out.parentId = repeats.parentId(std::move(in.parent.id));
}

FileManagerDirectory directoryOf(GraphItem&& in, Repeats& repeats) {
    FileManagerDirectory out;
    common(in, out, repeats);
    out.webUrl = std::move(in.webUrl);
    // Uses `out.name` because `in.name` has been moved away by now. A parent path "/drive/root:"
    // and the name "Docs" give "/drive/root:/Docs"; without a parent path the record's path keeps
    // its default.
    if (in.parent.path) out.path = *in.parent.path + "/" + out.name;
    return out;
}

FileManagerFile fileOf(GraphItem&& in, Repeats& repeats) {
    FileManagerFile out;
    common(in, out, repeats);
    out.webViewLink = std::move(in.webUrl);
    return out;
}

struct GraphListing {
    std::vector<GraphItem> value;
    std::optional<QString> nextLink;
};
constexpr auto kSharepointMappingListingFields = table(
    "GraphListing", field<ListOf<std::vector<GraphItem>, ItemCodec>>("value", &GraphListing::value),
    field("@odata.nextLink", &GraphListing::nextLink, optional));

// False when the id is known already.
bool addNew(QSet<QString>& known, const QString& id) {
    // QSet's insert does not tell whether the value was new, so the size before and after decides,
    // with one lookup instead of two.
    const auto before = known.size();
    known.insert(id);
    return known.size() != before;
}

// The records of a listing page, made entry by entry as the entries are read.
class PageBuilder {
public:
    // The set is borrowed and must outlive the builder. With a null pointer nothing is filtered,
    // and repeated ids stay in the page.
    explicit PageBuilder(QSet<QString>* known) : known_(known) {}

    void add(GraphItem&& entry) {
        // Must come before the entry is moved into a record, which empties its id. Of entries with
        // the same id the first is kept, within a page as well as across pages that share the set.
        if (known_ && !addNew(*known_, entry.id)) return;
        if (entry.folder)
            page_.directories.push_back(directoryOf(std::move(entry), repeats_));
        else
            page_.files.push_back(fileOf(std::move(entry), repeats_));
    }
    // The entries read so far are dropped, and their ids with them (an answer that repeats its
    // list is read by its last).
    void restart() {
        // The page holds only entries whose ids this builder added, so ids from earlier pages
        // survive. With A known and a list of A and B, only B is removed again and can be added by
        // the repeated list.
        if (known_) {
            for (const FileManagerDirectory& d : page_.directories) known_->remove(d.id);
            for (const FileManagerFile& f : page_.files) known_->remove(f.id);
        }
        page_.directories.clear();
        page_.files.clear();
    }
    // Callable only on an rvalue, as it empties the builder. The link is passed in at the end
    // because it may stand before or after the list in the answer.
    ListingPage take(std::optional<QString> nextLink) && {
        page_.nextLink = std::move(nextLink);
        return std::move(page_);
    }

private:
    QSet<QString>* known_;
    Repeats repeats_;
    ListingPage page_;
};

// An answer's list `value` (required), each entry read by `Read`.
template <class T, T (*Read)(const json&)>
struct ReadBy {
    static void read(const json& v, T& out) { out = Read(v); }
};
template <class T>
struct GraphValues {
    std::vector<T> value;
};
template <class T, T (*Read)(const json&)>
std::vector<T> values(const json& answer) {
    // Each pair of record type and reader gets its own table. An entry whose reader throws fails
    // the whole list.
    static constexpr auto kTable =
        table("GraphValues",
              field<ListOf<std::vector<T>, ReadBy<T, Read>>>("value", &GraphValues<T>::value));
    return fields::read<GraphValues<T>>(kTable, answer).value;
}

// Lets entries() use the same required-list check as the typed readers; the copies it returns do
// not depend on the answer's lifetime.
json same(const json& v) {
    return v;
}

struct GraphParentAnswer {
    ParentReference parent;
};
constexpr auto kSharepointMappingParentAnswerFields = table(
    "GraphParentAnswer",
    field<ByTable<kSharepointMappingParentFields>>("parentReference", &GraphParentAnswer::parent));

struct GraphError {
    std::optional<QString> message;
};
constexpr auto kSharepointMappingErrorFields =
    table("GraphError", field("message", &GraphError::message, optional));

constexpr auto kSharepointMappingGrantedFields = table(
    "PermissionGrantedToUser", field<TextOf>("id", &PermissionGrantedToUser::userid, optional),
    field<TextOf>("email", &PermissionGrantedToUser::email, optional),
    field<TextOf>("displayName", &PermissionGrantedToUser::displayName, optional));
constexpr auto kSharepointMappingV2UserFields = table(
    "PermissionGrantedToV2User", field<TextOf>("id", &PermissionGrantedToV2User::id, optional),
    field<TextOf>("email", &PermissionGrantedToV2User::email, optional),
    field<TextOf>("displayName", &PermissionGrantedToV2User::displayName, optional));
constexpr auto kSharepointMappingV2GroupFields = table(
    "PermissionGrantedToV2Group", field<TextOf>("id", &PermissionGrantedToV2Group::id, optional),
    field<TextOf>("loginName", &PermissionGrantedToV2Group::loginName, optional),
    field<TextOf>("displayName", &PermissionGrantedToV2Group::displayName, optional));
constexpr auto kSharepointMappingIdentityFields =
    table("PermissionGrantedToIdentitiesV2",
          field<TextOf>("id", &PermissionGrantedToIdentitiesV2::id, optional),
          field<TextOf>("email", &PermissionGrantedToIdentitiesV2::email, optional),
          field<TextOf>("displayName", &PermissionGrantedToIdentitiesV2::displayName, optional));
constexpr auto kSharepointMappingInheritedFields =
    table("PermissionInherited", field<TextOf>("driveId", &PermissionInherited::driveId, optional),
          field<TextOf>("id", &PermissionInherited::id, optional),
          field<TextOf>("path", &PermissionInherited::path, optional));
constexpr auto kSharepointMappingLinkFields =
    table("PermissionLink", field<TextOf>("webUrl", &PermissionLink::webUrl, optional),
          field<TextOf>("type", &PermissionLink::type, optional));
// Only the plain fields are read here; permission() adds those that depend on whether a key is
// present.
constexpr auto kSharepointMappingPermissionFields =
    table("Permission", field<TextOf>("id", &Permission::id, optional),
          field<ListOf<QStringList, TextOf>>("roles", &Permission::roles, optional));

// `{"user": {...}}` with the user an object; anything else fails.
const json& member(const json& v, const char* key) {
    const auto it = v.find(key);
    if (it == v.end() || !it->is_object()) throw std::runtime_error("User data is null");
    return *it;
}

struct GraphVersion {
    QString id;
    DateTime modified;
    qint64 size = 0;
    QString updatedBy;
};
// `{"user": {"displayName": ...}}`, the user required.
struct VersionUser {
    template <class J>
    static void read(const J& v, QString& out) {
        if (!v.is_object()) expected("an object", v);
        const auto user = v.find("user");
        if (user == v.end() || user->is_null()) throw JsonFieldError("user", "missing");
        if (!user->is_object()) throw JsonFieldError("user", "expected an object");
        const auto name = user->find("displayName");
        // Emptied before the name is looked at, so a user without a displayName, or with a null
        // one, gives an empty name and no error.
        out.clear();
        if (name != user->end() && !name->is_null()) TextOf::read(*name, out);
    }
};
constexpr auto kSharepointMappingVersionFields =
    table("GraphVersion", field<TextOf>("id", &GraphVersion::id, optional),
          field<VersionUser>("lastModifiedBy", &GraphVersion::updatedBy),
          field<LocalDate>("lastModifiedDateTime", &GraphVersion::modified),
          field("size", &GraphVersion::size));

// The one id serves as both version and revision id. The file's id is not set here, since a reader
// passed to values() receives only the JSON; the callers add it.
FileHistory versionOf(const json& version) {
    const GraphVersion in = fields::read<GraphVersion>(kSharepointMappingVersionFields, version);
    FileHistory out;
    out.version = in.id;
    out.updatedBy = in.updatedBy;
    out.modifiedAt = in.modified;
    out.size = in.size;
    out.revisionId = out.version;
    return out;
}

}  // namespace

FileUser fileUser(const json& user) {
    GraphUser in = fields::read<GraphUser>(kSharepointMappingUserFields, user);
    FileUser out;
    // Falls back to the principal name only when there is no email value; an email that is present
    // but empty is kept.
    out.email = in.email ? std::move(in.email) : std::move(in.userPrincipalName);
    out.id = in.id.value_or(QString());
    out.displayName = in.displayName.value_or(QString());
    return out;
}

FileManagerDirectory directory(const json& v) {
    Repeats repeats;
    return directoryOf(item(v), repeats);
}

FileManagerFile file(const json& v) {
    Repeats repeats;
    return fileOf(item(v), repeats);
}

ListingPage listingPage(const json& answer, QSet<QString>* known) {
    GraphListing listing = fields::read<GraphListing>(kSharepointMappingListingFields, answer);
    PageBuilder page(known);
    // All entries have been read by now, so a malformed one raises before `known` is changed.
    for (GraphItem& entry : listing.value) page.add(std::move(entry));
    return std::move(page).take(std::move(listing.nextLink));
}

std::optional<ListingPage> listingPage(const QByteArray& text, QSet<QString>* known) {
    PageBuilder page(known);
    // The entries of the top-level list `value` are read into records one at a time and not
    // kept in the parsed answer: a page's tree of some ten thousand nodes would be built, read
    // and freed whole.
    bool inValue = false;
    // Tells a list from an object under `value`, whose members also arrive at depth 2. Those are
    // left in the tree, so that the table read at the end can reject the wrong type.
    bool valueIsList = false;
    std::size_t index = 0;
    // The depth is 1 for the keys of the top-level object and for the start of their lists, and 2
    // for the entries of such a list. Returning true keeps what was parsed, false discards it.
    const auto onEvent = [&](int depth, json::parse_event_t event, json& parsed) {
        using Event = json::parse_event_t;
        if (depth == 1) {
            if (event == Event::key) {
                // Each top-level key sets this anew, so entries of other top-level lists are not
                // taken for items.
                inValue = parsed.get_ref<const std::string&>() == "value";
                valueIsList = false;
            } else if (event == Event::array_start && inValue) {
                valueIsList = true;
                index = 0;
                page.restart();
            }
            return true;
        }
        // Only the end of an entry counts, when it is complete; refusing it at object_start would
        // skip its content. Plain values and lists are included so that they reach the codec as
        // well. Parts nested inside an entry lie at depth 3 or more.
        const bool entryEnds =
            event == Event::object_end || event == Event::array_end || event == Event::value;
        if (depth != 2 || !inValue || !valueIsList || !entryEnds) return true;
        GraphItem entry;
        try {
            ItemCodec::read(parsed, entry);
        } catch (JsonFieldError& e) {
            // The path is built from the inside out, the index first and then the list's name. An
            // error in the third entry gets index 2. Rethrowing with a bare `throw` passes on the
            // same, extended error.
            e.within(index);
            e.within("value");
            throw;
        }
        // Counts entries that `known` filters out too, so the index matches the position in the
        // answer.
        ++index;
        page.add(std::move(entry));
        // Removes the entry just read from the parsed list, which therefore stays empty however
        // long the page is.
        return false;
    };
    // With exceptions off, malformed text gives a discarded value, which is no object and so ends
    // as none. Errors thrown by the callback still reach the caller.
    const json answer = json::parse(text.cbegin(), text.cend(), onEvent, false);
    if (!answer.is_object()) return std::nullopt;
    // What is left of the answer: its list emptied of the entries read, and its next link.
    GraphListing rest = fields::read<GraphListing>(kSharepointMappingListingFields, answer);
    return std::move(page).take(std::move(rest.nextLink));
}

std::optional<QString> errorMessage(const json& body) {
    if (!body.is_object()) return std::nullopt;
    const auto error = body.find("error");
    if (error == body.end() || !error->is_object()) return std::nullopt;
    return fields::read<GraphError>(kSharepointMappingErrorFields, *error).message;
}

std::optional<QString> errorMessage(const QByteArray& body) {
    const auto parsed = parseJson(body.toStdString());
    // Text that does not parse counts as having no message, so a caller can pass any error body,
    // an HTML page for instance.
    return parsed ? errorMessage(*parsed) : std::nullopt;
}

ParentReference parentReference(const json& item) {
    return fields::read<GraphParentAnswer>(kSharepointMappingParentAnswerFields, item).parent;
}

PermissionGrantedToUser grantedToUser(const json& grantedTo) {
    // A value that is no object becomes null and a missing user an empty object; lenient turns
    // both into an empty record. The V2 readers below throw in these cases.
    const json user = grantedTo.is_object() ? grantedTo.value("user", json::object()) : json();
    return lenient<PermissionGrantedToUser>(kSharepointMappingGrantedFields, user);
}

PermissionGrantedToV2User grantedToV2User(const json& grantedToV2) {
    return lenient<PermissionGrantedToV2User>(kSharepointMappingV2UserFields,
                                              member(grantedToV2, "user"));
}

PermissionGrantedToV2Group grantedToV2Group(const json& grantedToV2) {
    return lenient<PermissionGrantedToV2Group>(kSharepointMappingV2GroupFields,
                                               member(grantedToV2, "siteGroup"));
}

std::optional<PermissionGrantedToIdentitiesV2> grantedToIdentity(const json& entry) {
    // No user, or a null one, gives none, while a user of another type, such as a string, gives an
    // empty record.
    if (!entry.is_object() || !entry.contains("user") || entry.at("user").is_null())
        return std::nullopt;
    return lenient<PermissionGrantedToIdentitiesV2>(kSharepointMappingIdentityFields,
                                                    entry.at("user"));
}

PermissionInherited permissionInherited(const json& inheritedFrom) {
    return lenient<PermissionInherited>(kSharepointMappingInheritedFields, inheritedFrom);
}

PermissionLink permissionLink(const json& link) {
    return lenient<PermissionLink>(kSharepointMappingLinkFields, link);
}

PermissionTypeSharePoint permissionType(const json& entry) {
    // Goes by the key alone, so a null `grantedTo` counts, and an entry with both keys is classed
    // as grantedTo and not as link.
    return entry.contains("grantedTo") ? PermissionTypeSharePoint::grantedTo
                                       : PermissionTypeSharePoint::link;
}

Permission permission(const json& entry) {
    Permission out = fields::read<Permission>(kSharepointMappingPermissionFields, entry);
    // A null `grantedTo` still sets the field, to an empty record.
    if (entry.contains("grantedTo")) out.grantedToUser = grantedToUser(entry.at("grantedTo"));
    out.permissionTypeSharePoint = permissionType(entry);
    // A `grantedToV2` that is no object is passed over, but inside an object a `user` or
    // `siteGroup` that is present must itself be an object, or the whole permission fails.
    if (entry.contains("grantedToV2") && entry.at("grantedToV2").is_object()) {
        const json& v2 = entry.at("grantedToV2");
        if (v2.contains("user")) out.grantedToV2User = grantedToV2User(v2);
        if (v2.contains("siteGroup")) out.grantedToV2Group = grantedToV2Group(v2);
    }
    if (entry.contains("grantedToIdentitiesV2") && !entry.at("grantedToIdentitiesV2").is_null()) {
        const json& identities = entry.at("grantedToIdentitiesV2");
        if (!identities.is_array())
            throw JsonFieldError("grantedToIdentitiesV2", "expected a list");
        // An absent, null or empty list leaves the field at its default. A list whose entries all
        // lack a user does assign, with an empty list.
        if (!identities.empty()) {
            std::vector<PermissionGrantedToIdentitiesV2> list;
            for (const json& identity : identities)
                if (auto read = grantedToIdentity(identity)) list.push_back(std::move(*read));
            out.grantedToIdentitiesV2 = std::move(list);
        }
    }
    if (entry.contains("link")) out.link = permissionLink(entry.at("link"));
    // True even for a null or empty `inheritedFrom`; the details below are filled only from an
    // object with content.
    out.inherited = entry.contains("inheritedFrom");
    if (entry.contains("inheritedFrom") && entry.at("inheritedFrom").is_object() &&
        !entry.at("inheritedFrom").empty())
        out.permissionInherited = permissionInherited(entry.at("inheritedFrom"));
    return out;
}

FileHistory fileHistory(const json& version, const QString& fileId) {
    FileHistory out = versionOf(version);
    out.fileId = fileId;
    return out;
}

std::vector<json> entries(const json& answer) {
    return values<json, same>(answer);
}

std::vector<FileUser> fileUsers(const json& answer) {
    return values<FileUser, fileUser>(answer);
}

std::vector<Permission> permissions(const json& answer) {
    return values<Permission, permission>(answer);
}

std::vector<FileHistory> fileHistories(const json& answer, const QString& fileId) {
    std::vector<FileHistory> out = values<FileHistory, versionOf>(answer);
    // Every version in the answer belongs to the one file asked about, so its id is stamped on
    // after the read.
    for (FileHistory& version : out) version.fileId = fileId;
    return out;
}

}  // namespace corvanta::graph
