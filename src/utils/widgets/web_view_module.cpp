#include "utils/widgets/web_view_module.h"

#include <QSslCertificate>
#include <QSslError>

#include "corvanta_engine/warning_filter.h"
#include "utils/program_module.h"

namespace corvanta::web {

bool trustedByProgram(const QUrl& address, const QList<QSslCertificate>& chain) {
    return !chain.isEmpty() && QSslCertificate::verify(chain, address.host()).isEmpty();
}

namespace {

LoadedModule<Module> load() {
    LoadedModule<Module> loaded;
    {
        // Qt WebEngine warns when it is loaded after the application object: here it is late on
        // purpose, as prepare() makes the context it would have made.
        engine::ScopedWarningFilter late(QStringLiteral("Qt WebEngine seems to be initialized"));
        loaded = loadModuleInterface<Module>(QStringLiteral("web.so"), "corvanta_web_module",
                                             QStringLiteral("The web view module"));
    }
    if (!loaded.module) return loaded;
    // The set-up marks the application as sharing GL contexts, an attribute Qt expects before
    // the application object and warns about afterwards.
    engine::ScopedWarningFilter late(
        QStringLiteral("Attribute Qt::AA_ShareOpenGLContexts must be set before"));
    loaded.module->prepare();
    return loaded;
}

const LoadedModule<Module>& loadedOnce() {
    static const LoadedModule<Module> loaded = load();
    return loaded;
}

}  // namespace

const Module* module() {
    return loadedOnce().module;
}

QString moduleError() {
    return loadedOnce().error;
}

void prepareWindow(QWidget* widget) {
    if (const Module* engine = module(); engine && widget) engine->prepareWindow(widget);
}

}  // namespace corvanta::web
