/*
 * Passes local files and web addresses to the desktop's opener as URLs. Both paths end at one
 * process-wide hook, which replaces QDesktopServices while it is set. A local file is first
 * classified by isExecutableType, and a program needs the user's agreement before its URL is
 * built; a web address is checked by its scheme instead.
 */
#include "features/file_manager/utils/open_local_file.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>

#include "utils/user_asker.h"

namespace corvanta {
namespace {

// The static is built on first use and starts empty, which means the system's opener. Setting an
// empty function brings that state back.
LocalFileOpener::OpenUrl& openHook() {
    static LocalFileOpener::OpenUrl hook;
    return hook;
}

}  // namespace

bool LocalFileOpener::isExecutableType(const QString& path) {
    static const QStringList extensions = {
        "exe",       "com",         "bat",    "cmd", "msi",  "msp", "scr", "pif",
        "cpl",       "lnk",         "url",    "vbs", "vbe",  "js",  "jse", "wsf",
        "wsh",       "ps1",         "psm1",   "hta", "jar",  "reg", "inf", "msc",
        "appref-ms", "application", "gadget", "sh",  "bash", "run", "bin", "desktop",
        "appimage",  "command",     "app",    "py",  "pl",   "rb"};
    // suffix() is the part after the last dot, so "report.pdf.exe" counts as "exe".
    const QFileInfo info(path);
    if (extensions.contains(info.suffix().toLower())) return true;
#ifndef Q_OS_WIN
    // isFile() keeps folders out, since their executable bit means they may be entered.
    if (info.isFile() && info.isExecutable()) return true;
#endif
    // MatchExtension decides by name alone and does not read the content. inherits() below also
    // accepts types derived from the listed ones.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    for (const char* kind :
         {"application/x-executable", "application/x-sharedlib", "application/x-shellscript",
          "application/x-msdownload", "application/x-ms-dos-executable", "application/x-desktop"}) {
        if (type.inherits(QString::fromLatin1(kind))) return true;
    }
    return false;
}

// The path is taken by value because the coroutine may be suspended while the user decides. The
// asker must live until the answer; without one, a program is declined.
QCoro::Task<bool> LocalFileOpener::open(QString path, UserAsker* asker) {
    if (isExecutableType(path)) {
        // Awaited in a statement of its own: with the await inside the condition, code built by
        // GCC 12 crashed when the answer came.
        if (!asker) co_return false;
        const bool agreed = co_await asker->confirmProgramStart(path);
        if (!agreed) co_return false;
    }
    // Made absolute first, as a relative path would give a URL that names no definite place.
    const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    const OpenUrl& opener = openHook();
    co_return opener ? opener(url) : QDesktopServices::openUrl(url);
}

bool LocalFileOpener::openWebAddress(const QUrl& url) {
    // An address from a server never opens a local file or another scheme's handler.
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QStringLiteral("https") && scheme != QStringLiteral("http")))
        return false;
    const OpenUrl& opener = openHook();
    return opener ? opener(url) : QDesktopServices::openUrl(url);
}

void LocalFileOpener::setOpenUrl(OpenUrl openUrl) {
    openHook() = std::move(openUrl);
}

}  // namespace corvanta
