// DRACOON: addresses, mapping of nodes, listing, navigation and item changes.
#include <qcoro/qcorofuture.h>
#include <QFuture>
#include <QPromise>
#include <QRegularExpression>
#include <QThreadPool>
#include <deque>
#include <limits>
#include <unordered_set>

#include "features/file_manager/utils/item_names.h"
#include "features/storage/models/date_time_codec.h"
#include "features/storage/repositories/dracoon_repository.h"
#include "utils/auth/client/http_status_error.h"
#include "utils/auth/client/request_ahead.h"
#include "utils/record_fields.h"

namespace corvanta {
namespace {

// The server's times, read as local times of the same instant.
struct DracoonLocalDate {
    template <class J>
    static void read(const J& v, DateTime& out) {
        fields::Codec<DateTime>::read(v, out);
        // Only the local flag changes; the microseconds since the epoch, and so the instant, stay
        // as read.
        out = DateTime::fromMicroseconds(out.microsecondsSinceEpoch(), false);
    }
};

struct DracoonUser {
    std::optional<QString> email, id, firstName, lastName, avatarUuid;
};
constexpr auto kDracoonUserFields =
    fields::table("DracoonUser", fields::field("email", &DracoonUser::email, fields::optional),
                  fields::field<fields::OptionalOf<QString, DracoonIdText>>("id", &DracoonUser::id,
                                                                            fields::optional),
                  fields::field("firstName", &DracoonUser::firstName, fields::optional),
                  fields::field("lastName", &DracoonUser::lastName, fields::optional),
                  fields::field("avatarUuid", &DracoonUser::avatarUuid, fields::optional));

struct DracoonUserOf {
    template <class J>
    static void read(const J& v, FileUser& out) {
        // Checked first, so that a value of the wrong kind is reported as such and not as a user
        // with missing fields. The mapping itself is shared with searchUsers() through
        // convertJsonToFileUser().
        if (!v.is_object()) fields::expected("a user object", v);
        out = DracoonRepository::convertJsonToFileUser(v);
    }
};

struct DracoonPermissions {
    std::optional<bool> change;
};
constexpr auto kDracoonPermissionFields = fields::table(
    "DracoonPermissions", fields::field("change", &DracoonPermissions::change, fields::optional));
struct DracoonChange {
    template <class J>
    static void read(const J& v, bool& out) {
        if (!v.is_object()) fields::expected("a permissions object", v);
        // Without a "change" entry the node counts as not writable; the value ends up in canWrite
        // of files and folders.
        out = fields::read<DracoonPermissions>(kDracoonPermissionFields, v).change.value_or(false);
    }
};

// One node as the server describes it, file, folder or room alike. dracoonFileOf() and
// dracoonDirectoryOf() turn it into the program's items; referenceId is optional here because only
// files need it.
struct DracoonNode {
    QString id, name, type, parentPath;
    std::optional<QString> referenceId, parentId;
    DateTime created, modified;
    qint64 size = 0;
    FileUser createdBy, updatedBy;
    bool change = false;
};
constexpr auto kDracoonNodeFields = fields::table(
    "DracoonNode", fields::field<DracoonIdText>("id", &DracoonNode::id),
    fields::field("name", &DracoonNode::name), fields::field("type", &DracoonNode::type),
    fields::field<fields::OptionalOf<QString, DracoonIdText>>(
        "referenceId", &DracoonNode::referenceId, fields::optional),
    fields::field<fields::OptionalOf<QString, DracoonIdText>>("parentId", &DracoonNode::parentId,
                                                              fields::optional),
    fields::field("parentPath", &DracoonNode::parentPath, fields::optional),
    fields::field<DracoonLocalDate>("timestampCreation", &DracoonNode::created),
    fields::field<DracoonLocalDate>("timestampModification", &DracoonNode::modified),
    fields::field("size", &DracoonNode::size, fields::optional),
    fields::field<DracoonUserOf>("createdBy", &DracoonNode::createdBy),
    fields::field<DracoonUserOf>("updatedBy", &DracoonNode::updatedBy),
    fields::field<DracoonChange>("permissions", &DracoonNode::change));

// The type and name of a listed node, enough to sort it.
struct DracoonEntry {
    QString type, name;
};
constexpr auto kDracoonEntryFields =
    fields::table("DracoonEntry", fields::field("type", &DracoonEntry::type),
                  fields::field("name", &DracoonEntry::name));

struct DracoonPage {
    std::vector<json> items;
    std::optional<qint64> total;
};
constexpr auto kDracoonPageFields = fields::table(
    "DracoonPage", fields::field<fields::ListOf<std::vector<json>>>("items", &DracoonPage::items),
    fields::field("total", &DracoonPage::total, fields::optional));

// Rooms are treated as folders throughout: both can be listed, walked through and found by name.
bool isDracoonContainer(const QString& type) {
    return type == QLatin1String("folder") || type == QLatin1String("room");
}

// A value inside a query: every reserved character escaped.
QByteArray dracoonQueryValue(const QString& text) {
    return QUrl::toPercentEncoding(text);
}

const QByteArray kDracoonNodes = "/api/v4/nodes";

// Request bodies and answer views, built outside the coroutines: GCC 12 mishandles braced lists
// of string literals inside a coroutine.
json dracoonFolderBody(const QString& parentId, const QString& name) {
    return json{{"parentId", parentId}, {"name", name}};
}
json dracoonNameBody(const QString& name) {
    return json{{"name", name}};
}
json dracoonMoveBody(const QString& nodeId) {
    // The request takes a list of nodes, so a single one is wrapped in an array. "autorename" asks
    // for a new name when the target already has an item of that name, instead of a refusal.
    return json{{"items", json::array({json{{"id", nodeId}}})},
                {"resolutionStrategy", "autorename"},
                {"keepShareLinks", false}};
}
// A number of a page's "range" (`key`: "total", "limit") as its text shows it, without parsing
// the page; none when the text has no such number. Only a guess: the parsed page decides.
std::optional<qint64> dracoonPeekedRange(const QByteArray& body, const QByteArray& key) {
    // For the key "total" and the text "range":{"limit":500,"total":1200} this finds "total":
    // after the word "range" and reads 1200. Starting at "range" passes over earlier keys of the
    // same name. A blank before the colon is not matched and simply gives no guess.
    const qsizetype range = body.indexOf("\"range\"");
    if (range < 0) return std::nullopt;
    const QByteArray quoted = '"' + key + "\":";
    const qsizetype at = body.indexOf(quoted, range);
    if (at < 0) return std::nullopt;
    qsizetype end = at + quoted.size();
    while (end < body.size() && body[end] == ' ') ++end;
    const qsizetype digits = end;
    while (end < body.size() && body[end] >= '0' && body[end] <= '9') ++end;
    // toLongLong() refuses an empty run of digits as well as a number too large for qint64; both
    // give no value.
    bool ok = false;
    const qint64 value = body.mid(digits, end - digits).toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// The items are moved out of the answer: a page holds hundreds, copying them cost more than
// reading them.
DracoonPage dracoonPageOf(json answer) {
    const auto found = answer.find("items");
    json items = found != answer.end() ? std::move(*found) : json();
    const bool list = items.is_array();
    json view = json::object();
    // The table checks only the outline: a real array is replaced by an empty one and its items
    // are moved over afterwards. Anything else, null for missing items included, goes to the
    // reader as it is, so that the reader judges it.
    view["items"] = list ? json::array() : std::move(items);
    const auto range = answer.find("range");
    if (range != answer.end() && range->is_object()) view["total"] = range->value("total", json());
    DracoonPage page = fields::read<DracoonPage>(kDracoonPageFields, view);
    if (list) {
        page.items.reserve(items.size());
        for (json& item : items) page.items.push_back(std::move(item));
    }
    return page;
}

}  // namespace

// Upper case with the leading dot, as in the list below; new entries should keep that form.
const QStringList DracoonRepository::imageExtensions = {
    QStringLiteral(".PNG"), QStringLiteral(".JPG"), QStringLiteral(".JPEG"),
    QStringLiteral(".HEIC")};
const QStringList DracoonRepository::previewableExtensions = {
    QStringLiteral(".DOCX"), QStringLiteral(".XLSX"), QStringLiteral(".PPTX"),
    QStringLiteral(".PDF"),  QStringLiteral(".DJVU"), QStringLiteral(".TXT"),
    QStringLiteral(".CSV"),  QStringLiteral(".ODT"),  QStringLiteral(".ODS"),
    QStringLiteral(".ODP"),  QStringLiteral(".DOC"),  QStringLiteral(".XLS"),
    QStringLiteral(".PPT"),  QStringLiteral(".PPS"),  QStringLiteral(".EPUB"),
    QStringLiteral(".RTF"),  QStringLiteral(".HTML"), QStringLiteral(".HTM"),
    QStringLiteral(".MHT"),  QStringLiteral(".XPS")};

DracoonRepository::DracoonRepository(DocumentLibraryInfo info, QString host,
                                     RepositoryServices services)
    : CloudRepository(std::move(info), std::move(services)), host_(std::move(host)) {}

// Undoes the prefix that dracoonFileOf() and dracoonDirectoryOf() add: the host followed by 42
// gives 42, and a bare 42 stays. The result goes straight into paths and queries, so an id with a
// slash or a question mark must throw here. Nineteen digits are as many as the largest qint64 has.
QString DracoonRepository::cleanId(const QString& id) const {
    QString bare = id;
    if (!host_.isEmpty()) bare.remove(host_);
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,19}$"));
    if (!digits.match(bare).hasMatch())
        throw DracoonAnswerError(
            QStringLiteral("Not an id of this DRACOON library: %1").arg(id).toStdString());
    return bare;
}

// The caller passes path and query already percent-encoded. With StrictMode a malformed text gives
// an invalid QUrl instead of being repaired.
QUrl DracoonRepository::api(const QByteArray& pathAndQuery) const {
    return QUrl::fromEncoded("https://" + host_.toUtf8() + pathAndQuery, QUrl::StrictMode);
}

// The client is looked up by tenant on each call and not kept here. A missing lookup function and
// a lookup without result end in the same logic_error.
HttpClient& DracoonRepository::authorised() const {
    HttpClient* client =
        services().connectionClient ? services().connectionClient(tenantId()) : nullptr;
    if (!client) throw std::logic_error("The library has no HTTP client");
    return *client;
}

HttpClient& DracoonRepository::plain() const {
    if (!services().plainClient) throw std::logic_error("No client for pre-signed addresses");
    return *services().plainClient;
}

// DRACOON's error body: {"code", "message", "debugInfo", "errorCode"}.
QString dracoonErrorMessage(const QByteArray& body) {
    const auto parsed = parseJson(body.toStdString());
    if (!parsed || !parsed->is_object()) return {};
    // A key that is missing or not a string counts as empty, so an odd error body never hides the
    // HTTP error itself.
    const auto text = [&](const char* key) {
        const auto it = parsed->find(key);
        return it != parsed->end() && it->is_string()
                   ? QString::fromStdString(it->get<std::string>())
                   : QString();
    };
    const QString message = text("message");
    const QString debug = text("debugInfo");
    if (message.isEmpty()) return debug;
    // With the message "Not found" and the debug text "Node 42" the result is "Not found: Node
    // 42"; if one is empty, the other stands alone.
    return debug.isEmpty() ? message : message + QStringLiteral(": ") + debug;
}

// The requests of listing, reading and changing nodes in this class pass through here, so their
// callers see only 2xx answers; any other status arrives as an HttpStatusError.
QCoro::Task<HttpResponse> DracoonRepository::send(HttpRequest request) {
    HttpResponse answer = co_await authorised().send(std::move(request));
    if (answer.status < 200 || answer.status >= 300) {
        // Taken before the answer is moved into the exception, which would leave no body to read.
        const QString message = dracoonErrorMessage(answer.body);
        throw HttpStatusError(std::move(answer), message);
    }
    co_return answer;
}

namespace {
json dracoonObjectOf(const QByteArray& answer) {
    // With exceptions off, broken JSON gives a discarded value. That is not an object either, so
    // both cases end in the one error below.
    json body = json::parse(answer.cbegin(), answer.cend(), nullptr, /*allow_exceptions=*/false);
    if (!body.is_object()) throw DracoonAnswerError("The server's answer is not a JSON object");
    return body;
}
}  // namespace

QCoro::Task<json> DracoonRepository::getObject(QUrl url) {
    HttpRequest request;
    request.url = std::move(url);
    const HttpResponse answer = co_await send(std::move(request));
    co_return dracoonObjectOf(answer.body);
}

QCoro::Task<json> DracoonRepository::sendJson(QByteArray method, QUrl url, json body) {
    HttpRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.body = QByteArray::fromStdString(body.dump());
    request.setHeader("Content-Type", "application/json");
    const HttpResponse answer = co_await send(std::move(request));
    // A success without a body counts as an empty object. That suits callers that ignore the
    // answer, such as renameItem(); callers that convert it to an item still need the fields.
    if (answer.body.trimmed().isEmpty()) co_return json::object();
    auto parsed = parseJson(answer.body.toStdString());
    if (!parsed || !parsed->is_object())
        throw DracoonAnswerError("The server's answer is not a JSON object");
    co_return std::move(*parsed);
}

namespace {

// The ids a listing has read, to drop the entries a page repeats. Node numbers are kept as
// numbers; any other id by its JSON text.
class DracoonSeenIds {
public:
    // Whether the item is new; items without an id always are.
    bool add(const json& item) {
        const auto id = item.is_object() ? item.find("id") : item.end();
        if (id == item.end()) return true;
        // A number above the qint64 maximum goes to the text set, because converting it would wrap
        // to a negative value that could equal another id. Number 42 and text "42" stay apart too,
        // since dump() keeps the quotes of a text.
        if (id->is_number_integer() &&
            (!id->is_number_unsigned() ||
             id->get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<qint64>::max())))
            return numbers_.insert(id->get<qint64>()).second;
        return texts_.insert(id->dump()).second;
    }

private:
    std::unordered_set<qint64> numbers_;
    std::unordered_set<std::string> texts_;
};

// How many pages a listing asks for at once once the first page told the total.
constexpr std::size_t kDracoonPagesAhead = 4;

using DracoonParsed = std::shared_ptr<DracoonPage>;

// The page of an answer's body, parsed on a worker thread: pages that arrive together are parsed
// side by side while the program takes the items of the page before.
QCoro::Task<DracoonParsed> dracoonParsed(QByteArray body) {
    // Shared, because the pool takes a copyable function and a QPromise can only be moved. The
    // future is taken before the work starts.
    auto promise = std::make_shared<QPromise<DracoonParsed>>();
    QFuture<DracoonParsed> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, body = std::move(body)] {
        try {
            promise->addResult(std::make_shared<DracoonPage>(dracoonPageOf(dracoonObjectOf(body))));
        } catch (...) {
            // An exception must not leave a pool thread. It is stored in the promise and thrown
            // again where the future is awaited, so a bad page surfaces in eachPage().
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    co_return co_await future;
}

// QCoro tasks start when they are called, so the request passed in is already under way; this adds
// the parsing as soon as its body is there.
QCoro::Task<DracoonParsed> dracoonParsed(QCoro::Task<HttpResponse> answer) {
    HttpResponse response = co_await std::move(answer);
    co_return co_await dracoonParsed(std::move(response.body));
}

}  // namespace

// The first page is asked for at offset 0; while it is parsed, the following pages are already
// asked for a few at once, at the offsets the size of the server's pages leads to (as the first
// page's range tells it; without one, a full page's, one page ahead until the first page is
// parsed). Each page is checked as it is read: when it repeats entries, comes back shorter or
// tells another total, items were added or removed meanwhile and the pages asked for are no
// longer the right ones. They are then cancelled, and the listing goes on at the count of
// distinct items read so far, one page ahead at a time.
QCoro::Task<void> DracoonRepository::eachPage(QByteArray pathAndQuery, PageItems onPage) {
    struct Asked {
        qint64 offset;
        RequestAhead<DracoonParsed> page;
    };
    const char separator = pathAndQuery.contains('?') ? '&' : '?';
    const auto pageAt = [&](qint64 offset) {
        HttpRequest request;
        request.url = api(pathAndQuery + separator + "offset=" + QByteArray::number(offset) +
                          "&limit=" + QByteArray::number(kPageSize));
        return request;
    };
    // A page that cannot be read ends the listing: the requests ahead are cancelled as they go.
    std::deque<Asked> ahead;
    // These variables hold the state of the listing: read counts the distinct items so far, at is
    // the offset of the page being awaited, step is the distance between pages and depth is how
    // many may be asked for ahead.
    DracoonSeenIds seen;
    qint64 read = 0;
    qint64 at = 0;
    qint64 step = kPageSize;
    std::size_t depth = 1;
    bool first = true;
    HttpResponse answer = co_await send(pageAt(0));
    // Before the first page is parsed, its total and the size of the server's pages are read off
    // its text: the pages after it are asked for at once, at the offsets that size leads to,
    // while it is parsed.
    std::optional<qint64> total = dracoonPeekedRange(answer.body, "total");
    // A limit of 0 is ignored, since a step of 0 would ask for the same offset without end.
    if (const auto limit = dracoonPeekedRange(answer.body, "limit"); limit && *limit > 0) {
        step = *limit;
        depth = kDracoonPagesAhead;
    }
    // Parsing starts here, not at the co_await below, so the requests ahead go out while the
    // worker thread is busy.
    QCoro::Task<DracoonParsed> current = dracoonParsed(std::move(answer.body));
    while (true) {
        // Fills the queue up to depth, going on from its last offset, and asks for nothing at or
        // beyond the total. With a total of 1200 and a step of 500, the pages at 500 and 1000 are
        // asked for and 1500 is not. Without a known total nothing is asked for ahead.
        for (qint64 next = ahead.empty() ? at + step : ahead.back().offset + step;
             ahead.size() < depth && total && next < *total; next += step) {
            ahead.push_back({next, RequestAhead<DracoonParsed>(pageAt(next), [this](HttpRequest r) {
                                 return dracoonParsed(send(std::move(r)));
                             })});
        }
        // An unreadable page throws here; the queue is then destroyed together with this frame.
        const DracoonParsed page = co_await std::move(current);
        std::vector<json>& items = page->items;
        // Counted before repeats are dropped: the step follows the size of the server's page,
        // while read follows the new items only.
        const qint64 count = qint64(items.size());
        // Entries a page repeats are dropped; a page that adds nothing would repeat forever.
        std::size_t kept = 0;
        // Moves the new items to the front in place. As long as nothing has been dropped, an item
        // is assigned to itself, which the by-value assignment of nlohmann::json leaves intact.
        for (json& item : items)
            if (seen.add(item)) items[kept++] = std::move(item);
        items.erase(items.begin() + std::ptrdiff_t(kept), items.end());
        // The first page is not compared, because the total held until then was only peeked from
        // the text. From here on the parsed totals count, and one that disappears is a change too.
        const bool moved = !first && page->total != total;
        total = page->total;
        read += qint64(kept);
        if (kept > 0) onPage(items);
        // Ends on a page without new items, on a page without a total, or when the total is
        // reached. A listing whose first page tells no total is therefore that one page.
        const bool done = kept == 0 || !total || read >= *total;
        // The next queued page must start exactly where the distinct items end. If the page at 500
        // brings 499 new items and one repeat, read is 999, the page queued at 1000 no longer
        // fits, and the listing goes on at 999.
        const bool onPlan = !moved && !ahead.empty() && ahead.front().offset == read;
        if (done || !onPlan) {
            // Not the pages wanted: cancelled, and their ends awaited, whatever they are.
            for (Asked& asked : ahead) asked.page.cancel();
            while (!ahead.empty()) {
                co_await RequestAhead<DracoonParsed>::settle(std::move(ahead.front().page));
                ahead.pop_front();
            }
        }
        if (done) break;
        // The first page opens the queue to its full depth even when nothing could be peeked.
        // Later, a page off the plan brings the depth down to one, and it stays there for the rest
        // of the listing.
        if (first)
            depth = kDracoonPagesAhead;
        else if (!onPlan)
            depth = 1;
        // Pages asked for a few at once keep the first page's size; one at a time, the next is
        // asked for where the last one's size leads.
        if ((first || depth == 1) && count > 0) step = count;
        first = false;
        if (ahead.empty()) {
            at = read;
            current = dracoonParsed(send(pageAt(at)));
        } else {
            at = ahead.front().offset;
            // Takes over the request already running; at moves along, because the filling loop
            // starts from it once the queue is empty.
            current = std::move(ahead.front().page).answer();
            ahead.pop_front();
        }
    }
}

QCoro::Task<std::vector<json>> DracoonRepository::allItems(QByteArray pathAndQuery) {
    std::vector<json> all;
    // eachPage() hands over its page as a changeable list and has no further use for the items, so
    // they are moved and not copied.
    co_await eachPage(std::move(pathAndQuery), [&all](std::vector<json>& items) {
        all.insert(all.end(), std::make_move_iterator(items.begin()),
                   std::make_move_iterator(items.end()));
    });
    co_return all;
}

QByteArray DracoonRepository::childrenQuery(const QString& parentId,
                                            const std::optional<QString>& name) const {
    // The prefixed parent id is reduced to its digits here, so callers may pass ids as items carry
    // them. The filter value is escaped whole: "name:eq:A&B" becomes "name%3Aeq%3AA%26B", and the
    // "&" cannot start another parameter.
    QByteArray query = kDracoonNodes + "?parent_id=" + cleanId(parentId).toLatin1();
    if (name) query += "&filter=" + dracoonQueryValue(QStringLiteral("name:eq:") + *name);
    return query;
}

QCoro::Task<std::vector<json>> DracoonRepository::children(QString parentId,
                                                           std::optional<QString> name) {
    co_return co_await allItems(childrenQuery(parentId, name));
}

FileUser DracoonRepository::convertJsonToFileUser(const json& user) {
    const DracoonUser in = fields::read<DracoonUser>(kDracoonUserFields, user);
    FileUser out;
    out.email = in.email;
    out.id = in.id.value_or(QString());
    out.displayName =
        in.firstName.value_or(QString()) + QLatin1Char(' ') + in.lastName.value_or(QString());
    // photoLink carries the bare avatar uuid, not an address.
    out.photoLink = in.avatarUuid;
    return out;
}

namespace {

FileManagerFile dracoonFileOf(DracoonNode in, const QString& host) {
    // Needed for files only, which is why the field table lets it be absent and the check stands
    // here.
    if (!in.referenceId) throw JsonFieldError("referenceId", "missing");
    FileManagerFile out;
    out.name = in.name;
    // A file has two ids: id comes from referenceId, which its versions share, and revisionId from
    // the node of this version. Requests that change a file need the node number, which
    // loadRevisionIdForRefernceId() finds from the first.
    out.id = host + *in.referenceId;
    out.revisionId = host + in.id;
    out.parentId = host + in.parentId.value_or(QString());
    out.lastModified = in.modified;
    out.creatad = in.created;
    out.size = in.size;
    // The creator of the version node is the file's last editor.
    out.lastModifiedBy = std::move(in.createdBy);
    out.createdBy = std::move(in.updatedBy);
    out.path = in.parentPath + in.name;
    out.canWrite = in.change;
    out.isNew = false;
    return out;
}

FileManagerDirectory dracoonDirectoryOf(DracoonNode in, const QString& host) {
    FileManagerDirectory out;
    out.name = in.name;
    // A folder has no versions, so its node number is its id, and cleanId() alone leads back to
    // it.
    out.id = host + in.id;
    out.lastModified = in.modified;
    out.creatad = in.created;
    out.size = in.size;
    out.canWrite = in.change;
    out.path = in.parentPath + in.name;
    out.parentId = host + in.parentId.value_or(QString());
    out.createdBy = std::move(in.createdBy);
    out.lastModifiedBy = std::move(in.updatedBy);
    return out;
}

// The text of an item's key, when it is one.
const std::string* dracoonTextOf(const json& item, const char* key) {
    const auto found = item.is_object() ? item.find(key) : item.end();
    return found != item.end() && found->is_string() ? &found->get_ref<const std::string&>()
                                                     : nullptr;
}

// The folders and files of a listing, taken page by page as the pages arrive; each node is
// read once.
class DracoonListed {
public:
    DracoonListed(QString host, const std::optional<QString>& filter)
        : host_(std::move(host)), wanted_(filter ? filter->toLower() : QString()) {}

    void add(const std::vector<json>& items) {
        std::vector<FileManagerDirectory> folders;
        std::vector<FileManagerFile> files;
        files.reserve(items.size());
        for (const json& item : items) {
            const std::string* type = dracoonTextOf(item, "type");
            const std::string* name = dracoonTextOf(item, "name");
            // Not both texts: read as the entry it should be, which names what is wrong.
            if (!type || !name) fields::read<DracoonEntry>(kDracoonEntryFields, item);
            // The name filter runs before the node is read in full, so dropped items cost little.
            // It finds a part of the name in any case: "REP" keeps "Report.pdf". An empty filter
            // keeps everything.
            if (!wanted_.isEmpty() && !QString::fromStdString(*name).toLower().contains(wanted_))
                continue;
            const bool container = *type == "folder" || *type == "room";
            // Nodes of any other type are passed over without an error.
            if (!container && *type != "file") continue;
            DracoonNode node = fields::read<DracoonNode>(kDracoonNodeFields, item);
            if (container)
                folders.push_back(dracoonDirectoryOf(std::move(node), host_));
            else
                files.push_back(dracoonFileOf(std::move(node), host_));
        }
        if (!folders.empty()) folders_.append(std::move(folders));
        if (!files.empty()) files_.append(std::move(files));
    }

    // Callable only on an expiring object, because it moves both lists out and leaves nothing to
    // add to.
    FileManagerDirectory into(FileManagerDirectory folder) && {
        folder.directories = std::move(folders_);
        folder.files = std::move(files_);
        return folder;
    }

private:
    QString host_;
    QString wanted_;
    ItemList<FileManagerDirectory> folders_;
    ItemList<FileManagerFile> files_;
};

}  // namespace

FileManagerFile DracoonRepository::convertJsonToFile(const json& node) const {
    return dracoonFileOf(fields::read<DracoonNode>(kDracoonNodeFields, node), host_);
}

FileManagerDirectory DracoonRepository::convertJsonToDirectory(const json& node) const {
    return dracoonDirectoryOf(fields::read<DracoonNode>(kDracoonNodeFields, node), host_);
}

// Fills the given folder with the children of parentId. The filter is applied here and not sent to
// the server, whose name filter in childrenQuery() asks for a whole name and not a part of it.
QCoro::Task<FileManagerDirectory> DracoonRepository::filled(FileManagerDirectory folder,
                                                            QString parentId,
                                                            std::optional<QString> filter) {
    DracoonListed listed(host_, filter);
    co_await eachPage(childrenQuery(parentId, std::nullopt),
                      [&listed](std::vector<json>& items) { listed.add(items); });
    co_return std::move(listed).into(std::move(folder));
}

// Made without asking the server: both times are the current time, writing is taken as allowed and
// the size comes from the caller.
FileManagerDirectory DracoonRepository::rootLike(QString name, QString id, qint64 size) const {
    FileManagerDirectory folder;
    folder.name = std::move(name);
    folder.id = std::move(id);
    folder.isRoot = true;
    folder.lastModified = DateTime::nowLocal(clock());
    folder.creatad = folder.lastModified;
    folder.size = size;
    folder.canWrite = true;
    return folder;
}

QCoro::Task<FileManagerDirectory> DracoonRepository::getRoot(std::optional<QString> filter) {
    FileManagerDirectory root =
        co_await filled(rootLike(info().lib.name, info().lib.id, 0), info().lib.id, filter);
    // The listing does not tell the size of the library's own node, so that node is fetched
    // separately, and only its size is used.
    const std::optional<FileManagerDirectory> room = co_await getEmptyDirectory(info().lib.id);
    root.size = room ? room->size : 0;
    co_return root;
}

QCoro::Task<FileManagerDirectory> DracoonRepository::getDirectory(FileManagerDirectory folder,
                                                                  std::optional<int>,
                                                                  std::optional<QString> filter,
                                                                  std::optional<SortDescription>) {
    // Copied first: folder is moved in the same call that also needs its id.
    const QString id = folder.id;
    co_return co_await filled(std::move(folder), id, std::move(filter));
}

QCoro::Task<FileManagerDirectory> DracoonRepository::directoryById(QString id) {
    // Only the id and the content belong to the node; name and root flag are those of the library.
    // listFolderByPath() takes just the folders from it.
    co_return co_await filled(rootLike(info().lib.name, id, 0), id, std::nullopt);
}

QCoro::Task<std::optional<FileManagerDirectory>> DracoonRepository::getEmptyDirectory(
    QString folderId) {
    // Reads the node alone, without its children. A node the server does not find throws through
    // send() and does not give an empty result.
    const json node = co_await getObject(api(kDracoonNodes + "/" + cleanId(folderId).toLatin1()));
    co_return convertJsonToDirectory(node);
}

QCoro::Task<std::optional<FileManagerFile>> DracoonRepository::getFile(QString fileId) {
    co_return co_await getFileById(std::move(fileId));
}

QCoro::Task<std::optional<FileManagerFile>> DracoonRepository::getFileById(QString fileId) {
    // Two steps, because the id of a file names the file and not a node: first its current version
    // is found, then the node of that version is read.
    const QString node = co_await loadRevisionIdForRefernceId(fileId);
    co_return convertJsonToFile(co_await getObject(api(kDracoonNodes + "/" + node.toLatin1())));
}

// Returns the bare node number of the first version, in the server's order, that is not marked
// deleted. Entries without an id are passed over. If nothing is left it throws, so callers can use
// the result in an address without a check.
QCoro::Task<QString> DracoonRepository::loadRevisionIdForRefernceId(QString referenceId) {
    const std::vector<json> versions =
        co_await allItems(kDracoonNodes + "/files/versions/" + cleanId(referenceId).toLatin1());
    for (const json& version : versions) {
        if (!version.is_object()) continue;
        const auto deleted = version.find("deleted");
        if (deleted != version.end() && deleted->is_boolean() && deleted->get<bool>()) continue;
        const auto id = version.find("id");
        if (id == version.end()) continue;
        QString text;
        DracoonIdText::read(*id, text);
        co_return text;
    }
    throw DracoonAnswerError(QStringLiteral("The file %1 has no version that is not deleted")
                                 .arg(referenceId)
                                 .toStdString());
}

QStringList DracoonRepository::pathComponents(const QString& path, bool) const {
    // Drops the empty part before the leading slash and the first name: "/Library/a/b" gives a and
    // b, and "/Library" gives an empty list.
    return path.split(QLatin1Char('/')).mid(2);
}

// Walks down from the library with one filtered listing per name, each found folder being the
// parent of the next. No names give no folder, while a name that is not found throws.
QCoro::Task<std::optional<FileManagerDirectory>> DracoonRepository::getDirectoryByPath(
    QStringList names) {
    if (names.isEmpty()) co_return std::nullopt;
    QString current = info().lib.id;
    std::optional<FileManagerDirectory> found;
    for (const QString& name : names) {
        const std::vector<json> items = co_await children(current, name);
        found.reset();
        // Only a folder or room of that name leads on; a file of the same name does not.
        for (const json& item : items) {
            const DracoonEntry entry = fields::read<DracoonEntry>(kDracoonEntryFields, item);
            if (isDracoonContainer(entry.type) &&
                entry.name.compare(name, Qt::CaseInsensitive) == 0) {
                found = convertJsonToDirectory(item);
                break;
            }
        }
        if (!found)
            throw DracoonAnswerError(
                QStringLiteral("No folder named %1 on the path").arg(name).toStdString());
        current = found->id;
    }
    co_return found;
}

QCoro::Task<std::vector<FileManagerDirectory>> DracoonRepository::listFolderByPath(
    QString path, std::optional<QString> id) {
    FileManagerDirectory listed;
    // An empty path means the given id or, without one, the root. A path that names nothing below
    // its first part gives an empty list.
    if (path.isEmpty()) {
        if (id && !id->isEmpty())
            listed = co_await directoryById(*id);
        else
            listed = co_await getRoot();
    } else {
        const auto folder = co_await getDirectoryByPath(pathComponents(path, false));
        if (!folder) co_return std::vector<FileManagerDirectory>{};
        listed = co_await getDirectory(*folder);
    }
    co_return std::vector<FileManagerDirectory>(listed.directories.begin(),
                                                listed.directories.end());
}

QCoro::Task<std::optional<FileManagerDirectory>> DracoonRepository::checkIfFolderWithNameExists(
    std::optional<QString> parentId, QString name) {
    const std::vector<json> items = co_await children(parentId.value_or(info().lib.id), name);
    for (const json& item : items) {
        const DracoonEntry entry = fields::read<DracoonEntry>(kDracoonEntryFields, item);
        // The server filters by name only, so the type is checked here; a file of the same name
        // does not count. The name is compared again without regard to case.
        if (isDracoonContainer(entry.type) && entry.name.compare(name, Qt::CaseInsensitive) == 0)
            co_return convertJsonToDirectory(item);
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<FileManagerFile>> DracoonRepository::checkIfFileWithNameExists(
    std::optional<QString> parentId, QString name) {
    // Unlike the folder check above, there is no falling back to the library: a missing parent is
    // a caller's mistake and throws.
    if (!parentId) throw std::invalid_argument("The name check of a file needs its folder");
    const std::vector<json> items = co_await children(*parentId, name);
    for (const json& item : items) {
        const DracoonEntry entry = fields::read<DracoonEntry>(kDracoonEntryFields, item);
        if (entry.type == QLatin1String("file") &&
            entry.name.compare(name, Qt::CaseInsensitive) == 0)
            co_return convertJsonToFile(item);
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> DracoonRepository::getNewFilenameForExistingFile(
    QString parentId, QString name) {
    // Tries the numbers 1 to 99 in order, each with its own request, and returns the first free
    // name. When all are taken there is no name, and the caller has to deal with that.
    for (int n = 1; n <= 99; ++n) {
        const QString candidate = numberedName(name, n);
        const auto taken = co_await checkIfFileWithNameExists(parentId, candidate);
        if (!taken) co_return candidate;
    }
    co_return std::nullopt;
}

QCoro::Task<FileManagerDirectory> DracoonRepository::createDirectory(
    QString name, std::optional<FileManagerDirectory> parent) {
    const QString parentId = cleanId(parent ? parent->id : info().lib.id);
    const json answer = co_await sendJson("POST", api(kDracoonNodes + "/folders"),
                                          dracoonFolderBody(parentId, name));
    co_return convertJsonToDirectory(answer);
}

QCoro::Task<std::optional<AnyItem>> DracoonRepository::renameItem(bool isFolder, QString itemId,
                                                                  QString newName) {
    // Not a conditional expression: GCC 12 mishandles co_await inside one.
    QString node;
    if (isFolder)
        node = cleanId(itemId);
    else
        node = co_await loadRevisionIdForRefernceId(itemId);
    // Files and folders are renamed under different routes, and a file's route takes the node of
    // its current version, hence the lookup above. The answer is not used and no item is returned.
    const QByteArray kind = isFolder ? "folders" : "files";
    co_await sendJson("PUT", api(kDracoonNodes + "/" + kind + "/" + node.toLatin1()),
                      dracoonNameBody(newName));
    co_return std::nullopt;
}

// nodeId must already be a bare number, as cleanId() or loadRevisionIdForRefernceId() give it;
// only the target is cleaned here.
QCoro::Task<json> DracoonRepository::moveTo(QString nodeId, QString targetFolderId) {
    co_return co_await sendJson(
        "POST", api(kDracoonNodes + "/" + cleanId(targetFolderId).toLatin1() + "/move_to"),
        dracoonMoveBody(nodeId));
}

QCoro::Task<std::optional<FileManagerFile>> DracoonRepository::moveFile(QString fileId,
                                                                        QString targetFolderId) {
    const QString node = co_await loadRevisionIdForRefernceId(fileId);
    co_return convertJsonToFile(co_await moveTo(node, std::move(targetFolderId)));
}

QCoro::Task<std::optional<FileManagerDirectory>> DracoonRepository::moveDirectory(
    QString folderId, QString, QString targetFolderId) {
    const QString node = cleanId(folderId);
    co_return convertJsonToDirectory(co_await moveTo(node, std::move(targetFolderId)));
}

QCoro::Task<void> DracoonRepository::deleteItem(QString itemId, bool isFolder) {
    // Not a conditional expression: GCC 12 mishandles co_await inside one.
    QString node;
    if (isFolder)
        node = cleanId(itemId);
    else
        node = co_await loadRevisionIdForRefernceId(itemId);
    // Sent directly and not through sendJson(), as there is neither a body to send nor an answer
    // to read. A refusal still throws in send().
    HttpRequest request;
    request.method = "DELETE";
    request.url = api(kDracoonNodes + "/" + node.toLatin1());
    co_await send(std::move(request));
}

QCoro::Task<std::vector<FileUser>> DracoonRepository::searchUsers(QString query,
                                                                  std::optional<FileManagerFile>) {
    // Loads the whole user list and searches it here, in the shown name and the e-mail address,
    // without regard to case. An empty query therefore returns every user.
    const std::vector<json> items = co_await allItems("/api/v4/users");
    const QString wanted = query.toLower();
    std::vector<FileUser> found;
    for (const json& item : items) {
        FileUser user = convertJsonToFileUser(item);
        if (user.displayName.toLower().contains(wanted) ||
            (user.email && user.email->toLower().contains(wanted)))
            found.push_back(std::move(user));
    }
    co_return found;
}

QCoro::Task<std::optional<std::vector<Permission>>> DracoonRepository::listPermissions(QString) {
    // No request is made: the result is always a list that is present but empty, which callers can
    // tell from no value.
    co_return std::vector<Permission>{};
}

}  // namespace corvanta
