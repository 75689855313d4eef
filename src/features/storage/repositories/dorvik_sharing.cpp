// The individual-storage service: shares, permissions, user search, revisions, previews and the
// recycle bin.
#include <QUrlQuery>

#include "features/auth/config/auth_configs.h"
#include "features/storage/repositories/dorvik_repository.h"
#include "features/storage/repositories/repository_errors.h"
#include "features/storage/utils/open_local_file.h"
#include "utils/auth/client/http_status_error.h"
#include "utils/record_fields.h"

namespace corvanta {
namespace {

// Statuses that reach the calling method instead of failing the request. A method that passes this
// list must check the status itself before it reads the body, as a 403 or 404 need not carry the
// expected JSON.
const QList<int> kShareLookupAnswers{200, 403, 404};
const QList<int> kOnlyOk{200};
// Every status is an answer: the caller reads it.
const QList<int> kEveryStatus{DorvikRepository::kAnyStatus};

// Parses the whole body and hands the object over by value. Malformed text and valid JSON of
// another kind, such as a top-level list, both throw, so callers can look up keys without testing
// the type again.
json objectAnswer(const HttpResponse& answer) {
    auto parsed = parseJson(answer.body.toStdString());
    if (!parsed || !parsed->is_object())
        throw DorvikAnswerError("The service's answer is not a JSON object");
    return std::move(*parsed);
}

// Strings come back without quotes and other values as their JSON text: "7" and 7 both give 7, and
// a null gives the word null. Where such a value is unacceptable, the caller has to test the type
// first.
QString textOf(const json& v) {
    return v.is_string() ? QString::fromStdString(v.get<std::string>())
                         : QString::fromStdString(v.dump());
}

// Returns a reference into the object passed in, so that object must outlive the result. A key
// that is present with a null value counts as found; only an absent key throws.
const json& member(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end())
        throw DorvikAnswerError(std::string("The service's answer lacks \"") + key + "\"");
    return *it;
}

const json& listMember(const json& object, const char* key) {
    const json& list = member(object, key);
    if (!list.is_array())
        throw DorvikAnswerError(std::string("The service's \"") + key + "\" is not a list");
    return list;
}

// Joins both address lists, invited people first, and keeps duplicates. An empty list is fine, but
// an absent one throws.
QStringList mailsOf(const json& share) {
    QStringList mails;
    for (const char* key : {"invitedMails", "sharedWithUsers"})
        for (const json& entry : listMember(share, key)) {
            // This test must come before the lookup below: on a const nlohmann object, operator[]
            // with an absent key is undefined behaviour, not an error that can be caught.
            if (!entry.is_object() || !entry.contains("mail"))
                throw DorvikAnswerError("A share's address has no \"mail\"");
            mails.append(textOf(entry["mail"]));
        }
    return mails;
}

// The result is upper-case and includes the dot, so the sets it is looked up in must hold entries
// of that form. "plan.tar.gz" gives ".GZ", ".env" gives ".ENV", and a name without a dot gives
// nothing.
std::optional<QString> extensionOf(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return std::nullopt;
    return name.mid(dot).toUpper();
}

}  // namespace

// Percent-encoding also covers the slash, so an id stays a single path segment: "a/b" becomes
// "a%2Fb".
QString DorvikRepository::anonymousDownloadAddress(const QString& shareId) const {
    return dmsBaseUrl() + QStringLiteral("/api/DMS/anonymous/Download/") +
           QString::fromLatin1(QUrl::toPercentEncoding(shareId));
}

QString DorvikRepository::webShareAddress(const QString& folderId,
                                          const QString& folderName) const {
    // The host the connection signs in at and downloads from: a connection stored without its
    // configuration has the service's default host.
    const std::optional<QString> host = AuthConfigs::ofConnection(connection_).host;
    if (!host || host->isEmpty()) throw DorvikAnswerError("The connection has no service host");
    // The parameters sit after the "#", inside the fragment, and are joined by hand, so each
    // variable value has to be encoded on its own. A folder called "Q&A" becomes "Q%26A"; left
    // raw, its "&" would end the dirName parameter early.
    const auto value = [](const QString& text) {
        return QString::fromLatin1(QUrl::toPercentEncoding(text));
    };
    return services().webAppBaseUrl +
           QStringLiteral("/#/home/file-manager?mode=sharing&connectionKey=dorvik&hostKey=") +
           value(*host) + QStringLiteral("&sharingId=") + value(folderId) +
           QStringLiteral("&driveId=") + value(info().lib.id) + QStringLiteral("&tenantId=") +
           value(tenantId()) + QStringLiteral("&login=&dirName=") + value(folderName);
}

// The item id is taken by value because a coroutine keeps its own copy of such parameters across
// co_await, while a reference could outlive the caller's string. The other coroutines here do the
// same.
QCoro::Task<QString> DorvikRepository::createShareableLink(QString itemId) {
    const HttpResponse answer =
        co_await post(QStringLiteral("/api/DMSShare/CreateLinkShare"),
                      dorvik::keyed("objectGuid", itemId.toStdString(), "canEdit", false), kOnlyOk);
    // The parsed object is a temporary that lives until the end of this statement, so textOf must
    // copy the guid out within the same expression. Storing the reference from member would leave
    // it dangling.
    co_return anonymousDownloadAddress(textOf(member(objectAnswer(answer), "shareGuid")));
}

// Validates the expiry and finds the folder before posting anything, so a bad date or missing item
// throws without a share having been created. Named people get a share and a web app address; any
// other accessibility gives an anonymous download address.
QCoro::Task<QString> DorvikRepository::createCustomSharableLink(
    QString itemId, std::optional<QString> expiry, std::optional<QString>,
    AccessibilityOption accessibility, RoleOption role, QStringList emails, bool isFolder) {
    // Stays empty when no expiry was given, and the request then has no "validUntil" key at all.
    std::optional<QString> validUntil;
    if (expiry) {
        validUntil = dorvik::expiryText(*expiry);
        if (!validUntil) throw DorvikAnswerError("The expiry date is not a day.month.year date");
    }
    // The web app address opens a folder, so a file is represented by its parent folder while a
    // folder stands for itself. The share request itself still carries the item's own id.
    QString folderId = itemId;
    if (!isFolder) {
        const auto file = co_await getFileById(itemId);
        if (!file) throw DorvikAnswerError("The shared file was not found");
        folderId = file->parentId;
    }
    const auto folder = co_await getEmptyDirectory(folderId);
    if (!folder) throw DorvikAnswerError("The shared item's folder was not found");
    json body = dorvik::keyed("objectGuid", itemId.toStdString());
    if (validUntil) body["validUntil"] = validUntil->toStdString();
    if (accessibility == AccessibilityOption::specificPeople) {
        // The role drives two fields that must agree: write sends canEdit true with shareLevel 2,
        // and every other role sends false with 0.
        const bool write = role == RoleOption::write;
        body["canEdit"] = write;
        json mails = json::array();
        for (const QString& mail : emails) mails.push_back(mail.toStdString());
        body["mails"] = std::move(mails);
        body["shareLevel"] = write ? 2 : 0;
        co_await post(QStringLiteral("/api/DMS/DMSShare/CreateUserShare"), std::move(body),
                      kOnlyOk);
        co_return webShareAddress(folder->id, folder->name);
    }
    // A link share is always read-only, whatever role was requested.
    body["canEdit"] = false;
    const HttpResponse answer = co_await post(QStringLiteral("/api/DMS/DMSShare/CreateLinkShare"),
                                              std::move(body), kOnlyOk);
    co_return anonymousDownloadAddress(textOf(member(objectAnswer(answer), "shareGuid")));
}

// The link id is the share's guid, the same value getAllShareableLinks puts into each link's id,
// not the id of the shared item.
QCoro::Task<void> DorvikRepository::deleteSharingLink(QString linkId, QString) {
    co_await post(QStringLiteral("/api/DMS/DMSShare/DeleteShare"),
                  dorvik::keyed("shareGuid", linkId.toStdString()), kOnlyOk);
}

// Reads the item's shares and builds an address for each. One malformed entry throws and discards
// the whole list, so a caller never gets a partial result.
QCoro::Task<std::vector<ShareableLink>> DorvikRepository::getAllShareableLinks(QString itemId,
                                                                               bool isFolder) {
    const HttpResponse answer =
        co_await post(QStringLiteral("/api/DMS/DMSShare/ShareInformation"),
                      dorvik::keyed("guid", itemId.toStdString()), kShareLookupAnswers);
    // Only files need the parent, for the address of shares made to people. The lookup runs before
    // the status is examined, so a file that cannot be found throws even when the share request
    // answered 404.
    QString parentId;
    if (!isFolder) {
        const auto file = co_await getFileById(itemId);
        if (!file) throw DorvikAnswerError("The shared file was not found");
        parentId = file->parentId;
    }
    std::vector<ShareableLink> links;
    // The service answers 404 for an item without shares; any other refusal is an error, not
    // an item without links.
    if (answer.status == 404) co_return links;
    if (answer.status != 200) throw HttpStatusError(answer);
    // Kept in a local because the loop walks a reference into it; looping directly over the
    // temporary answer would read freed memory.
    const json shares = objectAnswer(answer);
    for (const json& share : listMember(shares, "shareInformations")) {
        if (!share.is_object()) throw DorvikAnswerError("A share entry is not a JSON object");
        ShareableLink link;
        link.id = textOf(member(share, "shareGuid"));
        const json& until = member(share, "validUntil");
        // The expiry is mandatory here: an absent, null or unparsable date throws instead of
        // yielding a link that seems to have no end.
        const auto expires = until.is_string()
                                 ? DateTime::parse(QString::fromStdString(until.get<std::string>()))
                                 : std::nullopt;
        if (!expires) throw DorvikAnswerError("A share's \"validUntil\" is not a date");
        link.expiresAt = expires;
        link.invitedEmails = mailsOf(share);
        if (isFolder) {
            // A folder's address is built from the guid and name in the share entry itself, so no
            // further request is needed.
            link.url = webShareAddress(textOf(member(share, "objectGuid")),
                                       textOf(member(share, "objectName")));
        } else {
            const json& linkShare = member(share, "isLinkShare");
            if (!linkShare.is_boolean())
                throw DorvikAnswerError("A share's \"isLinkShare\" is not a truth value");
            // A link share is downloaded by its share guid without the web app; a share made to
            // people opens the file's parent folder there.
            link.url = linkShare.get<bool>() ? anonymousDownloadAddress(link.id)
                                             : webShareAddress(parentId, QStringLiteral("Uploads"));
        }
        links.push_back(std::move(link));
    }
    co_return links;
}

// The optional is always filled on return, since failures throw. User entries come first, then
// group entries, and an item without either gives an empty vector.
QCoro::Task<std::optional<std::vector<Permission>>> DorvikRepository::listPermissions(
    QString itemId) {
    const HttpResponse answer =
        co_await post(QStringLiteral("/api/DMSPermissions/PermissionListSeperated"),
                      dorvik::keyed("guid", itemId.toStdString()), kShareLookupAnswers);
    // A refused listing is an error, not an item without links or people.
    if (answer.status != 200) throw HttpStatusError(answer);
    std::vector<Permission> out;
    const json object = objectAnswer(answer);
    // Both lists have the same shape except for the key holding the id. The level becomes the
    // single role as text, so a numeric 2 is stored as "2".
    const auto add = [&out](const json& list, const char* idKey) {
        for (const json& entry : list) {
            if (!entry.is_object()) throw DorvikAnswerError("A permission is not a JSON object");
            Permission p;
            p.id = textOf(member(entry, idKey));
            p.roles = QStringList{textOf(member(entry, "level"))};
            out.push_back(std::move(p));
        }
    };
    add(listMember(object, "userPermissions"), "user");
    add(listMember(object, "groupPermissions"), "groupGuid");
    co_return out;
}

QCoro::Task<std::vector<FileUser>> DorvikRepository::searchUsers(
    QString query, std::optional<FileManagerFile> file) {
    QString drive = info().lib.id;
    // A global connection is not tied to one drive, so the drive is derived from the document's
    // path. Without a document or path the search throws before any request is sent.
    if (isGlobalConnection()) {
        if (!file || !file->path) throw PeopleSearchNeedsDocumentError();
        drive = getDriveIdByGlobalConnection(*file->path);
    }
    const HttpResponse answer = co_await post(
        QStringLiteral("/dorvik/SearchDorvikUser"),
        dorvik::keyed("searchText", query.toStdString(), "driveId", drive.toStdString()));
    auto parsed = parseJson(answer.body.toStdString());
    // This answer is a list at the top level, so objectAnswer, which insists on an object, cannot
    // be used.
    if (!parsed || !parsed->is_array()) throw DorvikAnswerError("The user search is not a list");
    std::vector<FileUser> users;
    for (const json& entry : *parsed) {
        if (!entry.is_object()) throw DorvikAnswerError("A user is not a JSON object");
        FileUser user;
        user.id = textOf(member(entry, "upn"));
        // The upn serves as both id and address.
        user.email = user.id;
        user.displayName = textOf(member(entry, "displayName"));
        users.push_back(std::move(user));
    }
    co_return users;
}

// Parses the body twice: the first pass checks its structure, the second supplies the revisions in
// the order the service wrote them. With sorted keys, "10" would come before "2".
QCoro::Task<std::vector<FileHistory>> DorvikRepository::loadHistory(QString fileId) {
    const HttpResponse answer = co_await post(QStringLiteral("/api/DMS/GetRevisionList"),
                                              dorvik::keyed("guid", fileId.toStdString()));
    const json revisions = objectAnswer(answer);
    const json& all = member(revisions, "allRevisions");
    if (!all.is_object()) throw DorvikAnswerError("The revisions are not a JSON object");
    std::vector<FileHistory> history;
    // nlohmann's object keeps its keys sorted: the answer's order comes from the text.
    const auto ordered = ordered_json::parse(answer.body.toStdString());
    // The checks above guarantee that "allRevisions" exists and is an object; the const lookup
    // here relies on that.
    for (const auto& [key, revision] : ordered["allRevisions"].items()) {
        (void)key;
        if (!revision.is_object()) throw DorvikAnswerError("A revision is not a JSON object");
        // Converts the ordered value to the plain json type, which member and textOf take.
        const json r = json::parse(revision.dump());
        FileHistory h;
        h.version = textOf(member(r, "version"));
        const json& by = member(r, "createdByUser");
        if (!by.is_object() || !by.contains("email") || !by["email"].is_string())
            throw DorvikAnswerError("A revision has no author's address");
        h.updatedBy = textOf(by["email"]);
        const json& date = member(r, "revisionCreationDate");
        h.modifiedAt = date.is_string()
                           ? dorvik::readDate(QString::fromStdString(date.get<std::string>()))
                           : std::nullopt;
        if (!h.modifiedAt) throw DorvikAnswerError("A revision's date is not a date");
        const json& size = member(r, "fileSize");
        // A number written with a fraction, such as 12.0, is not an integer to nlohmann and throws
        // as well.
        if (!size.is_number_integer()) throw DorvikAnswerError("A revision's size is no integer");
        h.size = size.get<qint64>();
        h.revisionId = textOf(member(r, "revisionGuid"));
        h.fileId = fileId;
        history.push_back(std::move(h));
    }
    co_return history;
}

QCoro::Task<std::optional<PreviewImage>> DorvikRepository::loadPreviewImage(QString fileId) {
    const HttpResponse answer = co_await post(
        QStringLiteral("/api/DMSPreview/LoadPreview"),
        dorvik::keyed("guid", fileId.toStdString(), "page", 1, "rsolutionWith", 200), kEveryStatus);
    // A refusal means there is no preview and is not an error, so the caller can carry on without
    // an image.
    if (answer.status != 200) co_return std::nullopt;
    PreviewImage image;
    image.bytes = answer.body;
    co_return image;
}

// Obtains a session ticket first and then builds the address around it; editView changes only the
// query parameter, not the ticket request. A status other than 200 gives nothing, but a 200 answer
// without a ticket throws.
QCoro::Task<std::optional<QString>> DorvikRepository::editorAddress(QString fileId, bool editView) {
    const HttpResponse answer =
        co_await post(QStringLiteral("/api/DMS/CreateOnlyOfficeSession"),
                      dorvik::keyed("guid", fileId.toStdString()), kEveryStatus);
    if (answer.status != 200) co_return std::nullopt;
    const QString ticket = textOf(member(objectAnswer(answer), "ticket"));
    co_return dmsBaseUrl() + QStringLiteral("/api/DMS/OpenOnlyOffice/") +
        QString::fromLatin1(QUrl::toPercentEncoding(ticket)) + QStringLiteral("?editView=") +
        (editView ? QStringLiteral("true") : QStringLiteral("false"));
}

QCoro::Task<std::optional<QString>> DorvikRepository::loadPreviewUri(QString fileId) {
    co_return co_await editorAddress(std::move(fileId), false);
}

// A name without an extension is never supported. The set must hold upper-case entries with their
// dot, as extensionOf returns them.
bool DorvikRepository::previewUriSupported(const FileManagerFile& file) const {
    const auto ext = extensionOf(file.name);
    return ext && previewableExtensions.contains(*ext);
}

bool DorvikRepository::previewPngSupported(const FileManagerFile& file) const {
    const auto ext = extensionOf(file.name);
    return ext && imageExtensions.contains(*ext);
}

// Does nothing for an unsupported extension, and tests that first so no editor session is
// requested in vain. A refused session also ends quietly, without opening the browser.
QCoro::Task<void> DorvikRepository::openFileInBrowser(AnyItem item) {
    // The generic lambda is compiled for each type the variant can hold, so any type added to
    // AnyItem needs both a name and an id.
    const QString name = std::visit([](const auto& i) { return i.name; }, item);
    const QString id = std::visit([](const auto& i) { return i.id; }, item);
    const auto ext = extensionOf(name);
    if (!ext || !previewableExtensions.contains(*ext)) co_return;
    const auto address = co_await editorAddress(id, true);
    if (address) showInBrowser(QUrl(*address));
}

QCoro::Task<FileManagerDirectory> DorvikRepository::getRecycleBin(QString rootId) {
    const HttpResponse answer = co_await post(QStringLiteral("/api/DMS/ListRecycled"),
                                              dorvik::keyed("GUID", rootId.toStdString()), kOnlyOk);
    auto listing = dorvik::listingOf(objectAnswer(answer));
    // References into the local pair, so that the moves below take the lists out of it without
    // copying.
    auto& folders = listing.first;
    auto& files = listing.second;
    FileManagerDirectory bin;
    // The bin is assembled here and not read as a folder, so the current local time stands in for
    // both dates; copying it keeps the two identical.
    bin.lastModified = DateTime::nowLocal(clock());
    bin.creatad = bin.lastModified;
    bin.directories = ItemList<FileManagerDirectory>(std::move(folders));
    bin.files = ItemList<FileManagerFile>(std::move(files));
    co_return bin;
}

// Hands back the raw status and does not throw on a refusal, so the caller must check the number
// to know whether the object was restored.
QCoro::Task<int> DorvikRepository::restoreObject(QString objectId) {
    const HttpResponse answer =
        co_await post(QStringLiteral("/api/DMS/RestoreObject"),
                      dorvik::keyed("GUID", objectId.toStdString()), kEveryStatus);
    co_return answer.status;
}

}  // namespace corvanta
