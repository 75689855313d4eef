#pragma once

#include <qcoro/qcorotask.h>
#include <QString>

namespace corvanta {

// Asks the native plug-in (channel "tavix_windows", method "isFileHidden") whether the entry
// at the path is hidden; unreadable entries count as hidden. Raises when no answer comes.
QCoro::Task<bool> defaultHiddenTest(QString path);

}  // namespace corvanta
