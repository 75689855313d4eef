#pragma once

#include <qcoro/qcorotask.h>
#include <QString>

#include "corvanta_engine/binary_messenger.h"

namespace corvanta {

// Asks the native plug-in (channel "tavix_windows", method "isFileHidden", over the engine's
// `messenger`) whether the entry at the path is hidden; unreadable entries count as hidden.
// Raises when no answer comes, or at once without a messenger.
QCoro::Task<bool> defaultHiddenTest(engine::BinaryMessenger* messenger, QString path);

}  // namespace corvanta
