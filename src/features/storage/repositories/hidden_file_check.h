#pragma once

#include <qcoro/qcorotask.h>
#include <QString>

#include "corvanta_engine/binary_messenger.h"

namespace corvanta {

// Whether the system marks entries hidden apart from their names. Elsewhere a hidden entry is
// one whose name begins with a full stop, which listings skip by name before they would ask, so
// the plug-in is not asked at all there.
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
inline constexpr bool kHiddenByAttribute = true;
#else
inline constexpr bool kHiddenByAttribute = false;
#endif

// Asks the native plug-in (channel "tavix_windows", method "isFileHidden", over the engine's
// `messenger`) whether the entry at the path is hidden; unreadable entries count as hidden.
// Raises when no answer comes, or at once without a messenger.
QCoro::Task<bool> defaultHiddenTest(engine::BinaryMessenger* messenger, QString path);

}  // namespace corvanta
