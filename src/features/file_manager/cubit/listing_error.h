#pragma once

#include <QString>
#include <exception>
#include <optional>

namespace corvanta {

// How a caught error shows in a listing state.
struct ListingError {
    QString message;
    std::optional<int> code;
};

// An ActionException gives its text form and status code; an HTTP failure its message and the
// status of its answer (none when no answer came); any other error its text and no code.
ListingError describeListingError(std::exception_ptr error);

}  // namespace corvanta
