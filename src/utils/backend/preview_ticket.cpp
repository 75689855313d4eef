/*
 * Turns the answer to a preview request into the address of the preview page, treating the ticket
 * as outside input: it may fill one path segment and nothing else.
 */
#include "utils/backend/preview_ticket.h"

#include <QUrl>
#include <nlohmann/json.hpp>

namespace corvanta {

std::optional<QString> previewPageUrl(const QString& restBase, const QByteArray& answerBody) {
    // The last argument turns exceptions off: a broken body gives a discarded value, which is not
    // an object.
    const nlohmann::json answer =
        nlohmann::json::parse(answerBody.constBegin(), answerBody.constEnd(), nullptr, false);
    if (!answer.is_object()) return std::nullopt;
    const auto it = answer.find("ticket");
    if (it == answer.end()) return std::nullopt;
    QString ticket;
    if (it->is_string())
        ticket = QString::fromStdString(it->get<std::string>());
    else if (it->is_number_integer())
        ticket = QString::number(it->get<long long>());
    else
        return std::nullopt;
    // Dot segments would move the address up the path once a browser resolves them.
    if (ticket.isEmpty() || ticket == QLatin1String(".") || ticket == QLatin1String(".."))
        return std::nullopt;
    // A ticket "a/b?c" becomes "a%2Fb%3Fc", so its slash and question mark stay inside the
    // segment.
    const QString address = restBase +
                            QStringLiteral("/OnlyOfficePreview/api/DMS/OpenOnlyOfficePreview/") +
                            QString::fromLatin1(QUrl::toPercentEncoding(ticket));
    const QUrl base(restBase);
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != base.scheme() || url.host() != base.host() ||
        url.port() != base.port() || !url.userInfo().isEmpty())
        return std::nullopt;
    return address;
}

}  // namespace corvanta
