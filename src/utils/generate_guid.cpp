/*
 * Formats a random QUuid without its default braces, 36 characters instead of 38.
 */
#include "utils/generate_guid.h"

#include <QUuid>

namespace corvanta {

QString generateGuid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

}  // namespace corvanta
