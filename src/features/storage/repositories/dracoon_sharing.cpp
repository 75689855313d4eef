// DRACOON: download shares, versions, thumbnails and the backend's document preview.
#include <QDate>
#include <QFileInfo>

#include "features/storage/repositories/dracoon_repository.h"
#include "features/storage/repositories/link_expiry.h"
#include "features/storage/utils/open_local_file.h"
#include "utils/auth/client/http_status_error.h"
#include "utils/logger.h"
#include "utils/record_fields.h"

namespace corvanta {
namespace {

// Turns share, version and preview calls into HTTP requests and reads the JSON answers through the
// field tables below. Both ways of making a link end in createLink, which resolves the item to a
// node id before posting; listing resolves files the same way, so it finds the links made there.
// Image previews download the file's own bytes, while document previews first fetch a ticket from
// the configured backend and build an address from it. The methods keep no state of their own
// between calls.
const QByteArray kDracoonDownloadShares = "/api/v4/shares/downloads";
const QByteArray kDracoonEditorSession = "/OnlyOffice/api/DMS/OnlyOfficeSession/";
const QByteArray kDracoonEditorView = "/OnlyOffice/api/DMS/OpenOnlyOffice/";

struct DracoonShare {
    QString id, accessKey;
};
// Used for listing, where the id matters as well as the key: deleteSharingLink later needs it to
// address the share.
constexpr auto kDracoonShareFields =
    fields::table("DracoonShare", fields::field<DracoonIdText>("id", &DracoonShare::id),
                  fields::field("accessKey", &DracoonShare::accessKey));
// Fills the same struct from the answer to a newly made share, where the key alone is enough to
// build the link; id stays empty.
constexpr auto kDracoonAccessKeyFields =
    fields::table("DracoonShareKey", fields::field("accessKey", &DracoonShare::accessKey));

struct DracoonVersion {
    QString id, name, referenceId;
};
constexpr auto kDracoonVersionFields =
    fields::table("DracoonVersion", fields::field<DracoonIdText>("id", &DracoonVersion::id),
                  fields::field("name", &DracoonVersion::name),
                  fields::field<DracoonIdText>("referenceId", &DracoonVersion::referenceId));

struct DracoonTicket {
    QString ticket;
};
constexpr auto kDracoonTicketFields =
    fields::table("DracoonEditorSession", fields::field("ticket", &DracoonTicket::ticket));

// Throws for text that does not parse and for valid JSON of another kind, such as an array, so
// callers can hand the result straight to fields::read.
json dracoonObjectBody(const QByteArray& body) {
    auto parsed = parseJson(body.toStdString());
    if (!parsed || !parsed->is_object())
        throw DracoonAnswerError("The server's answer is not a JSON object");
    // The explicit move is needed because the object lives inside the optional; a plain return
    // would copy the whole tree.
    return std::move(*parsed);
}

// Built outside the coroutines: GCC 12 mishandles braced lists of string literals there.
json dracoonExpirationBody(const QString& expireAt) {
    return json{{"enableExpiration", true}, {"expireAt", expireAt}};
}

// Keeps the dot and uppercases, so "scan.final.pdf" gives ".PDF". A name without a dot, or with
// its last dot in front as in ".profile", gives an empty string.
QString dracoonUpperExtension(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.mid(dot).toUpper() : QString();
}

}  // namespace

// An unreadable date becomes an exception that quotes the input, so the result is never a silent
// "no expiry".
QString DracoonRepository::expiryTime(const QString& date) {
    const auto end = linkExpiryUtc(date);
    if (!end)
        throw std::invalid_argument(
            QStringLiteral("Not a date of the form dd.MM.yyyy: %1").arg(date).toStdString());
    return *end;
}

// Takes the body by value because it adds the node id to whatever options the caller has set.
// Status 201 alone yields a link; every other status ends in an HttpStatusError.
QCoro::Task<QString> DracoonRepository::createLink(QString itemId, json body) {
    const QString node = co_await loadRevisionIdForRefernceId(itemId);
    // The id is kept as text but posted as a JSON number.
    body["nodeId"] = node.toLongLong();
    HttpRequest request;
    request.method = "POST";
    request.url = api(kDracoonDownloadShares);
    request.body = QByteArray::fromStdString(body.dump());
    request.setHeader("Content-Type", "application/json");
    HttpResponse answer = co_await authorised().send(std::move(request));
    const int status = answer.status;
    if (status == 201) {
        const QString key =
            fields::read<DracoonShare>(kDracoonAccessKeyFields, dracoonObjectBody(answer.body))
                .accessKey;
        // The address is assembled here from the host and the access key. Percent-encoding leaves
        // plain ASCII, so the Latin-1 conversion loses nothing.
        co_return QStringLiteral("https://") + host() + QStringLiteral("/public/download-shares/") +
            QString::fromLatin1(QUrl::toPercentEncoding(key));
    }
    // Refusals carry the server's reason; anything else is the client's own error.
    if (status < 200 || status >= 500) throw HttpStatusError(std::move(answer));
    // Statuses 200 to 499 other than 201 get here, so 404 does but 503 does not. A body that is
    // not a JSON object gives the message "null: The error has no further details".
    const auto parsed = parseJson(answer.body.toStdString());
    // A missing key and a JSON null both count as absent. Values that are not strings are shown as
    // their JSON text, so the number 42 reads "42".
    const auto text = [&](const char* key) -> std::optional<QString> {
        if (!parsed || !parsed->is_object()) return std::nullopt;
        const auto it = parsed->find(key);
        if (it == parsed->end() || it->is_null()) return std::nullopt;
        return it->is_string() ? QString::fromStdString(it->get<std::string>())
                               : QString::fromStdString(it->dump());
    };
    const QString message = text("message").value_or(QStringLiteral("null"));
    const QString details =
        text("debugInfo").value_or(QStringLiteral("The error has no further details"));
    throw HttpStatusError(std::move(answer), message + QStringLiteral(": ") + details);
}

QCoro::Task<QString> DracoonRepository::createShareableLink(QString itemId) {
    co_return co_await createLink(std::move(itemId), json::object());
}

// Only the expiry and the password shape the request; the unnamed parameters have no effect on it.
QCoro::Task<QString> DracoonRepository::createCustomSharableLink(QString itemId,
                                                                 std::optional<QString> expiry,
                                                                 std::optional<QString> password,
                                                                 AccessibilityOption, RoleOption,
                                                                 QStringList, bool) {
    json body = json::object();
    // An empty password counts as none, and the field is left out.
    if (password && !password->isEmpty()) body["password"] = *password;
    // A bad date throws here, before any request has gone out.
    if (expiry) body["expiration"] = dracoonExpirationBody(expiryTime(*expiry));
    co_return co_await createLink(std::move(itemId), std::move(body));
}

QCoro::Task<std::vector<ShareableLink>> DracoonRepository::getAllShareableLinks(QString itemId,
                                                                                bool isFolder) {
    // A file's shares hang on the node of its current version, as they were made.
    // Not a conditional expression: GCC 12 mishandles co_await inside one.
    QString node;
    if (isFolder)
        node = cleanId(itemId);
    else
        node = co_await loadRevisionIdForRefernceId(itemId);
    // The expressions are encoded separately from the "?filter=" and "&sort=" separators: node 42
    // is sent as "nodeId%3Aeq%3A42".
    const std::vector<json> items =
        co_await allItems(kDracoonDownloadShares + "?filter=" +
                          QUrl::toPercentEncoding(QStringLiteral("nodeId:eq:") + node) +
                          "&sort=" + QUrl::toPercentEncoding(QStringLiteral("name:asc")));
    std::vector<ShareableLink> links;
    for (const json& item : items) {
        const DracoonShare share = fields::read<DracoonShare>(kDracoonShareFields, item);
        ShareableLink link;
        link.id = share.id;
        link.url = QStringLiteral("https://") + host() +
                   QStringLiteral("/public/download-shares/") +
                   QString::fromLatin1(QUrl::toPercentEncoding(share.accessKey));
        links.push_back(std::move(link));
    }
    co_return links;
}

// Expects the share's own id, as getAllShareableLinks puts it in ShareableLink::id, not the file's
// id or the access key.
QCoro::Task<void> DracoonRepository::deleteSharingLink(QString linkId, QString) {
    HttpRequest request;
    request.method = "DELETE";
    request.url = api(kDracoonDownloadShares + "/" + QUrl::toPercentEncoding(linkId));
    co_await send(std::move(request));
}

QCoro::Task<std::vector<FileHistory>> DracoonRepository::loadHistory(QString fileId) {
    const std::vector<json> items =
        co_await allItems("/api/v4/nodes/files/versions/" + cleanId(fileId).toLatin1());
    std::vector<FileHistory> history;
    for (const json& item : items) {
        const DracoonVersion version = fields::read<DracoonVersion>(kDracoonVersionFields, item);
        FileHistory entry;
        entry.version = version.id;
        entry.updatedBy = version.name;
        entry.revisionId = version.referenceId;
        // Every entry carries the id as the caller passed it, not the cleaned form used in the
        // request.
        entry.fileId = fileId;
        history.push_back(std::move(entry));
    }
    co_return history;
}

QCoro::Task<std::optional<PreviewImage>> DracoonRepository::loadPreviewImage(QString fileId) {
    // The metadata is fetched first so that type and size can rule a file out before its content
    // is downloaded. A file of exactly kPreviewImageLimit still passes.
    const std::optional<FileManagerFile> file = co_await getFileById(std::move(fileId));
    // The thumbnail is the file itself: only images, and not the large ones.
    if (!file || !previewPngSupported(*file) || file->size > kPreviewImageLimit)
        co_return std::nullopt;
    const std::optional<QByteArray> bytes = co_await downloadFileBytes(*file, {}, nullptr);
    if (!bytes) co_return std::nullopt;
    PreviewImage image;
    image.bytes = *bytes;
    co_return image;
}

// Gives no address when the backend has no usable URL or answers with anything but 200. A 200
// whose body is not a JSON object throws instead.
QCoro::Task<std::optional<QString>> DracoonRepository::previewUri(QString fileId) {
    const QUrl base = services().backendRestBase;
    if (!base.isValid() || base.host().isEmpty()) co_return std::nullopt;
    // Trailing slashes are cut because the path constants begin with one; otherwise the joined
    // address would contain "//".
    QByteArray root = base.toEncoded();
    while (root.endsWith('/')) root.chop(1);
    HttpRequest request;
    request.method = "POST";
    // The parts are encoded before joining, so a slash inside an id becomes "%2F" and cannot split
    // the path. The result is therefore parsed as already encoded.
    request.url = QUrl::fromEncoded(root + kDracoonEditorSession + QUrl::toPercentEncoding(fileId) +
                                        "/" + QUrl::toPercentEncoding(info().lib.id),
                                    QUrl::StrictMode);
    request.setHeader("CORVANTACONNECTION", "DRACOON");
    request.setHeader("CORVANTAHOST", tenantId().toUtf8());
    const HttpResponse answer = co_await authorised().send(std::move(request));
    if (answer.status != 200) co_return std::nullopt;
    const QString ticket =
        fields::read<DracoonTicket>(kDracoonTicketFields, dracoonObjectBody(answer.body)).ticket;
    co_return QString::fromUtf8(root + kDracoonEditorView + QUrl::toPercentEncoding(ticket) +
                                "?editView=true");
}

QCoro::Task<std::optional<QString>> DracoonRepository::loadPreviewUri(QString fileId) {
    co_return co_await previewUri(std::move(fileId));
}

// Compares the uppercase extension with its dot, so entries in the set must have the form ".PDF".
// previewUri does not make this check itself.
bool DracoonRepository::previewUriSupported(const FileManagerFile& file) const {
    return previewableExtensions.contains(dracoonUpperExtension(file.name));
}

// Also the gate in loadPreviewImage, so an extension added to this set makes those files eligible
// for download as thumbnails.
bool DracoonRepository::previewPngSupported(const FileManagerFile& file) const {
    return imageExtensions.contains(dracoonUpperExtension(file.name));
}

QCoro::Task<void> DracoonRepository::openFileInBrowser(AnyItem item) {
    // The generic lambda serves every alternative of the variant, which requires each to have an
    // id of the same type.
    const QString id = std::visit([](const auto& i) { return i.id; }, item);
    const std::optional<QString> address = co_await previewUri(id);
    // Without an address nothing opens and the caller is not told.
    if (!address) co_return;
    showInBrowser(QUrl(*address, QUrl::StrictMode));
}

}  // namespace corvanta
