/*
 * Turns service answers into checked values: jsonAnswer parses a body without looking at the
 * status, and memberText takes a required text from the result, both raising std::runtime_error on
 * unusable input.
 */
#include "features/document_library/utils/connector_answers.h"

#include <stdexcept>

#include "utils/auth/client/http_client.h"

namespace corvanta {

json jsonAnswer(const HttpResponse& answer, const char* service) {
    json body = json::parse(answer.body.constData(), answer.body.constData() + answer.body.size(),
                            nullptr, false);
    // With exceptions switched off, the parser reports bad input as a discarded value.
    if (body.is_discarded())
        throw std::runtime_error(std::string(service) + " answered something that is not JSON");
    return body;
}

QString memberText(const json& object, const char* member) {
    const auto found = object.is_object() ? object.find(member) : object.end();
    if (found != object.end()) {
        if (found->is_string()) return QString::fromStdString(found->get<std::string>());
        // The number 42 becomes "42"; a boolean or null falls through to the throw.
        if (found->is_number()) return QString::fromStdString(found->dump());
    }
    throw std::runtime_error(std::string("An entry lacks the text \"") + member + "\"");
}

SharePointDocLibrary libraryOfSite(const SharePointSite& site, const QString& name) {
    SharePointDocLibrary library;
    library.id = site.id;
    library.webUrl = site.webUrl;
    library.name = name;
    return library;
}

}  // namespace corvanta
