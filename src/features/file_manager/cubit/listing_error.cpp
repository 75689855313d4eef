#include "features/file_manager/cubit/listing_error.h"

#include "features/file_manager/models/action_exception.h"

namespace corvanta {

ListingError describeListingError(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const ActionException& e) {
        return {e.toString(), e.statusCode()};
    } catch (const std::exception& e) {
        return {QString::fromUtf8(e.what()), std::nullopt};
    } catch (...) {
        return {QStringLiteral("Unknown error"), std::nullopt};
    }
}

}  // namespace corvanta
