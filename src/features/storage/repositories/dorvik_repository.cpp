// The individual-storage service: mappings, addresses, listing, paging, lookups and item changes.
#include "features/storage/repositories/dorvik_repository.h"

#include <QFileInfo>
#include <QSet>

#include "features/auth/config/auth_configs.h"
#include "features/file_manager/utils/item_names.h"
#include "features/storage/repositories/link_expiry.h"
#include "features/storage/repositories/repository_errors.h"
#include "utils/auth/client/http_status_error.h"
#include "utils/logger.h"
#include "utils/record_fields.h"

namespace corvanta {
namespace dorvik {
namespace {

using namespace fields;

// Any JSON value as text: strings as they are, numbers and the rest as their JSON.
struct AnyText {
    // Takes a string's content directly because dump() would keep the JSON quotes: the string "ab"
    // gives ab, and the number 12 gives 12.
    template <class J>
    static void read(const J& v, QString& out) {
        out = v.is_string() ? QString::fromStdString(v.template get_ref<const std::string&>())
                            : QString::fromStdString(v.dump());
    }
    // Goes through the plain overload, so a value that reaches this point ends up as present text.
    template <class J>
    static void read(const J& v, std::optional<QString>& out) {
        QString text;
        read(v, text);
        out = std::move(text);
    }
};

// Reads dates that arrive as text. Both checks rely on expected() leaving by an exception: a value
// that is no string must not reach get_ref, and a text that readDate refuses must not be
// dereferenced.
struct ServiceDate {
    template <class J>
    static void read(const J& v, DateTime& out) {
        if (!v.is_string()) expected("a date text", v);
        const auto date =
            readDate(QString::fromStdString(v.template get_ref<const std::string&>()));
        if (!date) expected("a date text", v);
        out = *date;
    }
    // An unreadable date fails here as it does for a plain member; it is not turned into an absent
    // one.
    template <class J>
    static void read(const J& v, std::optional<DateTime>& out) {
        DateTime date;
        read(v, date);
        out = date;
    }
};

// Lets a user nested in a file or folder record be read by userOf, which reports a malformed user
// as a "user record" rather than under the name of the record around it.
struct UserRecord {
    template <class J>
    static void read(const J& v, std::optional<FileUser>& out) {
        if (!v.is_object()) expected("a user record", v);
        out = userOf(v);
    }
};

// The members are optional throughout, so a user record that lacks some of them is still accepted.
struct DorvikUser {
    std::optional<QString> email, id, givenname, surname;
};
constexpr auto kDorvikUserFields =
    table("DorvikUser", field<AnyText>("email", &DorvikUser::email, optional),
          field<AnyText>("id", &DorvikUser::id, optional),
          field<AnyText>("givenname", &DorvikUser::givenname, optional),
          field<AnyText>("surname", &DorvikUser::surname, optional));

// A flat picture of the service's folder record. It is filled by the table below and then copied
// member by member into the shared model, which keeps the service's key names out of the model.
struct DorvikFolder {
    QString name, guid;
    std::optional<QString> parent, recycledBy;
    DateTime modified, created;
    qint64 size = 0;
    std::optional<FileUser> modifiedBy, createdBy;
    std::optional<qint64> level;
    std::optional<DateTime> recyclingDate;
};
constexpr auto kDorvikFolderFields = table(
    "DorvikFolder", field<AnyText>("directoryName", &DorvikFolder::name),
    field<AnyText>("guid", &DorvikFolder::guid),
    field<ServiceDate>("lastModifiedDate", &DorvikFolder::modified),
    field<ServiceDate>("creationDate", &DorvikFolder::created), field("size", &DorvikFolder::size),
    field<AnyText>("parentGUID", &DorvikFolder::parent, optional),
    field<UserRecord>("modifiedByUser", &DorvikFolder::modifiedBy),
    field<UserRecord>("createdByUser", &DorvikFolder::createdBy),
    field("userPermissionLevel", &DorvikFolder::level, optional),
    field<AnyText>("recycledBy", &DorvikFolder::recycledBy, optional),
    field<ServiceDate>("recyclingDate", &DorvikFolder::recyclingDate, optional));

// Differs from the folder record in its keys and in carrying a path, so the two are read through
// separate tables.
struct DorvikFile {
    QString name, guid;
    std::optional<QString> parent, path, recycledBy;
    DateTime modified, created;
    qint64 size = 0;
    std::optional<FileUser> revisionBy, createdBy;
    std::optional<qint64> level;
    std::optional<DateTime> recyclingDate;
};
// The service describes the current revision and the file itself side by side. "createdByUser" and
// "revisionCreationDate" belong to the revision and so become the last modification, while the
// keys that start with "file" give the original creation. Swapping the two pairs would still
// compile and would exchange author and last editor.
constexpr auto kDorvikFileFields =
    table("DorvikFile", field<AnyText>("fileName", &DorvikFile::name),
          field<AnyText>("documentGUID", &DorvikFile::guid),
          field<ServiceDate>("revisionCreationDate", &DorvikFile::modified),
          field<ServiceDate>("fileCreationDate", &DorvikFile::created),
          field("fileSize", &DorvikFile::size),
          field<AnyText>("parentGUID", &DorvikFile::parent, optional),
          field<UserRecord>("createdByUser", &DorvikFile::revisionBy),
          field<UserRecord>("fileCreatedByUser", &DorvikFile::createdBy),
          field<AnyText>("path", &DorvikFile::path, optional),
          field("userPermissionLevel", &DorvikFile::level, optional),
          field<AnyText>("recycledBy", &DorvikFile::recycledBy, optional),
          field<ServiceDate>("recyclingDate", &DorvikFile::recyclingDate, optional));

// Shared by the two object-information tables below, each of which fills a part of it. The folder
// table sets path and level but no dates or users; the file table sets dates and users but no path
// or level. Code that takes values from here has to know which table was used.
struct DorvikInfo {
    QString name, guid;
    std::optional<QString> path, parent;
    qint64 size = 0;
    std::optional<qint64> level;
    std::optional<DateTime> modified, created;
    std::optional<FileUser> modifiedBy, createdBy;
};
constexpr auto kDorvikFolderInfoFields =
    table("DorvikFolderInfo", field("name", &DorvikInfo::name), field("guid", &DorvikInfo::guid),
          field<AnyText>("path", &DorvikInfo::path, optional), field("size", &DorvikInfo::size),
          field<AnyText>("parentGUID", &DorvikInfo::parent, optional),
          field("userPermissionLevel", &DorvikInfo::level, optional));
constexpr auto kDorvikFileInfoFields =
    table("DorvikFileInfo", field<AnyText>("name", &DorvikInfo::name),
          field<AnyText>("guid", &DorvikInfo::guid), field("size", &DorvikInfo::size),
          field<AnyText>("parentGUID", &DorvikInfo::parent, optional),
          field<ServiceDate>("lastModified", &DorvikInfo::modified),
          field<ServiceDate>("created", &DorvikInfo::created),
          field<UserRecord>("modifiedByUser", &DorvikInfo::modifiedBy),
          field<UserRecord>("createdByUser", &DorvikInfo::createdBy));

// Reads a JSON object into a fresh R through its field table. Field errors are rethrown as
// DorvikAnswerError with `what` naming the record, so callers meet one error type for a malformed
// answer and its text tells which record was wrong.
template <class R, class T>
R readRecord(const T& table, const json& v, const char* what) {
    if (!v.is_object())
        throw DorvikAnswerError(std::string("The service's ") + what + " is not a JSON object");
    R out{};
    try {
        fields::read(table, v, out);
    } catch (const JsonFieldError& e) {
        throw DorvikAnswerError(std::string("The service's ") + what +
                                " is malformed: " + e.what());
    }
    return out;
}

}  // namespace

// Brings the service's date spellings to one form before parsing. The texts 2024-05-01T10:00:00,
// the same with Z and the same with +00:00 all become 2024-05-01T10:00:00Z. Everything from the
// first plus sign on is cut off, so the offset's value does not enter the result. A text that
// DateTime cannot parse gives none.
std::optional<DateTime> readDate(const QString& text) {
    const qsizetype plus = text.indexOf(QLatin1Char('+'));
    QString utc = plus < 0 ? text : text.left(plus);
    if (utc.endsWith(QLatin1Char('Z'))) utc.chop(1);
    const auto parsed = DateTime::parse(utc + QLatin1Char('Z'));
    if (!parsed) return std::nullopt;
    return DateTime::fromMicroseconds(parsed->microsecondsSinceEpoch(), false);
}

FileUser userOf(const json& record) {
    const auto u = readRecord<DorvikUser>(kDorvikUserFields, record, "user record");
    FileUser user;
    user.email = u.email;
    user.id = u.id.value_or(QString());
    // The test is on the keys, not on their values: the display name is built when both are in the
    // record, so "Ann" and "Lee" give "Ann Lee". When a key is missing the name is left at its
    // default and no half name appears.
    if (record.contains("givenname") && record.contains("surname"))
        user.displayName =
            u.givenname.value_or(QString()) + QLatin1Char(' ') + u.surname.value_or(QString());
    return user;
}

// Converts a folder entry as it stands in listings and in the answers to creating, moving and
// checking a folder. Its children are not part of the record and stay empty.
FileManagerDirectory folderOf(const json& record) {
    const auto r = readRecord<DorvikFolder>(kDorvikFolderFields, record, "folder record");
    FileManagerDirectory d;
    d.name = r.name;
    d.id = r.guid;
    d.lastModified = r.modified;
    d.creatad = r.created;
    d.size = r.size;
    d.parentId = r.parent;
    d.lastModifiedBy = r.modifiedBy;
    d.createdBy = r.createdBy;
    // A missing permission level counts as read-only, as does 0; a level of 1 or more allows
    // changes. This overrides the model's default, which is writable.
    d.canWrite = r.level && *r.level > 0;
    d.recycledBy = r.recycledBy;
    d.recyclingDate = r.recyclingDate;
    return d;
}

// Converts a full file record. The modification date and user come from the current revision, and
// the creation date and user from the file itself.
FileManagerFile fileOf(const json& record) {
    const auto r = readRecord<DorvikFile>(kDorvikFileFields, record, "file record");
    FileManagerFile f;
    f.name = r.name;
    f.id = r.guid;
    f.lastModified = r.modified;
    f.creatad = r.created;
    f.size = r.size;
    // A file's parent id is plain text in the model, so a missing one becomes a null string here,
    // while a folder keeps it as absent.
    f.parentId = r.parent.value_or(QString());
    f.lastModifiedBy = r.revisionBy;
    f.createdBy = r.createdBy;
    f.path = r.path;
    f.canWrite = r.level && *r.level > 0;
    f.recycledBy = r.recycledBy;
    f.recyclingDate = r.recyclingDate;
    return f;
}

// Builds a folder from the object information, whose folder table holds no dates or users. The
// caller's `now` stands in for both dates, so they tell when the folder was read and must not be
// compared as the service's own. The users stay unset.
FileManagerDirectory folderOfInfo(const json& record, const DateTime& now) {
    const auto r = readRecord<DorvikInfo>(kDorvikFolderInfoFields, record, "object information");
    FileManagerDirectory d;
    d.name = r.name;
    d.id = r.guid;
    d.path = r.path;
    d.lastModified = now;
    d.creatad = now;
    d.size = r.size;
    d.parentId = r.parent;
    d.canWrite = r.level && *r.level > 0;
    return d;
}

// Builds a file from the object information. The file table reads neither a path nor a permission
// level, so path and canWrite keep their defaults.
FileManagerFile fileOfInfo(const json& record) {
    const auto r = readRecord<DorvikInfo>(kDorvikFileInfoFields, record, "object information");
    FileManagerFile f;
    f.name = r.name;
    f.id = r.guid;
    // The table lists both dates without the optional mark, and these dereferences rely on that: a
    // record lacking one has to be refused in readRecord. Marking the fields optional would
    // require a check here.
    f.lastModified = *r.modified;
    f.creatad = *r.created;
    f.size = r.size;
    f.parentId = r.parent.value_or(QString());
    f.lastModifiedBy = r.modifiedBy;
    f.createdBy = r.createdBy;
    return f;
}

// Splits a listing answer into folders and files in the service's order. Both arrays must be
// there, even if empty, and one malformed entry fails the whole listing, so a caller does not get
// a partial one.
std::pair<std::vector<FileManagerDirectory>, std::vector<FileManagerFile>> listingOf(
    const json& answer) {
    if (!answer.is_object()) throw DorvikAnswerError("The listing is not a JSON object");
    const auto folders = answer.find("direcories");
    const auto files = answer.find("files");
    if (folders == answer.end() || !folders->is_array() || files == answer.end() ||
        !files->is_array())
        throw DorvikAnswerError("The listing lacks its folders or files");
    std::pair<std::vector<FileManagerDirectory>, std::vector<FileManagerFile>> out;
    out.first.reserve(folders->size());
    out.second.reserve(files->size());
    for (const json& f : *folders) out.first.push_back(folderOf(f));
    for (const json& f : *files) out.second.push_back(fileOf(f));
    return out;
}

std::optional<QString> expiryText(const QString& date) {
    return linkExpiryUtc(date);
}

}  // namespace dorvik

namespace {

// Parses an answer that must be a JSON object. Broken JSON, an array or a bare value ends in the
// same DorvikAnswerError, so the callers can look up keys without checking the type again.
json objectOf(const HttpResponse& answer) {
    auto parsed = parseJson(answer.body.toStdString());
    if (!parsed || !parsed->is_object())
        throw DorvikAnswerError("The service's answer is not a JSON object");
    return std::move(*parsed);
}

// Compares without regard to case and anywhere in the name: the filter "rep" matches "Annual
// Report.docx".
template <class T>
bool nameMatches(const T& item, const QString& filter) {
    return item.name.toLower().contains(filter.toLower());
}

// Drops the entries whose name does not match, in place. An absent or empty filter keeps the lists
// as they are. Callers that page must count the entries before this call, because the offset
// refers to what the service sent.
void applyFilter(std::vector<FileManagerDirectory>& folders, std::vector<FileManagerFile>& files,
                 const std::optional<QString>& filter) {
    if (!filter || filter->isEmpty()) return;
    std::erase_if(folders, [&](const auto& d) { return !nameMatches(d, *filter); });
    std::erase_if(files, [&](const auto& f) { return !nameMatches(f, *filter); });
}

// Statuses taken as answers (GCC 12 mishandles braced lists inside coroutines).
const QList<int> kListingAnswers{200, 403};
// With this list a 403 or 404 comes back to the caller as an answer, and the lookups turn it into
// none instead of an exception.
const QList<int> kLookupAnswers{200, 403, 404};
// Here 403 is left out, so a refused path request raises HttpStatusError while a missing object
// still gives none.
const QList<int> kPathAnswers{200, 404};

// The part of a request that the first and the later pages share; `skip` is the number of entries
// to pass over. Without a sort order the column is sent as null and ascending as false.
json listBody(const QString& guid, int limit, qint64 skip,
              const std::optional<SortDescription>& sort) {
    json body = dorvik::keyed("guid", guid.toStdString(), "limit", limit, "skip", skip);
    body["sortColumn"] = sort ? json(sort->column.toStdString()) : json(nullptr);
    body["ascending"] = sort && sort->ascending;
    return body;
}

// The ids a long listing has read are kept per folder and order: another tab may list the same
// folder in another order at the same time.
QString listingKey(const QString& folderId, const std::optional<SortDescription>& sort) {
    // Folder F sorted ascending by "name" gives "F", a line break and "name+"; the same folder
    // unsorted gives "F" alone. The sign keeps the two directions apart.
    if (!sort) return folderId;
    return folderId + QLatin1Char('\n') + sort->column + (sort->ascending ? u'+' : u'-');
}

// Where a listing stands: its continuation and its last entries. Ids kept for another listing
// of the folder (filtered, or read before a change) do not stand at the same place, and are not
// taken for this one's.
QString listingPosition(const FileManagerDirectory& folder) {
    // With continuation "100", last folder D and last file E the result is "100", D and E on three
    // lines. An empty list leaves its line empty rather than dropping it, so a last folder cannot
    // be confused with a last file.
    QString position = folder.repositoryNextLink.value_or(QString());
    position += QLatin1Char('\n');
    if (!folder.directories.empty()) position += folder.directories.back().id;
    position += QLatin1Char('\n');
    if (!folder.files.empty()) position += folder.files.back().id;
    return position;
}

// A listing's continuation: the offset of its next page, and the filter of a filtered listing
// after a line break, so that its next pages are filtered too.
QString continuation(qint64 offset, const std::optional<QString>& filter) {
    // Offset 200 with the filter "rep" gives "200", a line break and "rep"; without a filter it is
    // "200" alone. loadMore takes it apart at the first line break, so the offset has to stay in
    // front.
    QString link = QString::number(offset);
    if (filter && !filter->isEmpty()) link += QLatin1Char('\n') + *filter;
    return link;
}

}  // namespace

// The entries are in upper case and include the dot, so a case-sensitive lookup has to bring a
// file's suffix to that form first.
const QStringList DorvikRepository::previewableExtensions = {
    QStringLiteral(".DOCX"), QStringLiteral(".XLSX"), QStringLiteral(".PPTX"),
    QStringLiteral(".DJVU"), QStringLiteral(".TXT"),  QStringLiteral(".CSV"),
    QStringLiteral(".ODT"),  QStringLiteral(".ODS"),  QStringLiteral(".ODP"),
    QStringLiteral(".DOC"),  QStringLiteral(".XLS"),  QStringLiteral(".PPT"),
    QStringLiteral(".PPS"),  QStringLiteral(".EPUB"), QStringLiteral(".RTF"),
    QStringLiteral(".HTML"), QStringLiteral(".HTM"),  QStringLiteral(".MHT"),
    QStringLiteral(".XPS")};
const QStringList DorvikRepository::imageExtensions = {
    QStringLiteral(".PNG"), QStringLiteral(".JPG"), QStringLiteral(".JPEG"),
    QStringLiteral(".HEIC")};

DorvikRepository::DorvikRepository(DocumentLibraryInfo info, TenantInfo connection,
                                   RepositoryServices services)
    : CloudRepository(std::move(info), std::move(services)), connection_(std::move(connection)) {}

// The address ends without a slash, so the paths joined to it have to begin with one. A missing or
// empty host is an error here, before a request is built on it.
QString DorvikRepository::dmsBaseUrl() const {
    const auto host = AuthConfigs::ofConnection(connection_).host;
    if (!host || host->isEmpty()) throw DorvikAnswerError("The connection has no service host");
    return QStringLiteral("https://") + *host;
}

// Recognised by a marker anywhere in the library id. Such a library has no root folder of its own
// to ask about: getRoot lists it with a null guid, and its paths start at the top instead of below
// a library path.
bool DorvikRepository::isGlobalConnection() const {
    return info().lib.id.contains(QLatin1String("_ALL_"));
}

// The library id without the tenant id, wherever that occurs in it: "t1docs" for tenant "t1" gives
// "docs". An empty tenant id leaves the library id whole.
QString DorvikRepository::driveId() const {
    QString id = info().lib.id;
    if (!tenantId().isEmpty()) id.remove(tenantId());
    return id;
}

// The first component of a backslash path names the drive: "\Docs\2024" gives "Docs". A path
// without components gives a null string.
QString DorvikRepository::getDriveIdByGlobalConnection(const QString& path) {
    const QStringList parts = path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    return parts.isEmpty() ? QString() : parts.first();
}

QUrl DorvikRepository::address(const QString& path) const {
    return QUrl(dmsBaseUrl() + path);
}

// Asks for the tenant's client at each request instead of keeping a pointer, so nothing stored
// here can outlive a client that was replaced. A missing provider and a provider that returns null
// fail alike.
HttpClient& DorvikRepository::authorised() const {
    HttpClient* client =
        services().connectionClient ? services().connectionClient(tenantId()) : nullptr;
    if (!client) throw std::logic_error("The library has no HTTP client");
    return *client;
}

// The folder that stands for the top of the library: its root id when there is one that is not
// empty, otherwise the library's own id.
QString DorvikRepository::rootGuid() const {
    return info().lib.rootId && !info().lib.rootId->isEmpty() ? *info().lib.rootId : info().lib.id;
}

// Sends through the tenant's client and decides which statuses count as answers. An empty list
// accepts 200 to 299; a list that is not empty replaces that range, so with {200, 403} even a 204
// raises HttpStatusError. kAnyStatus in the list lets every status through.
QCoro::Task<HttpResponse> DorvikRepository::sendRequest(HttpRequest request, QList<int> accepted) {
    HttpResponse answer = co_await authorised().send(std::move(request));
    const bool ok = accepted.isEmpty()
                        ? answer.status >= 200 && answer.status < 300
                        : accepted.contains(answer.status) || accepted.contains(kAnyStatus);
    if (!ok) throw HttpStatusError(std::move(answer));
    co_return answer;
}

// The parameters are taken by value because they live on in the coroutine while the request is
// under way; a reference to a caller's temporary could dangle after the first co_await. The path
// must begin with a slash.
QCoro::Task<HttpResponse> DorvikRepository::post(QString path, json body, QList<int> accepted) {
    HttpRequest request;
    request.method = "POST";
    request.url = address(path);
    request.body = QByteArray::fromStdString(body.dump());
    request.setHeader("Content-Type", "application/json");
    co_return co_await sendRequest(std::move(request), std::move(accepted));
}

// Common to the listing requests. A 403 becomes the no-access error, while other statuses outside
// the list raise HttpStatusError in sendRequest. `expiredLine` affects the log alone: a positive
// number is written to it, and 0, as loadMore passes, logs nothing.
QCoro::Task<json> DorvikRepository::listDirectory(json body, int expiredLine) {
    const HttpResponse answer =
        co_await post(QStringLiteral("/api/DMS/ListDirectory"), std::move(body), kListingAnswers);
    if (answer.status == 403) {
        if (expiredLine > 0)
            logger().d(QStringLiteral("------- LINK EXPIRED %1 -------").arg(expiredLine));
        throw ActionException::noAccess();
    }
    co_return objectOf(answer);
}

// Lists the top of the library without a limit or an offset and sets no continuation, so loadMore
// returns such a folder unchanged. The listing gives children only; size and write permission come
// from a second request.
QCoro::Task<FileManagerDirectory> DorvikRepository::getRoot(std::optional<QString> filter) {
    const bool global = isGlobalConnection();
    const QString guid = rootGuid();
    json body = dorvik::keyed("guid", global ? json(nullptr) : json(guid.toStdString()));
    const json answer = co_await listDirectory(std::move(body), 2);
    auto listing = dorvik::listingOf(answer);
    auto& folders = listing.first;
    auto& files = listing.second;
    FileManagerDirectory root;
    root.size = 0;
    root.canWrite = false;
    if (!global) {
        // If the root's own information cannot be had, the listing is still returned, with size 0
        // and not writable.
        const auto info = co_await getEmptyDirectory(guid);
        if (info) {
            root.size = info->size;
            root.canWrite = info->canWrite;
        }
    }
    // The folder carries the library's id even where the listing was requested by root id. In
    // sharing mode the root id takes its place, and a library without one is refused.
    root.id = info().lib.id;
    if (services().sharingMode && services().sharingMode()) {
        if (!info().lib.rootId) throw DorvikAnswerError("A shared library needs its root id");
        root.id = *info().lib.rootId;
    }
    applyFilter(folders, files, filter);
    root.name = info().lib.name;
    root.isRoot = true;
    root.lastModified = DateTime::nowLocal(clock());
    root.creatad = root.lastModified;
    root.directories = ItemList<FileManagerDirectory>(std::move(folders));
    root.files = ItemList<FileManagerFile>(std::move(files));
    co_return root;
}

// Reads the first page afresh and replaces the children of the folder passed in; its other members
// are kept. The continuation set here is what loadMore needs to go on.
QCoro::Task<FileManagerDirectory> DorvikRepository::getDirectory(
    FileManagerDirectory folder, std::optional<int> listPosition, std::optional<QString> filter,
    std::optional<SortDescription> sort) {
    // A positive list position serves as the page size, so a view that had 250 entries gets 250
    // back in one request. An absent, zero or negative position falls back to kPageSize.
    const int pageSize = listPosition && *listPosition > 0 ? *listPosition : kPageSize;
    limit_ = pageSize;
    json body = listBody(folder.id, pageSize, 0, sort);
    body["filter"] = filter ? json(filter->toStdString()) : json(nullptr);
    const json answer = co_await listDirectory(std::move(body), 1);
    auto listing = dorvik::listingOf(answer);
    auto& folders = listing.first;
    auto& files = listing.second;
    // A full page may have a next one: the folder keeps where it goes on.
    const qint64 count = qint64(folders.size() + files.size());
    // The count above is taken before this step on purpose: if 100 entries arrive for a page of
    // 100 and 3 match, the listing still goes on at offset 100. Counting after it would end the
    // listing early.
    applyFilter(folders, files, filter);
    folder.directories = ItemList<FileManagerDirectory>(std::move(folders));
    folder.files = ItemList<FileManagerFile>(std::move(files));
    folder.repositoryNextLink =
        count >= pageSize ? std::optional<QString>(continuation(count, filter)) : std::nullopt;
    const QString key = listingKey(folder.id, sort);
    if (folder.repositoryNextLink) {
        // The ids are stored together with the folder's position and total as they are now, with
        // the new children and continuation in place. loadMore works out both again from the
        // folder it is given, and a difference means the ids belong to another state.
        QSet<QString> ids;
        KnownIds::collect(folder, ids);
        knownIds_.start(key, listingPosition(folder), folder.totalElemts(), std::move(ids));
    } else {
        // Done in one page: what an earlier listing of the folder kept is of no more use.
        knownIds_.advance(key, std::nullopt, 0);
    }
    co_return folder;
}

QCoro::Task<FileManagerDirectory> DorvikRepository::loadMore(FileManagerDirectory folder,
                                                             std::optional<SortDescription> sort) {
    // The folder's own continuation decides, not the page size of another tab's listing.
    if (!folder.repositoryNextLink) co_return folder;
    // This refers into the folder itself. Filter and offset are copied out of it before the
    // continuation is replaced further down, and it must not be read after that.
    const QString& link = *folder.repositoryNextLink;
    const qsizetype cut = link.indexOf(QLatin1Char('\n'));
    std::optional<QString> filter;
    if (cut >= 0) filter = link.mid(cut + 1);
    bool numeric = false;
    // For "200", a line break and "rep" the offset is 200 and the filter "rep". Text that is no
    // number, or a negative one, is refused rather than read as 0, which would list the first page
    // again.
    const qint64 offset = (cut >= 0 ? link.left(cut) : link).toLongLong(&numeric);
    if (!numeric || offset < 0) throw DorvikAnswerError("The folder's continuation is no offset");
    json body = listBody(folder.id, kPageSize, offset, sort);
    body["filter"] = filter ? json(filter->toStdString()) : json(nullptr);
    const json answer = co_await listDirectory(std::move(body), 0);
    auto listing = dorvik::listingOf(answer);
    auto& folders = listing.first;
    auto& files = listing.second;
    // Counted before filtering and before repeated entries are dropped, since the next offset has
    // to step over what the service sent, not over what was kept.
    const qint64 count = qint64(folders.size() + files.size());
    applyFilter(folders, files, filter);
    // The ids listed before, kept from page to page: collected again only for a listing the
    // repository has not followed to where it stands.
    const QString key = listingKey(folder.id, sort);
    // Must run before the new entries are appended, because position and total describe the folder
    // as the previous page left it. The reference points into knownIds_; no co_await follows until
    // its last use, so another listing on this thread cannot change the store in between.
    QSet<QString>& known =
        knownIds_.forListing(key, listingPosition(folder), folder.totalElemts(),
                             [&](QSet<QString>& ids) { KnownIds::collect(folder, ids); });
    // A service that ignores the offset repeats entries: they are dropped, and a page that
    // brings nothing new ends the listing.
    KnownIds::dropListed(known, folders, files);
    // Recorded before the vectors are moved away, as their content cannot be relied on afterwards.
    const bool addedNew = !folders.empty() || !files.empty();
    folder.directories.append(std::move(folders));
    folder.files.append(std::move(files));
    // Offset 200 and a full page of 100 give "300". A page shorter than kPageSize, or one without
    // a new entry, clears the continuation; the next call then returns at once. With a filter, a
    // full page that has no match therefore also ends the listing.
    folder.repositoryNextLink = count >= kPageSize && addedNew
                                    ? std::optional<QString>(continuation(offset + count, filter))
                                    : std::nullopt;
    // Comes after the append and the new continuation, so that the stored position matches the
    // folder handed back. At the end of the listing an absent position is passed instead.
    knownIds_.advance(
        key, folder.repositoryNextLink ? std::optional(listingPosition(folder)) : std::nullopt,
        folder.totalElemts());
    co_return folder;
}

// Builds a folder from the id and its children alone. Name, path and parent are left at their
// defaults, and both dates are the clock's present time, not the service's.
QCoro::Task<FileManagerDirectory> DorvikRepository::getDirectoryById(QString id) {
    const json answer = co_await listDirectory(dorvik::keyed("guid", id.toStdString()), 2);
    auto listing = dorvik::listingOf(answer);
    auto& folders = listing.first;
    auto& files = listing.second;
    FileManagerDirectory folder;
    folder.id = id;
    folder.lastModified = DateTime::nowLocal(clock());
    folder.creatad = folder.lastModified;
    folder.directories = ItemList<FileManagerDirectory>(std::move(folders));
    folder.files = ItemList<FileManagerFile>(std::move(files));
    co_return folder;
}

// Reads the folder itself without its children. A 403 or 404 gives none, so a caller cannot tell a
// refused folder from a missing one; other failures raise an exception.
QCoro::Task<std::optional<FileManagerDirectory>> DorvikRepository::getEmptyDirectory(
    QString folderId) {
    const HttpResponse answer =
        co_await post(QStringLiteral("/api/DMS/ObjectInformation"),
                      dorvik::keyed("guid", folderId.toStdString()), kLookupAnswers);
    if (answer.status != 200) co_return std::nullopt;
    co_return dorvik::folderOfInfo(objectOf(answer), DateTime::nowLocal(clock()));
}

// Uses the same request as getEmptyDirectory but reads the answer through the file table, so the
// id must be that of a file. Refused and missing files both give none.
QCoro::Task<std::optional<FileManagerFile>> DorvikRepository::getFileById(QString fileId) {
    const HttpResponse answer =
        co_await post(QStringLiteral("/api/DMS/ObjectInformation"),
                      dorvik::keyed("guid", fileId.toStdString()), kLookupAnswers);
    if (answer.status != 200) co_return std::nullopt;
    co_return dorvik::fileOfInfo(objectOf(answer));
}

// Asks for the full file record, which unlike getFileById includes the path and the permission
// level. No status list is passed, so a 403 or 404 raises HttpStatusError here and the result is
// present whenever the call returns.
QCoro::Task<std::optional<FileManagerFile>> DorvikRepository::getFile(QString fileId) {
    const HttpResponse answer = co_await post(QStringLiteral("/api/DMS/FileInformation"),
                                              dorvik::keyed("guid", fileId.toStdString()));
    co_return dorvik::fileOf(objectOf(answer));
}

// The service's path of an object, or of the library when no id is given. A 404 gives none, a 403
// raises an exception, and an answer without a text path counts as malformed.
QCoro::Task<std::optional<QString>> DorvikRepository::objectPath(std::optional<QString> id) {
    const QString guid = id ? *id : info().lib.id;
    const HttpResponse answer =
        co_await post(QStringLiteral("/api/DMS/ObjectInformation"),
                      dorvik::keyed("guid", guid.toStdString()), kPathAnswers);
    if (answer.status != 200) co_return std::nullopt;
    const json object = objectOf(answer);
    const auto path = object.find("path");
    if (path == object.end() || !path->is_string())
        throw DorvikAnswerError("The object information has no path");
    co_return QString::fromStdString(path->get<std::string>());
}

// Turns component names into one request path. In a global connection Docs and 2024 become
// "/Docs/2024", as the names start at the top.
QCoro::Task<std::optional<FileManagerDirectory>> DorvikRepository::getDirectoryByPath(
    QStringList names) {
    QString request;
    if (isGlobalConnection()) {
        request = QLatin1Char('/') + names.join(QLatin1Char('/'));
    } else {
        const auto libraryPath = co_await objectPath(info().lib.id);
        // A library whose own path cannot be read has nothing to find in it.
        if (!libraryPath) co_return std::nullopt;
        // The library's path loses its backslashes and goes in front: "\Docs" with the name 2024
        // gives "Docs/2024".
        request = QString(*libraryPath).remove(QLatin1Char('\\')) + QLatin1Char('/') +
                  names.join(QLatin1Char('/'));
    }
    const HttpResponse answer =
        co_await post(QStringLiteral("/api/DMS/ObjectInformationByPath"),
                      dorvik::keyed("path", request.toStdString()), kLookupAnswers);
    if (answer.status != 200) co_return std::nullopt;
    co_return dorvik::folderOfInfo(objectOf(answer), DateTime::nowLocal(clock()));
}

// Looks a file up by a path with forward slashes; callers have to convert the backslashes first.
QCoro::Task<std::optional<FileManagerFile>> DorvikRepository::objectFileByPath(QString path) {
    const HttpResponse answer =
        co_await post(QStringLiteral("/api/DMS/ObjectInformationByPath"),
                      dorvik::keyed("path", path.toStdString()), kLookupAnswers);
    if (answer.status != 200) co_return std::nullopt;
    co_return dorvik::fileOfInfo(objectOf(answer));
}

// Splits "\Docs\2024\Q1" into Docs, 2024 and Q1. Unless the full path is wanted, Docs is dropped
// as the library's own part; in a global connection it stays, since there it tells the drives
// apart.
QStringList DorvikRepository::pathComponents(const QString& path, bool full) const {
    QStringList parts = path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    if (full || parts.isEmpty() || isGlobalConnection()) return parts;
    parts.removeFirst();
    return parts;
}

QCoro::Task<std::vector<FileManagerDirectory>> DorvikRepository::listFolderByPath(
    QString path, std::optional<QString> id) {
    // Null and empty differ here: a null path means to list by id, or the root when the id is
    // missing or empty, whereas an empty path that is not null goes through the path lookup below.
    if (path.isNull()) {
        // Not a conditional expression: GCC frees its temporaries around a co_await in one
        // twice.
        FileManagerDirectory listing;
        if (id && !id->isEmpty())
            listing = co_await getDirectoryById(*id);
        else
            listing = co_await getRoot();
        co_return std::vector<FileManagerDirectory>(listing.directories.begin(),
                                                    listing.directories.end());
    }
    const auto folder =
        co_await getDirectoryByPath(path.split(QLatin1Char('\\'), Qt::SkipEmptyParts));
    if (!folder) throw DorvikAnswerError("The path " + path.toStdString() + " was not found");
    // One page is read and its continuation is not followed, so a folder with more entries than
    // kPageSize gives its first ones.
    const FileManagerDirectory listing = co_await getDirectory(*folder, kPageSize);
    std::vector<FileManagerDirectory> out;
    // Copied on purpose, since the list hands out read-only records. For "\Docs" the child 2024
    // gets the path "\Docs/2024"; passed in again, it splits into the single part "Docs/2024" and
    // leads to the same request path.
    for (FileManagerDirectory d : listing.directories) {
        d.path = path + QLatin1Char('/') + d.name;
        out.push_back(std::move(d));
    }
    co_return out;
}

// Holds the lock that createDirectory also takes until the coroutine ends, so a check and a
// creation through this repository do not overlap.
QCoro::Task<std::optional<FileManagerDirectory>> DorvikRepository::checkIfFolderWithNameExists(
    std::optional<QString> parentId, QString name) {
    auto guard = co_await lock_.lock();
    const QString guid = parentId ? *parentId : info().lib.id;
    const HttpResponse answer =
        co_await post(QStringLiteral("/api/DMS/CheckIfFolderExists"),
                      dorvik::keyed("guid", guid.toStdString(), "name", name.toStdString()));
    const json object = objectOf(answer);
    const auto existing = object.find("existing");
    // A missing key and a null both mean that the name is free; otherwise the value is a complete
    // folder record.
    if (existing == object.end() || existing->is_null()) co_return std::nullopt;
    co_return dorvik::folderOf(*existing);
}

// Needs two requests: the parent's path first, then a lookup by path. A parent at "\Docs\2024" and
// the name a.txt give "/Docs/2024/a.txt". If the parent's path is not found the result is none,
// the same as for a free name.
QCoro::Task<std::optional<FileManagerFile>> DorvikRepository::checkIfFileWithNameExists(
    std::optional<QString> parentId, QString name) {
    const auto folderPath = co_await objectPath(parentId);
    if (!folderPath) co_return std::nullopt;
    QString path = *folderPath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    co_return co_await objectFileByPath(path + QLatin1Char('/') + name);
}

// Tries the numbers 1 to 99 one after the other and returns the first name that the lookup does
// not find. Each attempt waits for its own requests, so many taken names make this slow; after 99
// the result is none and the caller has to cope with that.
QCoro::Task<std::optional<QString>> DorvikRepository::getNewFilenameForExistingFile(
    QString parentId, QString name) {
    for (int i = 1; i <= 99; ++i) {
        const QString candidate = numberedName(name, i);
        if (!co_await checkIfFileWithNameExists(parentId, candidate)) co_return candidate;
    }
    co_return std::nullopt;
}

// Creates the folder below the parent, or below the library itself when none is given, and returns
// the service's record of it, which holds the new id.
QCoro::Task<FileManagerDirectory> DorvikRepository::createDirectory(
    QString name, std::optional<FileManagerDirectory> parent) {
    auto guard = co_await lock_.lock();
    const QString parentId = parent ? parent->id : info().lib.id;
    const HttpResponse answer = co_await post(
        QStringLiteral("/api/DMS/CreateDir"),
        dorvik::keyed("directoryName", name.toStdString(), "folderGuid", parentId.toStdString()));
    co_return dorvik::folderOf(objectOf(answer));
}

// Files and folders are renamed by the same request, so the flag is not used. The result is none
// even on success; a failure shows as an exception, and a caller who needs the new state has to
// read it again.
QCoro::Task<std::optional<AnyItem>> DorvikRepository::renameItem(bool, QString itemId,
                                                                 QString newName) {
    co_await post(QStringLiteral("/api/DMS/RenameObject"),
                  dorvik::keyed("NewName", newName.toStdString(), "guid", itemId.toStdString()));
    co_return std::nullopt;
}

// The move request wants the file's name too, so the file is read first. If that gives nothing the
// method stops before anything has been moved.
QCoro::Task<std::optional<FileManagerFile>> DorvikRepository::moveFile(QString fileId,
                                                                       QString targetFolderId) {
    const auto file = co_await getFileById(fileId);
    if (!file)
        throw std::runtime_error("File with ID " + fileId.toStdString() + " could not be laoded");
    const HttpResponse answer = co_await post(
        QStringLiteral("/api/DMS/MoveObject"),
        dorvik::keyed("guid", fileId.toStdString(), "newGuid", targetFolderId.toStdString(),
                      "addAsNewRevision", false, "newName", file->name.toStdString()));
    co_return dorvik::fileOf(objectOf(answer));
}

// The caller supplies the name, which saves the lookup that moveFile makes; passing another name
// would send that one as the folder's new name.
QCoro::Task<std::optional<FileManagerDirectory>> DorvikRepository::moveDirectory(
    QString folderId, QString folderName, QString targetFolderId) {
    const HttpResponse answer = co_await post(
        QStringLiteral("/api/DMS/MoveObject"),
        dorvik::keyed("guid", folderId.toStdString(), "newGuid", targetFolderId.toStdString(),
                      "addAsNewRevision", false, "newName", folderName.toStdString()));
    co_return dorvik::folderOf(objectOf(answer));
}

// Sends a recycle request for files and folders alike, so the flag is not used. The answer's
// content is ignored, and a status outside 200 to 299 raises HttpStatusError.
QCoro::Task<void> DorvikRepository::deleteItem(QString itemId, bool) {
    co_await post(QStringLiteral("/api/DMS/RecycleObject"),
                  dorvik::keyed("guid", itemId.toStdString()));
}

}  // namespace corvanta
