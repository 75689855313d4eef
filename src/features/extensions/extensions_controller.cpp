#include "features/extensions/extensions_controller.h"

#include <QDebug>
#include <QDir>
#include <QStandardPaths>

#include "utils/auth/client/http_client.h"
#include "utils/json.h"

namespace corvanta {

ExtensionsController::ExtensionsController(ConnectionClient clients, QString downloadsFolder)
    : clients_(std::move(clients)), downloadsFolder_(std::move(downloadsFolder)) {
    actions_.push_back(std::make_unique<DorvikSearchViewActionExtension>());
    actions_.push_back(std::make_unique<QBSearchViewActionExtension>());
}

std::vector<const SearchViewActionExtension*> ExtensionsController::getActiveSearchViewActions(
    const SearchView& view) const {
    QStringList tenants;
    for (const auto& type : view.selectedDocumentTypes)
        tenants.append(type.tenantId.value_or(QString()));
    const QString name = view.name.toLower();
    std::vector<const SearchViewActionExtension*> offered;
    for (const auto& action : actions_) {
        if (!tenants.isEmpty() && !tenants.contains(action->validTenantId())) continue;
        if (!name.isEmpty() && !name.contains(action->validViewName().toLower())) continue;
        offered.push_back(action.get());
    }
    return offered;
}

QCoro::Task<void> ExtensionsController::runExtensionAction(const SearchViewActionExtension* action,
                                                           QStringList documentIds,
                                                           SearchView view) {
    if (!action || view.selectedDocumentTypes.empty()) co_return;
    // The action's own connection signs the request, not whichever type comes first.
    const QString tenantId = action->validTenantId();
    if (tenantId.isEmpty()) co_return;
    HttpClient* client = clients_ ? clients_(tenantId) : nullptr;
    if (!client) co_return;
    const QUrl url = action->getWebServiceUrl();
    // A signed request travels encrypted or not at all.
    if (url.scheme() != QLatin1String("https") || url.host().isEmpty()) co_return;
    if (action->isDownloadAction()) {
        co_await download(client, url);
        co_return;
    }
    json ids = json::array();
    for (const QString& id : documentIds) ids.push_back(id.toStdString());
    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.setHeader("Content-Type", "application/json");
    request.body = QByteArray::fromStdString(json{{"driveItemIds", ids}}.dump());
    const HttpResponse response = co_await client->send(std::move(request));
    Q_UNUSED(response);
}

QCoro::Task<void> ExtensionsController::download(HttpClient* client, QUrl url) {
    const QString folder = downloadsFolder_.isEmpty()
                               ? QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)
                               : downloadsFolder_;
    try {
        if (folder.isEmpty() || !QDir(folder).exists())
            throw HttpFileError("There is no Downloads folder");
        HttpRequest request;
        request.url = url;
        // Written under a temporary name and renamed only after a whole 2xx answer: an error
        // answer never replaces an earlier file.
        request.saveTo = folder + QStringLiteral("/multicash.csv");
        const HttpResponse response = co_await client->send(std::move(request));
        if (response.status < 200 || response.status > 299)
            throw HttpFileError("The service answered with status " +
                                std::to_string(response.status));
        qDebug().noquote() << "Download completed";
    } catch (const std::exception& e) {
        qDebug().noquote() << "Error downloading file: " + QString::fromUtf8(e.what());
    }
}

}  // namespace corvanta
