#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "features/extensions/search_view_action_extension.h"
#include "models/search_view.h"

namespace corvanta {

class HttpClient;

// Holds the search-view actions, decides which a view offers and runs one.
class ExtensionsController {
public:
    // The HTTP client of a connection id: it attaches that connection's token, and only to
    // addresses the connection owns. Null when there is no such connection.
    using ConnectionClient = std::function<HttpClient*(const QString& tenantId)>;

    // `downloadsFolder` receives downloaded files; empty means the user's Downloads folder.
    explicit ExtensionsController(ConnectionClient clients, QString downloadsFolder = {});

    const std::vector<std::unique_ptr<SearchViewActionExtension>>& actions() const {
        return actions_;
    }
    // The actions the view offers, in list order: only for a view with a document type, and
    // only actions whose connection and service are set up.
    std::vector<const SearchViewActionExtension*> getActiveSearchViewActions(
        const SearchView& view) const;
    // Runs the action over the documents. Raises when it cannot run (no document type, its
    // connection or service not set up), when the post is refused or fails, and when the
    // download fails (an earlier file stays).
    QCoro::Task<void> runExtensionAction(const SearchViewActionExtension* action,
                                         QStringList documentIds, SearchView view);

private:
    QCoro::Task<void> download(HttpClient* client, QUrl url);

    ConnectionClient clients_;
    QString downloadsFolder_;
    std::vector<std::unique_ptr<SearchViewActionExtension>> actions_;
};

}  // namespace corvanta
