#include "utils/widgets/web_view_module.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QSslError>

#include "corvanta_engine/warning_filter.h"
#include "utils/logger.h"

namespace corvanta::web {

bool trustedByProgram(const QUrl& address, const QList<QSslCertificate>& chain) {
    return !chain.isEmpty() && QSslCertificate::verify(chain, address.host()).isEmpty();
}

namespace {

struct Loaded {
    const Module* module = nullptr;
    QString error;
};

// The folders web.so is looked for in: the one of the code running this (app.so in data/, or
// a library of the tests) and its data/ folder, then the program's data/ folder.
QStringList moduleFolders() {
    QStringList folders;
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&moduleFolders), &info) && info.dli_fname) {
        const QString here = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
        folders << here << QDir(here).filePath(QStringLiteral("data"));
    }
    folders << QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data"));
    folders.removeDuplicates();
    return folders;
}

Loaded load() {
    Loaded loaded;
    QStringList tried;
    for (const QString& folder : moduleFolders()) {
        const QString path = QDir(folder).filePath(QStringLiteral("web.so"));
        if (!QFileInfo::exists(path)) {
            tried << path;
            continue;
        }
        QLibrary library(path);
        bool opened = false;
        {
            // Qt WebEngine warns when it is loaded after the application object: here it is late
            // on purpose, as prepare() makes the context it would have made.
            engine::ScopedWarningFilter late(
                QStringLiteral("Qt WebEngine seems to be initialized"));
            opened = library.load();
        }
        if (!opened) {
            loaded.error = library.errorString();
            return loaded;
        }
        const auto entry =
            reinterpret_cast<CorvantaWebModuleEntry>(library.resolve("corvanta_web_module"));
        loaded.module = entry ? entry() : nullptr;
        if (!loaded.module) {
            loaded.error = QStringLiteral("%1 has no entry point").arg(path);
            return loaded;
        }
        // The set-up marks the application as sharing GL contexts, an attribute Qt expects
        // before the application object and warns about afterwards.
        engine::ScopedWarningFilter late(
            QStringLiteral("Attribute Qt::AA_ShareOpenGLContexts must be set before"));
        loaded.module->prepare();
        return loaded;
    }
    loaded.error = QStringLiteral("web.so not found in %1").arg(tried.join(QStringLiteral(", ")));
    return loaded;
}

const Loaded& loadedOnce() {
    static const Loaded loaded = [] {
        Loaded result = load();
        if (!result.module) logger().e(QStringLiteral("The web view module"), result.error);
        return result;
    }();
    return loaded;
}

}  // namespace

const Module* module() {
    return loadedOnce().module;
}

QString moduleError() {
    return loadedOnce().error;
}

}  // namespace corvanta::web
