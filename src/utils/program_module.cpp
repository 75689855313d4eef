/*
 * Finds a module's file, loads it and resolves its entry point, with a reason in words for each
 * step that can fail. The search starts from the folder of the running code and falls back to the
 * program's data/ folder; the first existing file wins.
 */
#include "utils/program_module.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include "utils/logger.h"

namespace corvanta {

QString programModulePath(const QString& fileName, QStringList* tried) {
    QStringList folders;
    Dl_info info{};
    // The address of this very function makes dladdr name the library that contains it, which need
    // not lie in the executable's folder.
    if (dladdr(reinterpret_cast<const void*>(&programModulePath), &info) && info.dli_fname) {
        const QString here = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
        folders << here << QDir(here).filePath(QStringLiteral("data"));
    }
    folders << QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data"));
    // Code lying in the program's own folder would otherwise have the same data/ searched and
    // listed twice.
    folders.removeDuplicates();
    for (const QString& folder : folders) {
        const QString path = QDir(folder).filePath(fileName);
        if (QFileInfo::exists(path)) return path;
        if (tried) *tried << path;
    }
    return {};
}

void logModuleFailure(const QString& what, const QString& error) {
    logger().e(what, error);
}

QFunctionPointer loadProgramModule(const QString& fileName, const char* entry, QString* error) {
    QStringList tried;
    const QString path = programModulePath(fileName, &tried);
    if (path.isEmpty()) {
        *error =
            QStringLiteral("%1 not found in %2").arg(fileName, tried.join(QStringLiteral(", ")));
        return nullptr;
    }
    // Destroying a QLibrary does not unload its library, so the pointer returned below outlives
    // this local object.
    QLibrary library(path);
    if (!library.load()) {
        *error = library.errorString();
        return nullptr;
    }
    const QFunctionPointer found = library.resolve(entry);
    if (!found) *error = QStringLiteral("%1 has no entry point").arg(path);
    return found;
}

}  // namespace corvanta
