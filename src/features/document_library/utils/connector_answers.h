#pragma once

// Reading the answers of the connector APIs' services: JSON bodies, required texts, and the
// one library of a kind whose sites hold exactly one.
#include <QString>
#include <optional>

#include "models/document_library_info.h"
#include "utils/json.h"

namespace corvanta {

struct HttpResponse;

// The body as JSON; throws naming `service` when it is not JSON.
json jsonAnswer(const HttpResponse& answer, const char* service);
// The member as text (a number written in decimals); throws naming the member when it is
// missing or of another kind.
QString memberText(const json& object, const char* member);
// The one library of a site: its id and address, with this name.
SharePointDocLibrary libraryOfSite(const SharePointSite& site, const QString& name);

}  // namespace corvanta
