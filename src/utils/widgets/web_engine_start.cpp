#include "utils/widgets/web_engine_start.h"

#include <QOpenGLContext>

#include "corvanta_engine/warning_filter.h"

// Qt WebEngine's own set-up of the shared context: what it runs by itself when the library is
// loaded before the application object exists. This program loads it later, with its module.
namespace QtWebEngineCore {
void initialize();
}

namespace corvanta {

void prepareWebEngine() {
    // Made already, here or before the application object (as the tests do).
    if (QOpenGLContext::globalShareContext()) return;
    // The set-up marks the application as sharing GL contexts, an attribute that Qt expects
    // before the application object and warns about afterwards: here it is late on purpose.
    engine::ScopedWarningFilter late(
        QStringLiteral("Attribute Qt::AA_ShareOpenGLContexts must be set before"));
    QtWebEngineCore::initialize();
}

}  // namespace corvanta
