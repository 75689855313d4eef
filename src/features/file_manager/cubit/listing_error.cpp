#include "features/file_manager/cubit/listing_error.h"

#include "models/action_exception.h"
#include "utils/auth/client/http_status_error.h"
#include "utils/auth/client/refreshing_interceptor.h"

namespace corvanta {

ListingError describeListingError(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const ActionException& e) {
        return {e.toString(), e.statusCode()};
    } catch (const HttpStatusError& e) {
        // The status decides the listing's error view: 404 is the missing folder.
        return {QString::fromUtf8(e.what()), e.status()};
    } catch (const RevokedRequestError& e) {
        return {QString::fromUtf8(e.what()),
                e.answer ? std::optional<int>(e.answer->status) : std::nullopt};
    } catch (const std::exception& e) {
        // Transport failures among them: no answer, no status.
        return {QString::fromUtf8(e.what()), std::nullopt};
    } catch (...) {
        return {QStringLiteral("Unknown error"), std::nullopt};
    }
}

}  // namespace corvanta
