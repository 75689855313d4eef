#pragma once

#include <QString>

namespace corvanta {

// A new random version-4 UUID in its 36-character lower-case text form.
QString generateGuid();

}  // namespace corvanta
