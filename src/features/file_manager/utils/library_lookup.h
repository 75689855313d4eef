#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <QUrl>

#include "models/document_library_info.h"

namespace corvanta {

class HttpClient;

// Whether an id taken from an address can stand as one path segment of a request: not empty,
// not "." or "..", without slashes or control characters.
bool isPlainPathId(const QString& id);

// The library of a Microsoft Graph drive on a site, for the connection `tenantId`: the site's
// and the drive's descriptions read through `client` (which signs the requests) under
// `graphRoot`. Throws when an id is not a plain path id, or an answer is refused or unreadable.
QCoro::Task<DocumentLibraryInfo> lookUpGraphLibrary(HttpClient& client, QUrl graphRoot,
                                                    QString driveId, QString siteId,
                                                    QString tenantId);

}  // namespace corvanta
