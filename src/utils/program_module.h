#pragma once

// The program's own modules beside app.so (web.so, pdf.so): libraries loaded when first needed,
// so that a start which needs none of them never loads theirs.
#include <QFunctionPointer>
#include <QString>
#include <QStringList>

namespace corvanta {

// The path of the module `fileName`, looked for beside the code running this (app.so in data/,
// or a library of the tests), in that folder's data/ and in the program's data/ folder. Empty
// when it is in none of them; `tried` then holds the paths looked at.
QString programModulePath(const QString& fileName, QStringList* tried = nullptr);

void logModuleFailure(const QString& what, const QString& error);

// Loads the module `fileName` (it stays loaded) and answers its entry point `entry`; null when
// the module is missing, does not load or has no such entry, with the reason in `error`.
QFunctionPointer loadProgramModule(const QString& fileName, const char* entry, QString* error);

// A module's interface, or why it could not be had.
template <class Module>
struct LoadedModule {
    const Module* module = nullptr;
    QString error;
};

// Loads the module `fileName` and answers what its entry point `entry` gives, a function without
// arguments answering the module's interface. A failure is logged as `what`'s.
template <class Module>
LoadedModule<Module> loadModuleInterface(const QString& fileName, const char* entry,
                                         const QString& what) {
    LoadedModule<Module> loaded;
    if (const QFunctionPointer found = loadProgramModule(fileName, entry, &loaded.error))
        loaded.module = reinterpret_cast<const Module* (*)()>(found)();
    if (!loaded.module) logModuleFailure(what, loaded.error);
    return loaded;
}

}  // namespace corvanta
