#pragma once

#include <stdexcept>

namespace corvanta {

// A look-up that must find a connection or library found none.
class NotFoundError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace corvanta
