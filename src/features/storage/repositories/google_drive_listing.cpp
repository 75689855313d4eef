// Google Drive: addresses, listing, navigation and item changes.
#include <QDebug>

#include "features/file_manager/utils/item_names.h"
#include "features/storage/repositories/google_drive_mapping.h"
#include "features/storage/repositories/google_drive_repository.h"
#include "models/tenant_info.h"
#include "utils/auth/client/http_client_steps.h"
#include "utils/auth/client/http_status_error.h"
#include "utils/clock.h"

namespace corvanta {
namespace {

// Already percent-encoded (%2C is a comma) and appended to addresses as it stands; passing it
// through driveComponent() would turn each % into %25. The service returns just the fields asked
// for, so a field added to the mapping has to be added here and in the list below.
const QByteArray driveKItemFields =
    "fields=name%2Cid%2CmodifiedTime%2CcreatedTime%2ClastModifyingUser%2Csize%2CmimeType%2C"
    "webViewLink%2Cparents";
// nextPageToken has to be asked for by name: without it a long listing would seem to end after its
// first page.
const QByteArray driveKListFields =
    "fields=nextPageToken%2Cfiles(name%2Cid%2CmodifiedTime%2CcreatedTime%2ClastModifyingUser%2C"
    "size%2CmimeType%2CwebViewLink%2Cparents)";

// One query value, every reserved character escaped ("+" and "&" included).
QByteArray driveComponent(const QString& text) {
    // For example "a b&c" becomes "a%20b%26c", so the text can't end the value or begin another
    // parameter.
    return QUrl::toPercentEncoding(text);
}

// Request bodies, built outside the coroutines: GCC 12 miscompiles braced lists inside them.
QByteArray driveNewFolderBody(const QString& name, const QString& parentId) {
    return gdrive::jsonBody(json{
        {"name", name}, {"mimeType", gdrive::kFolderType}, {"parents", json::array({parentId})}});
}
QByteArray driveNameBody(const std::optional<QString>& name) {
    // The "name" member is sent in either case, as null when there is no name to set.
    return gdrive::jsonBody(json{{"name", name ? json(*name) : json(nullptr)}});
}

}  // namespace

// Completed here, so the class definition itself needs no knowledge of gdrive::ListingPage.
struct GoogleDriveRepository::Listing {
    gdrive::ListingPage page;
};

GoogleDriveRepository::GoogleDriveRepository(DocumentLibraryInfo info, const TenantInfo& connection,
                                             RepositoryServices services)
    : CloudRepository(std::move(info), std::move(services)),
      userLogin_(connection.login),
      userName_(connection.displayName) {
    // Written with this-> because the constructor's parameter of the same name hides the method,
    // and that parameter has already been moved into the base class.
    QString base = this->services().googleDriveApiUrl.toString(QUrl::FullyEncoded);
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    apiBase_ = base.toUtf8();
    webBase_ = this->services().googleDriveWebUrl.toString();
    while (webBase_.endsWith(QLatin1Char('/'))) webBase_.chop(1);
}

// Quotes a text for the service's query language. Backslashes are doubled first: O'Neil becomes
// 'O\'Neil', but in the opposite order the backslash just added would itself be doubled, and the
// quote after it would end the literal early.
QString GoogleDriveRepository::queryLiteral(const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

QString GoogleDriveRepository::inFolderQuery(const QString& folderId) {
    // Without the trashed condition the listing would include items in the trash, which keep their
    // parent.
    return queryLiteral(folderId) + QStringLiteral(" in parents and trashed = false");
}

// Folders come first in both orders. No sort at all gives the same order as a descending one.
QString GoogleDriveRepository::orderBy(const std::optional<SortDescription>& sort) {
    return sort && sort->ascending ? QStringLiteral("folder,name")
                                   : QStringLiteral("folder,name desc");
}

// Takes bytes that are already encoded, so callers escape ids and values first. Strict parsing
// makes a malformed address invalid instead of repairing it.
QUrl GoogleDriveRepository::api(const QByteArray& pathAndQuery) const {
    return QUrl::fromEncoded(apiBase_ + pathAndQuery, QUrl::StrictMode);
}

QByteArray GoogleDriveRepository::itemPath(const QString& id) const {
    return "/drive/v3/files/" + driveComponent(id);
}

HttpClient& GoogleDriveRepository::plain() const {
    if (!services().plainClient) throw std::logic_error("No client for upload addresses");
    return *services().plainClient;
}

// An unset factory and a factory that returns no client end in the same error. The first is tested
// because calling an empty std::function would throw an error that says less.
HttpClient& GoogleDriveRepository::authorised() const {
    HttpClient* client =
        services().connectionClient ? services().connectionClient(tenantId()) : nullptr;
    if (!client) throw std::logic_error("The library has no HTTP client");
    return *client;
}

// The login serves as both email and id, just as gdrive::fileUser() uses the email as id, so the
// same person gets the same id from either source.
FileUser GoogleDriveRepository::currentUser() const {
    FileUser user;
    user.email = userLogin_;
    user.id = userLogin_;
    user.displayName = userName_;
    return user;
}

// The other requests of this code, get() and sendJson() included, go through here, so callers can
// rely on a 2xx status and need no check of their own.
QCoro::Task<HttpResponse> GoogleDriveRepository::send(HttpRequest request) {
    HttpResponse answer = co_await authorised().send(std::move(request));
    if (answer.status < 200 || answer.status >= 300) {
        // The message is read in its own statement because the next one moves the answer into the
        // error. A body without a message gives an empty text.
        const QString message = gdrive::errorMessage(answer.body).value_or(QString());
        throw HttpStatusError(std::move(answer), message);
    }
    co_return answer;
}

QCoro::Task<HttpResponse> GoogleDriveRepository::get(QUrl url) {
    HttpRequest request;
    request.url = std::move(url);
    co_return co_await send(std::move(request));
}

// Takes the body as finished bytes, since the JSON is put together outside the coroutines.
QCoro::Task<HttpResponse> GoogleDriveRepository::sendJson(QByteArray method, QUrl url,
                                                          QByteArray body) {
    HttpRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.body = std::move(body);
    request.setHeader("Content-Type", "application/json;charset=UTF-8");
    co_return co_await send(std::move(request));
}

QCoro::Task<FileManagerFile> GoogleDriveRepository::fetchFile(QString id) {
    const HttpResponse answer = co_await get(api(itemPath(id) + "?" + driveKItemFields));
    // The context supplies what the resource may lack: the user to name when it has no usable
    // editor, and the web address for image links.
    co_return gdrive::file(gdrive::objectOf(answer.body), {currentUser(), webBase_});
}

QCoro::Task<FileManagerDirectory> GoogleDriveRepository::fetchDirectory(QString id) {
    const HttpResponse answer = co_await get(api(itemPath(id) + "?" + driveKItemFields));
    co_return gdrive::directory(gdrive::objectOf(answer.body), {currentUser(), webBase_});
}

// The parameters are taken by value so that they live in the coroutine's frame; a reference to a
// caller's temporary could dangle after the request suspends.
QCoro::Task<GoogleDriveRepository::Listing> GoogleDriveRepository::listPage(
    QString folderId, QString order, std::optional<QString> pageToken) {
    // Every page of one listing repeats the same condition and order: the service takes a
    // page token only with them.
    QByteArray query = "?q=" + driveComponent(inFolderQuery(folderId)) + "&" + driveKListFields +
                       "&orderBy=" + driveComponent(order) + "&pageSize=1000";
    // Escaped like any other value, since a token may hold characters with a meaning in a query.
    if (pageToken) query += "&pageToken=" + driveComponent(*pageToken);
    const HttpResponse answer = co_await get(api("/drive/v3/files" + query));
    co_return Listing{
        gdrive::listingPage(gdrive::objectOf(answer.body), {currentUser(), webBase_})};
}

QCoro::Task<FileManagerDirectory> GoogleDriveRepository::getRoot(std::optional<QString>) {
    // Listed by the root's own id, which later pages of the listing repeat.
    const FileManagerFile root = co_await fetchFile(QStringLiteral("root"));
    // Listed without a sort, which means "folder,name desc". A later loadMore() has to be given a
    // sort that leads to the same order, or the page token wouldn't match its listing.
    Listing listing = co_await listPage(root.id, orderBy(std::nullopt), {});
    FileManagerDirectory folder;
    folder.name = info().lib.name;
    folder.id = root.id;
    folder.isRoot = true;
    // The root shows the current time as both of its dates, not the dates of the fetched item.
    folder.lastModified = DateTime::nowLocal(clock());
    folder.creatad = folder.lastModified;
    folder.size = root.size;
    folder.canWrite = true;
    folder.isNew = false;
    folder.directories = ItemList<FileManagerDirectory>(std::move(listing.page.directories));
    folder.files = ItemList<FileManagerFile>(std::move(listing.page.files));
    folder.repositoryNextLink = std::move(listing.page.nextPageToken);
    co_return folder;
}

// Replaces the folder's children and its next link together, so a link never outlives the listing
// it belongs to; the folder's other data stay as they were passed in.
QCoro::Task<FileManagerDirectory> GoogleDriveRepository::getDirectory(
    FileManagerDirectory folder, std::optional<int>, std::optional<QString>,
    std::optional<SortDescription> sort) {
    Listing listing = co_await listPage(folder.id, orderBy(sort), {});
    folder.directories = ItemList<FileManagerDirectory>(std::move(listing.page.directories));
    folder.files = ItemList<FileManagerFile>(std::move(listing.page.files));
    folder.repositoryNextLink = std::move(listing.page.nextPageToken);
    co_return folder;
}

QCoro::Task<FileManagerDirectory> GoogleDriveRepository::loadMore(
    FileManagerDirectory folder, std::optional<SortDescription> sort) {
    // Nothing is requested when the listing has already ended: no link and an empty link both
    // count as the end.
    if (!folder.repositoryNextLink || folder.repositoryNextLink->isEmpty()) co_return folder;
    // Copied because the guard below compares the token just followed with the new one, and the
    // member is overwritten there.
    const QString followed = *folder.repositoryNextLink;
    Listing listing = co_await listPage(folder.id, orderBy(sort), followed);
    // Has to be taken before the appends, which move the page's contents away.
    const bool addedNew = listing.page.size() > 0;
    folder.directories.append(std::move(listing.page.directories));
    folder.files.append(std::move(listing.page.files));
    // A repeated token or an empty page would page forever.
    folder.repositoryNextLink = PageLinkGuard::next(followed, listing.page.nextPageToken, addedNew);
    co_return folder;
}

// Looks for one item by exact name in a folder, or in the root without a parent. The service
// allows several items of the same name, and just the first one returned is used. The entry comes
// back as JSON text, which the two callers below parse and map to a folder or a file.
QCoro::Task<std::optional<QByteArray>> GoogleDriveRepository::firstNamed(
    std::optional<QString> parentId, QString name, bool folder) {
    const QString condition =
        QStringLiteral("(%1 in parents) and name = %2 and mimeType %3 %4 and trashed = false")
            .arg(queryLiteral(parentId.value_or(QStringLiteral("root"))), queryLiteral(name),
                 folder ? QStringLiteral("=") : QStringLiteral("!="),
                 queryLiteral(QString::fromLatin1(gdrive::kFolderType)));
    const HttpResponse answer = co_await get(
        api("/drive/v3/files?q=" + driveComponent(condition) + "&" + driveKListFields));
    const std::optional<json> first = gdrive::firstEntry(gdrive::objectOf(answer.body));
    if (!first) co_return std::nullopt;
    co_return QByteArray::fromStdString(first->dump());
}

QCoro::Task<std::optional<FileManagerDirectory>> GoogleDriveRepository::checkIfFolderWithNameExists(
    std::optional<QString> parentId, QString name) {
    const auto found = co_await firstNamed(std::move(parentId), std::move(name), true);
    if (!found) co_return std::nullopt;
    co_return gdrive::directory(gdrive::objectOf(*found), {currentUser(), webBase_});
}

// Looks at non-folders alone, so a folder of the same name doesn't count as a conflict.
QCoro::Task<std::optional<FileManagerFile>> GoogleDriveRepository::checkIfFileWithNameExists(
    std::optional<QString> parentId, QString name) {
    const auto found = co_await firstNamed(std::move(parentId), std::move(name), false);
    if (!found) co_return std::nullopt;
    co_return gdrive::file(gdrive::objectOf(*found), {currentUser(), webBase_});
}

// Tries the numbers 1 to 99 in turn, with one request for each. If 1 and 2 are taken, the third
// request finds the name free and that candidate is returned; if all 99 are taken, the result is
// empty.
QCoro::Task<std::optional<QString>> GoogleDriveRepository::getNewFilenameForExistingFile(
    QString parentId, QString name) {
    for (int n = 1; n <= 99; ++n) {
        const QString candidate = numberedName(name, n);
        const auto taken = co_await checkIfFileWithNameExists(parentId, candidate);
        if (!taken) co_return candidate;
    }
    co_return std::nullopt;
}

QStringList GoogleDriveRepository::pathComponents(const QString& path, bool) const {
    // Needed because splitting an empty text gives one empty name, not an empty list.
    if (path.isEmpty()) return {};
    return path.split(QLatin1Char('/'));
}

// Goes down from the root one name at a time, with one search per level: for A/B it finds A in the
// root, then B by A's id. The first missing level ends the walk. *found tells a real result from
// the blank folder returned otherwise; an empty list of names counts as not found.
QCoro::Task<FileManagerDirectory> GoogleDriveRepository::walk(QStringList names, bool* found) {
    *found = false;
    const FileManagerDirectory none;
    std::optional<FileManagerDirectory> current;
    for (const QString& name : names) {
        std::optional<QString> parentId;
        if (current) parentId = current->id;
        current = co_await checkIfFolderWithNameExists(parentId, name);
        if (!current) co_return none;
    }
    if (!current) co_return none;
    *found = true;
    co_return *current;
}

QCoro::Task<std::optional<FileManagerDirectory>> GoogleDriveRepository::getDirectoryByPath(
    QStringList names) {
    bool found = false;
    FileManagerDirectory folder = co_await walk(std::move(names), &found);
    if (!found) co_return std::nullopt;
    // The walk yields a folder without children, so its contents are listed in a further request.
    co_return co_await getDirectory(std::move(folder));
}

// An empty path means the root, and a path that doesn't exist gives an empty list, not an error.
// The subfolders come from the first page of the listing, which holds up to 1000 entries with
// files counted in.
QCoro::Task<std::vector<FileManagerDirectory>> GoogleDriveRepository::listFolderByPath(
    QString path, std::optional<QString>) {
    FileManagerDirectory listed;
    if (path.isEmpty()) {
        listed = co_await getRoot();
    } else {
        bool found = false;
        FileManagerDirectory folder = co_await walk(pathComponents(path, false), &found);
        if (!found) co_return std::vector<FileManagerDirectory>{};
        listed = co_await getDirectory(std::move(folder));
    }
    co_return std::vector<FileManagerDirectory>(listed.directories.begin(),
                                                listed.directories.end());
}

// Reads the folder's own data and doesn't list its children.
QCoro::Task<std::optional<FileManagerDirectory>> GoogleDriveRepository::getEmptyDirectory(
    QString folderId) {
    co_return co_await fetchDirectory(std::move(folderId));
}

QCoro::Task<std::optional<FileManagerFile>> GoogleDriveRepository::getFile(QString fileId) {
    co_return co_await fetchFile(std::move(fileId));
}

QCoro::Task<std::optional<FileManagerFile>> GoogleDriveRepository::getFileById(QString fileId) {
    co_return co_await fetchFile(std::move(fileId));
}

QCoro::Task<FileManagerDirectory> GoogleDriveRepository::createDirectory(
    QString name, std::optional<FileManagerDirectory> parent) {
    const QString parentId = parent ? parent->id : QStringLiteral("root");
    const HttpResponse answer =
        co_await sendJson("POST", api("/drive/v3/files"), driveNewFolderBody(name, parentId));
    // Just the id is taken from the answer, because the request doesn't ask for the mapped fields;
    // the folder is then read again with all of them.
    const QString id = QString::fromStdString(
        jsonValue<std::string>(gdrive::objectOf(answer.body), "id", std::string()));
    if (id.isEmpty()) throw HttpStatusError(answer, QStringLiteral("The new folder has no id"));
    co_return co_await fetchDirectory(id);
}

QCoro::Task<std::optional<AnyItem>> GoogleDriveRepository::renameItem(bool isFolder, QString itemId,
                                                                      QString newName) {
    // The answer is dropped and the item read again, so the caller gets the state the service has
    // stored.
    co_await sendJson("PATCH", api(itemPath(itemId)), driveNameBody(newName));
    if (isFolder) co_return AnyItem(co_await fetchDirectory(itemId));
    co_return AnyItem(co_await fetchFile(itemId));
}

QCoro::Task<std::optional<FileManagerFile>> GoogleDriveRepository::moveFile(
    QString fileId, QString targetFolderId) {
    // Read first because the move has to name the parent to remove. Moving a file from folder P to
    // Q sends removeParents=P and addParents=Q in one request, so the file is not left without a
    // parent in between.
    const FileManagerFile before = co_await fetchFile(fileId);
    co_await sendJson("PATCH",
                      api(itemPath(fileId) + "?removeParents=" + driveComponent(before.parentId) +
                          "&addParents=" + driveComponent(targetFolderId)),
                      driveNameBody(std::nullopt));
    co_return co_await fetchFile(fileId);
}

QCoro::Task<std::optional<FileManagerDirectory>> GoogleDriveRepository::moveDirectory(
    QString folderId, QString folderName, QString targetFolderId) {
    const FileManagerDirectory before = co_await fetchDirectory(folderId);
    // A given name renames the folder in the same request as the move; an empty one is sent as
    // null.
    const std::optional<QString> name =
        folderName.isEmpty() ? std::nullopt : std::optional<QString>(folderName);
    co_await sendJson("PATCH",
                      api(itemPath(folderId) + "?removeParents=" +
                          driveComponent(before.parentId.value_or(QStringLiteral("root"))) +
                          "&addParents=" + driveComponent(targetFolderId)),
                      driveNameBody(name));
    co_return co_await fetchDirectory(folderId);
}

// The service deletes at once, past the trash, and a folder takes its contents with it. A refusal
// surfaces as the error thrown by send().
QCoro::Task<void> GoogleDriveRepository::deleteItem(QString itemId, bool) {
    HttpRequest request;
    request.method = "DELETE";
    request.url = api(itemPath(itemId));
    co_await send(std::move(request));
}

}  // namespace corvanta
