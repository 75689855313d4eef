#pragma once

// The one place where a failed transfer becomes the file manager's action error.
#include <QString>
#include <exception>

#include "models/action_exception.h"

namespace corvanta {

// The error of a failed transfer as the progress callbacks carry it: an action error as it is,
// any other failure (a broken connection, an answer that is not understood) as an unknown one
// with its text.
ActionException transferError(const std::exception& error);

}  // namespace corvanta
