/*
 * Turns a caught exception into an `ActionException`: an existing one is copied, another keeps
 * only its text.
 */
#include "features/storage/transfer_engine/transfer_errors.h"

namespace corvanta {

ActionException transferError(const std::exception& error) {
    if (const auto* action = dynamic_cast<const ActionException*>(&error)) return *action;
    return ActionException::unknow(QString::fromUtf8(error.what()));
}

}  // namespace corvanta
