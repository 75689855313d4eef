#include "utils/widgets/web_view_module.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QSslCertificate>
#include <QSslError>

#include "corvanta_engine/warning_filter.h"
#include "utils/my_http_overrides.h"
#include "utils/program_module.h"

namespace corvanta::web {

bool trustedByProgram(const QUrl& address, const QList<QSslCertificate>& chain) {
    return !chain.isEmpty() && QSslCertificate::verify(chain, address.host()).isEmpty();
}

bool drawsInSoftware(const QByteArray& renderer) {
    const QByteArray name = renderer.toLower();
    for (const char* software : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
        if (name.contains(software)) return true;
    return false;
}

QByteArray sharedRenderer() {
    QOpenGLContext* shared = QOpenGLContext::globalShareContext();
    if (!shared) return {};
    QOffscreenSurface surface;
    surface.setFormat(shared->format());
    surface.create();
    if (!surface.isValid() || !shared->makeCurrent(&surface)) return {};
    const auto* name = reinterpret_cast<const char*>(shared->functions()->glGetString(GL_RENDERER));
    QByteArray renderer(name ? name : "");
    shared->doneCurrent();
    return renderer;
}

namespace {

// Read by the engine when it starts, with the first page: it has not started yet here.
void composeInSoftwareOnSoftwareGl(const Module& engine) {
    const QByteArray flagsName = "QTWEBENGINE_CHROMIUM_FLAGS";
    QByteArray flags = qgetenv(flagsName);
    if (flags.contains("-gpu") || !drawsInSoftware(sharedRenderer())) return;
    qputenv(flagsName, (flags + " --disable-gpu").trimmed());
    engine.composeInSoftware();
}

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
    composeInSoftwareOnSoftwareGl(*loaded.module);
    // The authorities the program's connections trust beyond the system's: a page of a server
    // they sign is then verified as the program verifies it, and no handshake fails first.
    QList<QByteArray> authorities;
    for (const QSslCertificate& certificate : extraCaCertificates())
        authorities.append(certificate.toDer());
    if (!authorities.isEmpty()) loaded.module->trustAuthorities(authorities);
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
