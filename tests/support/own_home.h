#pragma once

// A home and configuration, data, cache, state and runtime folders of a test or benchmark
// program's own, removed when it ends: the program's log, a web engine's stores (~/.pki) and the
// shader cache of a virtual screen it starts land there, never in the user's folders. Every
// process it starts inherits them.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace corvanta::test {

class OwnHome {
public:
    OwnHome() {
        qputenv("HOME", home_.path().toUtf8());
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                 "XDG_RUNTIME_DIR", "XDG_STATE_HOME"}) {
            const QString path = home_.filePath(QString::fromLatin1(name));
            QDir().mkpath(path);
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            qputenv(name, path.toUtf8());
        }
    }
    QString filePath(const QString& name) const { return home_.filePath(name); }

private:
    QTemporaryDir home_;
};

}  // namespace corvanta::test
