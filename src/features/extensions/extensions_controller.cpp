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
    // An action runs on the connection of the view's document types: a view without one, or an
    // action whose connection or service is not set up, could only page through every hit and
    // then do nothing.
    if (tenants.isEmpty()) return offered;
    for (const auto& action : actions_) {
        if (action->validTenantId().isEmpty() || action->getWebServiceUrl().isEmpty()) continue;
        if (!tenants.contains(action->validTenantId())) continue;
        if (!name.isEmpty() && !name.contains(action->validViewName().toLower())) continue;
        offered.push_back(action.get());
    }
    return offered;
}

QCoro::Task<void> ExtensionsController::runExtensionAction(const SearchViewActionExtension* action,
                                                           QStringList documentIds,
                                                           SearchView view) {
    if (!action) throw std::runtime_error("No action was chosen");
    if (view.selectedDocumentTypes.empty())
        throw std::runtime_error("The view has no document type, so no connection runs the action");
    // The action's own connection signs the request, not whichever type comes first.
    const QString tenantId = action->validTenantId();
    if (tenantId.isEmpty()) throw std::runtime_error("The action's connection is not set up");
    HttpClient* client = clients_ ? clients_(tenantId) : nullptr;
    if (!client) throw std::runtime_error("The action's connection is not signed in");
    const QUrl url = action->getWebServiceUrl();
    // A signed request travels encrypted or not at all.
    if (url.scheme() != QLatin1String("https") || url.host().isEmpty())
        throw std::runtime_error("The action's service is not set up");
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
    // A refusal is no success.
    if (response.status < 200 || response.status > 299) throw ActionServiceRefused(response.status);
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
            throw ActionServiceRefused(response.status);
        qDebug().noquote() << "Download completed";
    } catch (const std::exception& e) {
        qDebug().noquote() << "Error downloading file: " + QString::fromUtf8(e.what());
        // The caller tells the user.
        throw;
    }
}

}  // namespace corvanta
