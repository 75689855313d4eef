/*
 * Hands out one shared do-nothing object per facade, built on first use and kept until exit.
 */
#include "platform_implementation/platform_facades.h"

namespace corvanta {

WebPostMessage& WebPostMessage::instance() {
    static WebPostMessageefault instance;
    return instance;
}

MobileShareExtension& MobileShareExtension::instance() {
    static MobileShareExtensionDefault instance;
    return instance;
}

}  // namespace corvanta
