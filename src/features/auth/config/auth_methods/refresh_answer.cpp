/*
 * Sorts a token endpoint's reply to a refresh into a usable answer, a demand to sign in again or
 * an exception.
 */
#include "features/auth/config/auth_methods/refresh_answer.h"

#include "utils/auth/client/http_client.h"

namespace corvanta {

RefreshInfo refreshInfoOf(const HttpResponse& response) {
    const int status = response.status;
    // Excluded from the refusals below, so a 429 goes on to the exception and does not yield
    // signOut.
    const bool busy = status == 408 || status == 429;
    if (status >= 400 && status <= 499 && !busy)
        return RefreshInfo{std::nullopt, AuthLoginStatus::signOut};
    if (status != 200)
        throw HttpTransportError(
            "The token endpoint answered with status " + std::to_string(status), 0, 0);
    auto parsed = parseJson(response.body.toStdString());
    if (!parsed || !parsed->is_object()) throw AuthAnswerError("The answer is no JSON object");
    return RefreshInfo{std::move(*parsed), AuthLoginStatus::ok};
}

}  // namespace corvanta
