// Microsoft Graph: addresses, listing, navigation and item changes.
#include <QDebug>
#include <QRegularExpression>
#include <algorithm>

#include "features/file_manager/utils/item_names.h"
#include "features/storage/repositories/sharepoint_mapping.h"
#include "features/storage/repositories/sharepoint_repository.h"
#include "utils/auth/client/http_status_error.h"
#include "utils/record_fields.h"

namespace corvanta {
namespace {

// Properties asked for each item when the web address is not needed. getFile, listFolderByPath and
// firstNamed use this list.
const QByteArray kShortSelect =
    "id,createdDateTime,lastModifiedDateTime,name,size,folder,parentReference,createdBy,"
    "lastModifiedBy";
// Built from the list above when the program starts, so it must stay below it: constants in one
// source file are initialised in the order they are written.
const QByteArray kFullSelect = kShortSelect + ",webUrl";

// One component of an address, every reserved character escaped.
QByteArray component(const QString& text) {
    return QUrl::toPercentEncoding(text);
}

// An OData string literal (quotes doubled), escaped for a query.
QByteArray literal(const QString& text) {
    // Quotes are doubled before escaping, because afterwards each one reads %27 and the
    // replacement would find none. O'Brien becomes 'O''Brien' and then %27O%27%27Brien%27.
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return component(QLatin1Char('\'') + quoted + QLatin1Char('\''));
}

// Folder names as the service keeps them: no line breaks, single inner blanks, trimmed, without
// one trailing dot.
QString cleanFolderName(QString name) {
    // Line breaks are removed, not turned into blanks, so a name split over two lines is joined
    // without a gap. Trimming comes before the dot test, so a dot followed by blanks is still
    // found: "Q1  plan. " becomes "Q1 plan." and then "Q1 plan". Of two trailing dots one stays.
    name.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    static const QRegularExpression blanks(QStringLiteral(" {2,}"));
    name.replace(blanks, QStringLiteral(" "));
    name = name.trimmed();
    if (name.endsWith(QLatin1Char('.'))) name.chop(1);
    return name;
}

// Gives an empty text when the body holds no message, which renameItem uses to fall back on its
// own wording.
QString serviceMessage(const HttpResponse& answer) {
    return graph::errorMessage(answer.body).value_or(QString());
}

// The id and name of item answers, read as each answer needs them.
struct SharepointListingItem {
    QString id, name;
    std::optional<QString> webUrl;
};
// There is one table per kind of answer because each request selects different properties. A
// single table would demand fields that some answers were never asked to contain.
constexpr auto kSharepointListingIdFields =
    fields::table("GraphItemId", fields::field("id", &SharepointListingItem::id));
constexpr auto kSharepointListingNamedFields =
    fields::table("GraphItemName", fields::field("name", &SharepointListingItem::name),
                  fields::field("id", &SharepointListingItem::id));
// webUrl is optional here, so an answer without it still reads and leaves the value unset.
constexpr auto kSharepointListingWebFields = fields::table(
    "GraphItemWeb", fields::field("webUrl", &SharepointListingItem::webUrl, fields::optional));

// Text that does not parse, and valid JSON that is an array or a plain value, both end in
// GraphAnswerError, so callers can look up keys without testing the type again.
json objectOf(const HttpResponse& answer) {
    auto body = parseJson(answer.body);
    if (!body || !body->is_object())
        throw GraphAnswerError("The service's answer is not a JSON object");
    return std::move(*body);
}

// The page of a listing answer, read entry by entry; with `known`, as graph::listingPage.
graph::ListingPage listingPageOf(const HttpResponse& answer, QSet<QString>* known) {
    std::optional<graph::ListingPage> page = graph::listingPage(answer.body, known);
    if (!page) throw GraphAnswerError("The service's answer is not a JSON object");
    return std::move(*page);
}

// The answer when its status is one of `accepted` (2xx when empty); else HttpStatusError with
// the service's message.
HttpResponse acceptedAnswer(HttpResponse answer, const QList<int>& accepted) {
    // A given list replaces the 2xx range instead of adding to it: with 200, 201 and 423 accepted,
    // a 204 counts as a failure.
    const bool ok = accepted.isEmpty() ? answer.status >= 200 && answer.status < 300
                                       : accepted.contains(answer.status);
    if (!ok) {
        // The message is read first, because the next statement moves the answer into the
        // exception.
        const QString message = serviceMessage(answer);
        throw HttpStatusError(std::move(answer), message);
    }
    return answer;
}

// Requests that may change items make the pages asked for ahead outdated; send uses this test to
// decide whether to drop them.
bool changesItems(const HttpRequest& request) {
    return request.method != "GET" && request.method != "HEAD";
}

// The next-page link of a listing answer as its text spells it, read without parsing the answer;
// none when there is none or it is written with escapes. Only a guess: the parsed page decides.
std::optional<QString> peekedNextLink(const QByteArray& body) {
    // Takes the first place where the quoted key occurs in the raw bytes, at whatever depth. A
    // wrong hit is harmless to the listing, since keepAhead discards a page whose link differs
    // from the parsed one.
    static const QByteArray key = "\"@odata.nextLink\"";
    const qsizetype at = body.indexOf(key);
    if (at < 0) return std::nullopt;
    qsizetype i = at + key.size();
    // JSON allows these four blank characters before and after the colon, so they are skipped in
    // both places.
    const auto blanks = [&] {
        while (i < body.size() &&
               (body[i] == ' ' || body[i] == '\n' || body[i] == '\r' || body[i] == '\t'))
            ++i;
    };
    blanks();
    if (i >= body.size() || body[i] != ':') return std::nullopt;
    ++i;
    blanks();
    if (i >= body.size() || body[i] != '"') return std::nullopt;
    const qsizetype start = i + 1;
    // The first quote is taken as the end of the text. If it were an escaped quote, the backslash
    // before it would lie inside the text, and the test below turns such a link down.
    const qsizetype end = body.indexOf('"', start);
    if (end < 0) return std::nullopt;
    const QByteArrayView text(body.constData() + start, end - start);
    if (text.contains('\\')) return std::nullopt;
    return QString::fromUtf8(text);
}

// How many folders keep a page asked for ahead.
constexpr std::size_t kFoldersAhead = 4;

// Statuses taken as answers (GCC 12 mishandles braced lists inside coroutines).
const QList<int> kFolderAnswers{200, 201, 423};

// The "fail" behaviour tells the service to refuse a name that is already taken, rather than
// replace the folder or pick another name.
QByteArray newFolderBody(const QString& name) {
    return QByteArray::fromStdString(json{
        {"name", name}, {"folder", json::object()}, {"@microsoft.graph.conflictBehavior", "fail"}}
                                         .dump());
}

QByteArray renameBody(const QString& name) {
    return QByteArray::fromStdString(json{{"name", name}}.dump());
}

// Matches the filter anywhere in the name, ignoring case: "port" keeps "Report.docx".
bool keepsFile(const FileManagerFile& file, const QString& filter) {
    return file.name.toLower().contains(filter.toLower());
}

}  // namespace

// Keys are lower case and include the dot. The map compares exactly, so ".DOCX" has no entry and
// an extension must be lowered before it is looked up.
const std::map<QString, QString> SharePointRepository::officeSchemes = {
    {QStringLiteral(".docx"), QStringLiteral("ms-word:")},
    {QStringLiteral(".doc"), QStringLiteral("ms-word:")},
    {QStringLiteral(".xlsx"), QStringLiteral("ms-excel:")},
    {QStringLiteral(".xls"), QStringLiteral("ms-excel:")},
    {QStringLiteral(".pptx"), QStringLiteral("ms-powerpoint:")},
    {QStringLiteral(".ppt"), QStringLiteral("ms-powerpoint:")},
};

// The parameter `services` hides the method of the same name and has already been moved into the
// base class, so the base address is read through this->services().
SharePointRepository::SharePointRepository(DocumentLibraryInfo info, QString connectionKey,
                                           RepositoryServices services)
    : CloudRepository(std::move(info), std::move(services)),
      connectionKey_(std::move(connectionKey)),
      baseUrl_(this->services().graphBaseUrl),
      pageLinks_(baseUrl_) {
    // api() appends its path directly to this address, so a closing slash is required: "/graph"
    // becomes "/graph/", which leads to "/graph/v1.0/".
    if (!baseUrl_.path().endsWith(QLatin1Char('/')))
        baseUrl_.setPath(baseUrl_.path() + QLatin1Char('/'));
    // The guard was first built from the address as given and is rebuilt here, so that it judges
    // links by the same address the requests use.
    pageLinks_ = PageLinkGuard(baseUrl_);
}

// The kind of library follows from the prefix of the connection key alone; the comparison is
// case-sensitive.
bool SharePointRepository::isPersonal() const {
    return connectionKey_.startsWith(QLatin1String("OneDrive"));
}

// For a personal library the word "me" takes the place of the library id, and drivePrefix tests
// for that word.
QString SharePointRepository::driveId() const {
    return isPersonal() ? QStringLiteral("me") : info().lib.id;
}

// The argument must already be escaped, as component() and literal() do. Strict mode does not
// repair bad characters but yields an invalid address.
QUrl SharePointRepository::api(const QByteArray& pathAndQuery) const {
    return QUrl::fromEncoded(baseUrl_.toEncoded() + "v1.0/" + pathAndQuery, QUrl::StrictMode);
}

// A personal library has two spellings: "me/drive/" when personalForm is set, otherwise
// "drives/me/". For other libraries the flag changes nothing.
QByteArray SharePointRepository::drivePrefix(bool personalForm) const {
    if (personalForm && driveId() == QLatin1String("me")) return "me/drive/";
    return "drives/" + component(driveId()) + "/";
}

// The id may also be the word "root", which the service takes as the top folder; firstNamed and
// createDirectory rely on this.
QByteArray SharePointRepository::itemPath(const QString& id, bool personalForm) const {
    return drivePrefix(personalForm) + "items/" + component(id);
}

HttpClient& SharePointRepository::plain() const {
    if (!services().plainClient) throw std::logic_error("No client for pre-authorised addresses");
    return *services().plainClient;
}

// The client is looked up by tenant on each call. A missing lookup function and a lookup that
// returns null both end in the same logic_error.
HttpClient& SharePointRepository::authorised() const {
    HttpClient* client =
        services().connectionClient ? services().connectionClient(tenantId()) : nullptr;
    if (!client) throw std::logic_error("The library has no HTTP client");
    return *client;
}

// Pages asked for ahead are dropped before a changing request goes out, because they could still
// show the items as they were. Arguments are taken by value, so they live in the coroutine's frame
// across the wait.
QCoro::Task<HttpResponse> SharePointRepository::send(HttpRequest request, QList<int> accepted) {
    if (changesItems(request)) dropPagesAhead();
    HttpResponse answer = co_await authorised().send(std::move(request));
    co_return acceptedAnswer(std::move(answer), accepted);
}

// Reads an address and insists on a 2xx status and a JSON object; anything else leaves as an
// exception.
QCoro::Task<json> SharePointRepository::getObject(QUrl url) {
    HttpRequest request;
    request.url = std::move(url);
    const HttpResponse answer = co_await send(std::move(request));
    co_return objectOf(answer);
}

QCoro::Task<json> SharePointRepository::sendJson(QByteArray method, QUrl url, json body,
                                                 QList<int> accepted, HttpHeaders headers) {
    HttpRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.headers = std::move(headers);
    request.body = QByteArray::fromStdString(body.dump());
    request.setHeader("Content-Type", "application/json");
    const HttpResponse answer = co_await send(std::move(request), std::move(accepted));
    // Answers without a body (204) read as an empty object.
    if (answer.body.trimmed().isEmpty()) co_return json::object();
    json object = objectOf(answer);
    // Lets the caller tell accepted statuses apart, such as 200 from 201. The empty object
    // returned for an answer without a body does not carry this key.
    object["@status"] = answer.status;
    co_return object;
}

// Fetches one page of a folder, using the request already under way when it matches. `link` is the
// next-page link being followed, or none for a first page, in which case a page asked for ahead is
// discarded and `url` is requested.
QCoro::Task<HttpResponse> SharePointRepository::listingAnswer(QString folderId,
                                                              std::optional<QString> link,
                                                              QUrl url) {
    // The folder's page asked for ahead is this one or no longer wanted.
    std::optional<QCoro::Task<HttpResponse>> asked;
    const auto it = std::find_if(pagesAhead_.begin(), pagesAhead_.end(),
                                 [&](const PageAhead& p) { return p.folderId == folderId; });
    if (it != pagesAhead_.end()) {
        if (link && it->link == *link) asked = std::move(it->answer).answer();
        // The entry is removed before the wait below. Other calls may change pagesAhead_ while
        // this one is suspended, which would leave the iterator invalid.
        pagesAhead_.erase(it);
    }
    HttpResponse answer;
    if (asked) {
        answer = co_await std::move(*asked);
    } else {
        HttpRequest request;
        request.url = std::move(url);
        answer = co_await authorised().send(std::move(request));
    }
    // Both ways end here because neither has checked the status yet: the request sent ahead and
    // the direct one go straight to the client, not through send.
    co_return acceptedAnswer(std::move(answer), {});
}

// Starts the request for the next page from the raw text of the current one, so that it runs while
// the current page is parsed. `followed` is the link that led to this page, or none for a first
// page, which then matches no link.
std::optional<SharePointRepository::PageAhead> SharePointRepository::askAhead(
    const QString& folderId, const QByteArray& body, const std::optional<QString>& followed) {
    std::optional<QString> link = peekedNextLink(body);
    // A page that links to itself ends the listing.
    if (!link || link == followed) return std::nullopt;
    HttpRequest request;
    request.url = QUrl(*link, QUrl::StrictMode);
    // Nothing is sent to an address outside the service.
    if (!pageLinks_.owns(request.url)) return std::nullopt;
    // The function captures the client pointer and not the repository, so the client has to
    // outlive the request.
    HttpClient* client = &authorised();
    return PageAhead{folderId, std::move(*link),
                     RequestAhead<HttpResponse>(std::move(request), [client](HttpRequest r) {
                         return client->send(std::move(r));
                     })};
}

// Decides whether the guessed request is worth keeping once the page is parsed and the real next
// link is known.
void SharePointRepository::keepAhead(const QString& folderId, std::optional<PageAhead> ahead,
                                     const std::optional<QString>& next) {
    // The folder's older entry goes even if nothing replaces it, which keeps at most one page per
    // folder.
    std::erase_if(pagesAhead_, [&](const PageAhead& p) { return p.folderId == folderId; });
    // The guess must equal the parsed link; a finished listing has none, and its request is
    // dropped.
    if (!ahead || !next || *next != ahead->link) return;
    // New entries join at the back, so the front is the oldest. With four folders kept, a fifth
    // pushes out the first.
    if (pagesAhead_.size() >= kFoldersAhead) pagesAhead_.erase(pagesAhead_.begin());
    pagesAhead_.push_back(std::move(*ahead));
}

// Lists the first page of a folder. Passing no link makes listingAnswer forget a page kept from an
// earlier listing of the same folder.
QCoro::Task<FileManagerDirectory> SharePointRepository::listInto(FileManagerDirectory folder,
                                                                 QUrl url,
                                                                 std::optional<QString> filter) {
    const HttpResponse answer = co_await listingAnswer(folder.id, std::nullopt, std::move(url));
    // The next page is asked for before this one is read.
    std::optional<PageAhead> ahead = askAhead(folder.id, answer.body, std::nullopt);
    co_return fillListing(std::move(folder), answer, filter, std::move(ahead));
}

FileManagerDirectory SharePointRepository::fillListing(FileManagerDirectory folder,
                                                       const HttpResponse& answer,
                                                       const std::optional<QString>& filter,
                                                       std::optional<PageAhead> ahead) {
    QSet<QString> known;
    graph::ListingPage page = listingPageOf(answer, &known);
    // The filter applies to the files of this page; folders stay. `known` was filled before, so it
    // also holds the ids of files removed here.
    if (filter && !filter->isEmpty())
        std::erase_if(page.files, [&](const FileManagerFile& f) { return !keepsFile(f, *filter); });
    folder.directories = ItemList<FileManagerDirectory>(std::move(page.directories));
    folder.files = ItemList<FileManagerFile>(std::move(page.files));
    folder.repositoryNextLink = page.nextLink;
    // The ids are needed only if another page can follow. The count is taken after both lists are
    // set, because loadMore later passes the folder's count to find this listing again.
    if (page.nextLink)
        knownIds_.start(folder.id, *page.nextLink, folder.totalElemts(), std::move(known));
    keepAhead(folder.id, std::move(ahead), folder.repositoryNextLink);
    return folder;
}

// Lists the top folder with two requests side by side, one for its id and size and one for its
// children. The children go through send, since the folder id that listingAnswer needs is not
// known yet.
QCoro::Task<FileManagerDirectory> SharePointRepository::getRoot(std::optional<QString> filter) {
    QByteArray query = "?select=" + kFullSelect;
    // Here the service filters by the start of the name, as in startswith(name, 're'). That is why
    // fillListing gets no filter below, unlike the listing of other folders.
    if (filter && !filter->isEmpty())
        query += "&$filter=" + component("startswith(name, ") + literal(*filter) + component(")");
    // The children do not depend on the root's answer: both requests go out together.
    HttpRequest childrenRequest;
    childrenRequest.url = api(drivePrefix() + "root/children" + query);
    // A QCoro task starts running when it is created, so this request is already under way while
    // the root is awaited.
    QCoro::Task<HttpResponse> children = send(std::move(childrenRequest));
    json root;
    // C++ does not allow co_await inside a catch block, so the error is stored and handled after
    // it.
    std::exception_ptr failure;
    try {
        root = co_await getObject(api(drivePrefix() + "root?select=id,size"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The children's request ends before the error goes on, so that nothing outlives the
        // listing that asked for it.
        try {
            // An error of this second request is swallowed, and the caller sees the first one.
            co_await children;
        } catch (...) {
        }
        std::rethrow_exception(failure);
    }
    FileManagerDirectory folder;
    folder.name = info().lib.name;
    folder.id = fields::read<SharepointListingItem>(kSharepointListingIdFields, root).id;
    folder.isRoot = true;
    // The root request selects just id and size, so both dates are set to the present time.
    folder.lastModified = DateTime::nowLocal(clock());
    folder.creatad = folder.lastModified;
    folder.size = jsonValue<qint64>(root, "size", 0);
    // The root pages like any folder.
    const HttpResponse listed = co_await children;
    std::optional<PageAhead> ahead = askAhead(folder.id, listed.body, std::nullopt);
    co_return fillListing(std::move(folder), listed, std::nullopt, std::move(ahead));
}

// Lists the first page of a folder by its id. Any given listPosition, whatever its number, asks
// for pages of up to 1500 entries.
QCoro::Task<FileManagerDirectory> SharePointRepository::getDirectory(
    FileManagerDirectory folder, std::optional<int> listPosition, std::optional<QString> filter,
    std::optional<SortDescription> sort) {
    QByteArray query = "?select=" + kFullSelect;
    if (listPosition) query += "&top=1500";
    // Sorting by name is the one order passed on; for another column the query names no order.
    // "name desc" holds a blank and is therefore escaped.
    if (sort && sort->column == QLatin1String("name"))
        query += "&$orderby=" +
                 component(sort->ascending ? QStringLiteral("name") : QStringLiteral("name desc"));
    // The address is built in its own statement because it needs folder.id, and the next one moves
    // the folder away.
    const QUrl url = api(itemPath(folder.id) + "/children" + query);
    co_return co_await listInto(std::move(folder), url, std::move(filter));
}

// Appends the next page to a folder that was listed before, and returns the folder unchanged when
// it has no next link. The sort argument is unused, as the link itself continues the earlier
// query.
QCoro::Task<FileManagerDirectory> SharePointRepository::loadMore(FileManagerDirectory folder,
                                                                 std::optional<SortDescription>) {
    if (!folder.repositoryNextLink) co_return folder;
    // A copy is kept because the folder's own link is overwritten below, while the old one is
    // still needed to judge the new one.
    const QString followed = *folder.repositoryNextLink;
    // Nothing is sent to an address outside the service.
    QUrl url = pageLinks_.follow(followed);
    const HttpResponse listed = co_await listingAnswer(folder.id, followed, std::move(url));
    std::optional<PageAhead> ahead = askAhead(folder.id, listed.body, followed);
    QSet<QString> added;
    graph::ListingPage page = listingPageOf(listed, &added);
    // The set is found by folder, link and entry count; the callback can rebuild it from the
    // entries already in the folder. The reference is taken after the last wait, so no other call
    // can run while it is in use.
    QSet<QString>& known =
        knownIds_.forListing(folder.id, followed, folder.totalElemts(),
                             [&](QSet<QString>& ids) { KnownIds::collect(folder, ids); });
    // Entries listed before are dropped; `added` holds the page's ids, new or not.
    KnownIds::dropListed(known, page.directories, page.files);
    // Measured after repeats are dropped and before the lists are moved out. A page of 200 entries
    // with 3 repeats adds 197, while one made up of repeats adds nothing and gives false.
    const bool addedNew = page.size() > 0;
    folder.directories.append(std::move(page.directories));
    folder.files.append(std::move(page.files));
    folder.repositoryNextLink = PageLinkGuard::next(followed, page.nextLink, addedNew);
    // Must follow the appends, so that the stored count includes the new entries and the next call
    // finds the same listing.
    knownIds_.advance(folder.id, folder.repositoryNextLink, folder.totalElemts());
    keepAhead(folder.id, std::move(ahead), folder.repositoryNextLink);
    co_return folder;
}

QCoro::Task<std::optional<FileManagerDirectory>> SharePointRepository::getDirectoryByPath(
    QStringList names) {
    QByteArrayList parts;
    // Each name is escaped on its own, so the slashes added by the join remain separators: "A B"
    // and "C" give root:/A%20B/C: in the address.
    for (const QString& name : names) parts.append(component(name));
    const json answer = co_await getObject(
        api(drivePrefix() + "root:/" + parts.join('/') + ":?select=parentReference,name,id"));
    const std::optional<QString> parentId = graph::parentReference(answer).id;
    // Without a parent id nothing is returned and no listing is requested.
    if (!parentId) co_return std::nullopt;
    auto named = fields::read<SharepointListingItem>(kSharepointListingNamedFields, answer);
    FileManagerDirectory folder;
    folder.name = std::move(named.name);
    folder.id = std::move(named.id);
    folder.parentId = parentId;
    folder.lastModified = DateTime::nowLocal(clock());
    folder.creatad = folder.lastModified;
    co_return co_await getDirectory(std::move(folder));
}

// Returns the subfolders of the first page, found by id when one is given, otherwise by path.
// Standard exceptions are logged and give an empty list, so a caller cannot tell a failure from a
// folder without subfolders.
QCoro::Task<std::vector<FileManagerDirectory>> SharePointRepository::listFolderByPath(
    QString path, std::optional<QString> id) {
    try {
        if (id) {
            const auto folder = co_await getEmptyDirectory(*id);
            if (!folder) co_return std::vector<FileManagerDirectory>{};
            const FileManagerDirectory listed = co_await getDirectory(*folder);
            co_return std::vector<FileManagerDirectory>(listed.directories.begin(),
                                                        listed.directories.end());
        }
        QByteArrayList parts;
        for (const QString& name : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
            parts.append(component(name));
        // The colon form needs at least one name, so an empty path or "/" uses root/children,
        // while "a/b" gives root:/a/b:/children.
        const QByteArray where = parts.isEmpty() ? QByteArray("root/children")
                                                 : "root:/" + parts.join('/') + ":/children";
        const json answer =
            co_await getObject(api(drivePrefix() + where + "?select=" + kShortSelect));
        graph::ListingPage page = graph::listingPage(answer);
        co_return std::move(page.directories);
    } catch (const std::exception& error) {
        qDebug().noquote() << "Folders by path:" << error.what();
        co_return std::vector<FileManagerDirectory>{};
    }
}

// Reads the folder's own properties without its children.
QCoro::Task<std::optional<FileManagerDirectory>> SharePointRepository::getEmptyDirectory(
    QString folderId) {
    const json answer = co_await getObject(api(itemPath(folderId) + "?select=" + kFullSelect));
    co_return graph::directory(answer);
}

QCoro::Task<std::optional<FileManagerFile>> SharePointRepository::getFile(QString fileId) {
    HttpRequest request;
    request.url = api(itemPath(fileId) + "?select=" + kShortSelect);
    const HttpResponse answer = co_await send(std::move(request));
    // send has already thrown for statuses outside 2xx, so this concerns other successes, such as
    // a 204 without a body to parse.
    if (answer.status != 200) co_return std::nullopt;
    co_return graph::file(objectOf(answer));
}

QCoro::Task<std::optional<FileManagerFile>> SharePointRepository::getFileById(QString fileId) {
    const json answer = co_await getObject(api(itemPath(fileId) + "?select=" + kFullSelect));
    co_return graph::file(answer);
}

// Takes two steps: the item's answer supplies the parent's id and path, then getDirectory lists
// that parent.
QCoro::Task<std::optional<FileManagerDirectory>> SharePointRepository::getParent(QString itemId) {
    const json answer =
        co_await getObject(api(itemPath(itemId) + "?select=parentReference,webUrl"));
    const graph::ParentReference parent = graph::parentReference(answer);
    if (!parent.id) co_return std::nullopt;
    FileManagerDirectory folder;
    folder.name = QStringLiteral("name");
    folder.id = *parent.id;
    folder.path = parent.path.value_or(QString());
    folder.webUrl = fields::read<SharepointListingItem>(kSharepointListingWebFields, answer).webUrl;
    folder.lastModified = DateTime::nowLocal(clock());
    folder.creatad = folder.lastModified;
    co_return co_await getDirectory(std::move(folder));
}

QStringList SharePointRepository::graphPathComponents(const QString& path) {
    const qsizetype at = path.indexOf(QLatin1String("root:"));
    // Skips the five characters of "root:", so "/drive/root:/A/B" gives A and B, and a path that
    // ends there gives an empty list. Without the marker the whole path is split.
    const QString rest = at < 0 ? path : path.mid(at + 5);
    return rest.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

QStringList SharePointRepository::pathComponents(const QString& path, bool) const {
    return graphPathComponents(path);
}

// Finds a child by exact name with a filter run by the service, and returns the first match as raw
// JSON, so that the folder and file checks can each map it their own way. Without a parent the top
// folder is searched.
QCoro::Task<std::optional<json>> SharePointRepository::firstNamed(std::optional<QString> parentId,
                                                                  QString name) {
    const QByteArray query =
        "?$filter=" + component("name eq ") + literal(name) + "&select=" + kShortSelect;
    HttpRequest request;
    request.url = api(itemPath(parentId.value_or(QStringLiteral("root"))) + "/children" + query);
    const HttpResponse answer = co_await send(std::move(request));
    if (answer.status != 200) co_return std::nullopt;
    const json body = objectOf(answer);
    std::vector<json> entries = graph::entries(body);
    if (entries.empty()) co_return std::nullopt;
    co_return std::optional<json>(std::move(entries.front()));
}

QCoro::Task<std::optional<FileManagerDirectory>> SharePointRepository::checkIfFolderWithNameExists(
    std::optional<QString> parentId, QString name) {
    // The name is cleaned just as createDirectory does it, so the search uses the spelling a new
    // folder would get.
    const std::optional<json> found =
        co_await firstNamed(std::move(parentId), cleanFolderName(name));
    if (!found) co_return std::nullopt;
    co_return graph::directory(*found);
}

QCoro::Task<std::optional<FileManagerFile>> SharePointRepository::checkIfFileWithNameExists(
    std::optional<QString> parentId, QString name) {
    const std::optional<json> found = co_await firstNamed(std::move(parentId), std::move(name));
    if (!found) co_return std::nullopt;
    co_return graph::file(*found);
}

// Tries the numbers 1 to 99 in turn, one request each, and returns the first name not found in the
// folder. Each candidate is made from the original name, so numbers do not pile up. None is
// returned when all 99 are taken.
QCoro::Task<std::optional<QString>> SharePointRepository::getNewFilenameForExistingFile(
    QString parentId, QString name) {
    for (int n = 1; n <= 99; ++n) {
        const QString candidate = numberedName(name, n);
        const auto taken = co_await checkIfFileWithNameExists(parentId, candidate);
        if (!taken) co_return candidate;
    }
    co_return std::nullopt;
}

QCoro::Task<FileManagerDirectory> SharePointRepository::createDirectory(
    QString name, std::optional<FileManagerDirectory> parent) {
    // A missing parent and the root folder both lead to the word "root" in place of an id.
    const QString segment = parent && !parent->isRoot ? parent->id : QStringLiteral("root");
    HttpRequest request;
    request.method = "POST";
    request.url = api(itemPath(segment, true) + "/children");
    request.body = newFolderBody(cleanFolderName(name));
    request.setHeader("Content-Type", "application/json");
    const HttpResponse answer = co_await send(std::move(request), kFolderAnswers);
    // 200 and 423 pass the check in send but end here as a runtime_error with the raw body. Other
    // statuses have already left as HttpStatusError with the service's message.
    if (answer.status != 201) throw std::runtime_error(answer.body.toStdString());
    co_return graph::directory(objectOf(answer));
}

QCoro::Task<std::optional<AnyItem>> SharePointRepository::renameItem(bool isFolder, QString itemId,
                                                                     QString newName) {
    HttpRequest request;
    request.method = "PATCH";
    request.url = api(itemPath(itemId));
    request.body = renameBody(newName);
    request.setHeader("Content-Type", "application/json");
    // Asks the service to carry out the rename even if the item is under a shared lock, as with a
    // document open for editing.
    request.setHeader("Prefer", "bypass-shared-lock");
    // This request bypasses send, so the pages asked for ahead have to be dropped here.
    dropPagesAhead();
    const HttpResponse answer = co_await authorised().send(std::move(request));
    // Any status but 200 is a failure, reported as a runtime_error with the service's message or,
    // if there is none, a text that names the status.
    if (answer.status != 200) {
        const QString message = serviceMessage(answer);
        throw std::runtime_error(
            (message.isEmpty()
                 ? QStringLiteral("The item could not be renamed (status %1)").arg(answer.status)
                 : message)
                .toStdString());
    }
    const json item = objectOf(answer);
    // The caller's flag selects the mapping; the answer is not examined for its kind.
    if (isFolder) co_return AnyItem(graph::directory(item));
    co_return AnyItem(graph::file(item));
}

// Relies on send to drop the pages asked for ahead and to throw unless the status is 2xx. The body
// is not read, so an empty answer is fine, and the flag is ignored.
QCoro::Task<void> SharePointRepository::deleteItem(QString itemId, bool) {
    HttpRequest request;
    request.method = "DELETE";
    request.url = api(itemPath(itemId));
    co_await send(std::move(request));
}

}  // namespace corvanta
