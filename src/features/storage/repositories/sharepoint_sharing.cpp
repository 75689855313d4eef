// Microsoft Graph: share links, permissions, people, versions, previews and the browser.
#include <QDate>

#include "features/storage/repositories/link_expiry.h"
#include "features/storage/repositories/sharepoint_mapping.h"
#include "features/storage/repositories/sharepoint_repository.h"
#include "features/storage/utils/open_local_file.h"
#include "utils/auth/client/http_status_error.h"
#include "utils/logger.h"
#include "utils/record_fields.h"

namespace corvanta {
namespace {

// Answers whose texts the sharing reads: links, thumbnails and previews.
struct SharepointSharingText {
    // One text slot serves three answers; the field table given to fields::read decides whether
    // webUrl, url or getUrl fills it.
    QString text;
};
// The link table fills only the address; the share table also fills shareId, which
// createCustomSharableLink needs to invite people.
struct SharepointSharingLink {
    SharepointSharingText link;
    QString shareId;
};
// The address sits one level down, as link.webUrl, so this table is nested through ByTable in the
// two link tables below.
constexpr auto kSharepointSharingAddressFields =
    fields::table("GraphLinkAddress", fields::field("webUrl", &SharepointSharingText::text));
constexpr auto kSharepointSharingLinkFields =
    fields::table("GraphLink", fields::field<graph::ByTable<kSharepointSharingAddressFields>>(
                                   "link", &SharepointSharingLink::link));
constexpr auto kSharepointSharingShareFields =
    fields::table("GraphShare", fields::field("shareId", &SharepointSharingLink::shareId),
                  fields::field<graph::ByTable<kSharepointSharingAddressFields>>(
                      "link", &SharepointSharingLink::link));
constexpr auto kSharepointSharingThumbnailFields =
    fields::table("GraphThumbnail", fields::field("url", &SharepointSharingText::text));
constexpr auto kSharepointSharingPreviewFields =
    fields::table("GraphPreview", fields::field("getUrl", &SharepointSharingText::text));

QString linkAddress(const json& answer) {
    return fields::read<SharepointSharingLink>(kSharepointSharingLinkFields, answer).link.text;
}

// The end of the "dd.MM.yyyy" day in UTC, written with milliseconds.
QString expiryDateTime(const QString& expiry) {
    const auto end = linkExpiryUtc(expiry);
    // A text that is no date stops the operation before a link exists, because customLinkBody runs
    // ahead of the request.
    if (!end)
        throw std::invalid_argument(
            QStringLiteral("The expiry date %1 is not a date").arg(expiry).toStdString());
    return *end;
}

// Prefers the service's own message and falls back to a fixed sentence, so the thrown error is not
// left without a text.
QString refusal(const json& answer) {
    return graph::errorMessage(answer).value_or(QStringLiteral("The service refused the request"));
}

// Statuses taken as answers (GCC 12 mishandles braced lists inside coroutines).
const QList<int> kLinkAnswers{200, 201, 403};

json simpleLinkBody() {
    return {{"type", "view"}};
}

json previewBody() {
    return {{"page", "0"}};
}

// Password and expiry are left out of the body when they are not given. A password that is given
// but empty is still sent, because only the optional itself is tested.
json customLinkBody(const std::optional<QString>& expiry, const std::optional<QString>& password,
                    AccessibilityOption accessibility, RoleOption role) {
    json body = json::object();
    // Any role other than read asks for an edit link, the same test createCustomSharableLink uses
    // for the write grant; the two have to change together.
    body["type"] = role != RoleOption::read ? "edit" : "view";
    // Options other than the two named here fall through to the organization scope, so a new
    // AccessibilityOption needs its own branch if it means something else.
    body["scope"] = accessibility == AccessibilityOption::anyoneWithTheLink ? "anonymous"
                    : accessibility == AccessibilityOption::specificPeople  ? "users"
                                                                            : "organization";
    // Graph keeps inherited permissions by default, so dropping this line would change who can
    // reach the item.
    body["retainInheritedPermissions"] = false;
    if (password) body["password"] = *password;
    if (expiry) body["expirationDateTime"] = expiryDateTime(*expiry);
    return body;
}

json grantBody(const QStringList& emails, bool write) {
    json recipients = json::array();
    // The doubled braces make an object, {"email": mail}; single braces would append an array of
    // two strings instead.
    for (const QString& mail : emails) recipients.push_back({{"email", mail}});
    return {{"recipients", recipients}, {"roles", json::array({write ? "write" : "read"})}};
}

// An empty or malformed address is not valid and so fails here too, as do http, file and
// application schemes.
bool isHttps(const QUrl& url) {
    return url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

}  // namespace

// The body names no scope, so the service decides who may use the link. Like the other coroutines
// here, this one takes its parameters by value, because a reference could dangle once the caller
// goes on during a co_await.
QCoro::Task<QString> SharePointRepository::createShareableLink(QString itemId) {
    const json answer =
        co_await sendJson("POST", api(itemPath(itemId) + "/createLink"), simpleLinkBody());
    co_return linkAddress(answer);
}

// Works in two steps: create the link, then invite the people to it. The people are used only with
// specificPeople; with another accessibility the list is ignored, and so is the unnamed last flag.
QCoro::Task<QString> SharePointRepository::createCustomSharableLink(
    QString itemId, std::optional<QString> expiry, std::optional<QString> password,
    AccessibilityOption accessibility, RoleOption role, QStringList emails, bool) {
    const bool write = role != RoleOption::read;
    const json body = customLinkBody(expiry, password, accessibility, role);
    const json answer =
        co_await sendJson("POST", api(itemPath(itemId, true) + "/createLink"), body, kLinkAnswers);
    // 403 is among the accepted statuses so that its body arrives here and the service's reason
    // can be shown. The answer carries its HTTP status under "@status".
    if (answer.value("@status", 0) == 403) throw std::runtime_error(refusal(answer).toStdString());
    const auto share = fields::read<SharepointSharingLink>(kSharepointSharingShareFields, answer);
    // Both references point into share, which lives in the coroutine frame and so outlasts the
    // co_await below.
    const QString& shareId = share.shareId;
    const QString& address = share.link.text;
    if (accessibility == AccessibilityOption::specificPeople && !emails.isEmpty()) {
        // A failed invitation fails the operation: the dialog must not report people invited
        // who are not. The link itself stays.
        const json grant = grantBody(emails, write);
        co_await sendJson(
            "POST", api("shares/" + QUrl::toPercentEncoding(shareId) + "/permission/grant"), grant);
    }
    co_return address;
}

// A sharing link is one of the item's permissions, so linkId is the permission id that
// getAllShareableLinks hands out.
QCoro::Task<void> SharePointRepository::deleteSharingLink(QString linkId, QString itemId) {
    HttpRequest request;
    request.method = "DELETE";
    request.url = api(itemPath(itemId, true) + "/permissions/" + QUrl::toPercentEncoding(linkId));
    co_await send(std::move(request));
}

QCoro::Task<std::vector<ShareableLink>> SharePointRepository::getAllShareableLinks(QString itemId,
                                                                                   bool) {
    std::vector<ShareableLink> links;
    const auto permissions = co_await listPermissions(std::move(itemId));
    if (!permissions) co_return links;
    // Permissions without a link, such as direct grants to people, are passed over. An item
    // without links gives an empty list, while a refused listing arrives as an exception from
    // listPermissions.
    for (const Permission& permission : *permissions)
        if (permission.link) links.push_back({permission.id, permission.link->webUrl, {}, {}});
    co_return links;
}

QCoro::Task<std::optional<std::vector<Permission>>> SharePointRepository::listPermissions(
    QString itemId) {
    HttpRequest request;
    request.url = api(itemPath(itemId, true) + "/permissions");
    // A refused listing is an error, not an item without links or people.
    const HttpResponse answer = co_await send(std::move(request));
    if (answer.status != 200) throw HttpStatusError(answer);
    const auto body = parseJson(answer.body.toStdString());
    if (!body || !body->is_object())
        throw GraphAnswerError("The permissions are not a JSON object");
    co_return graph::permissions(*body);
}

QCoro::Task<std::vector<FileUser>> SharePointRepository::searchUsers(
    QString query, std::optional<FileManagerFile>) {
    QString value = query;
    // A quote inside an OData string is written twice, otherwise it would end the literal: O'Neil
    // becomes startswith(mail,'O''Neil').
    value.replace(QLatin1Char('\''), QStringLiteral("''"));
    QStringList clauses;
    for (const char* field : {"displayName", "givenName", "surname", "mail", "userPrincipalName"})
        clauses.append(QStringLiteral("startswith(%1,'%2')").arg(QLatin1String(field), value));
    // The whole filter is percent-encoded after joining, so a blank or & typed into the search
    // stays part of the filter instead of starting a new query parameter. At most ten people are
    // asked for.
    const json answer = co_await getObject(
        api("users?$filter=" + QUrl::toPercentEncoding(clauses.join(QStringLiteral(" or "))) +
            "&$count=true&$top=10"));
    co_return graph::fileUsers(answer);
}

QCoro::Task<std::vector<FileHistory>> SharePointRepository::loadHistory(QString fileId) {
    const json answer = co_await getObject(api(itemPath(fileId) + "/versions"));
    co_return graph::fileHistories(answer, fileId);
}

// A thumbnail is optional: an exception is logged and gives no image, so callers need not handle
// one. A status other than 200 for the thumbnail's address also gives none, without a log entry.
QCoro::Task<std::optional<PreviewImage>> SharePointRepository::loadPreviewImage(QString fileId) {
    try {
        HttpRequest request;
        request.url = api(itemPath(fileId) + "/thumbnails/0/medium");
        const HttpResponse answer = co_await send(std::move(request));
        if (answer.status != 200) co_return std::nullopt;
        const auto body = parseJson(answer.body.toStdString());
        if (!body || !body->is_object())
            throw GraphAnswerError("The thumbnail answer is not an object");
        PreviewImage image;
        image.url =
            fields::read<SharepointSharingText>(kSharepointSharingThumbnailFields, *body).text;
        // The image lies on another host: it is fetched here without the connection's token.
        HttpRequest fetch;
        fetch.url = QUrl(*image.url, QUrl::StrictMode);
        const HttpResponse picture = co_await plain().send(std::move(fetch));
        // If only the picture itself cannot be fetched, the result still carries its url, with
        // bytes left unset.
        if (picture.status == 200) image.bytes = picture.body;
        co_return image;
    } catch (const std::exception& error) {
        logger().d(
            QStringLiteral("Error loading thumbnail: %1").arg(QString::fromUtf8(error.what())));
    }
    co_return std::nullopt;
}

// Unlike loadPreviewImage, this lets exceptions through to the caller; only an answer with a
// status other than 200 becomes an empty result.
QCoro::Task<std::optional<QString>> SharePointRepository::loadPreviewUri(QString fileId) {
    const json answer =
        co_await sendJson("POST", api(itemPath(fileId) + "/preview"), previewBody());
    if (answer.value("@status", 0) != 200) co_return std::nullopt;
    co_return fields::read<SharepointSharingText>(kSharepointSharingPreviewFields, answer).text;
}

QCoro::Task<void> SharePointRepository::openFileInBrowser(AnyItem item) {
    std::optional<QString> address;
    // The pointer leads into item, which is held by value in the coroutine frame, so it stays
    // valid while the preview address is awaited.
    if (const auto* file = std::get_if<FileManagerFile>(&item)) {
        address = file->webViewLink;
        // The extra request is made only for a file without a web link of its own; a folder
        // without one is simply not opened.
        if (!address) address = co_await loadPreviewUri(file->id);
    } else {
        address = std::get<FileManagerDirectory>(item).webUrl;
    }
    if (!address) co_return;
    // Strict parsing turns a malformed address into an invalid url, which isHttps then rejects,
    // instead of repairing it.
    const QUrl url(*address, QUrl::StrictMode);
    // Only web addresses: a server-given address never starts a program.
    if (!isHttps(url)) {
        // The query and user info are cut from the logged address, since they can carry access
        // data.
        logger().w(QStringLiteral("Not opened, not an https address: %1")
                       .arg(url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo)));
        co_return;
    }
    showInBrowser(url);
}

}  // namespace corvanta
