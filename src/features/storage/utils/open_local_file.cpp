#include "features/storage/utils/open_local_file.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>

#include "utils/user_asker.h"

namespace corvanta {
namespace {

bool openWithSystem(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

}  // namespace

LocalFileOpener::LocalFileOpener(UserAsker* asker, OpenUrl openUrl)
    : asker_(asker), openUrl_(openUrl ? std::move(openUrl) : OpenUrl(openWithSystem)) {}

bool LocalFileOpener::isExecutableType(const QString& path) {
    static const QStringList extensions = {
        "exe",       "com",         "bat",    "cmd", "msi",  "msp", "scr", "pif",
        "cpl",       "lnk",         "url",    "vbs", "vbe",  "js",  "jse", "wsf",
        "wsh",       "ps1",         "psm1",   "hta", "jar",  "reg", "inf", "msc",
        "appref-ms", "application", "gadget", "sh",  "bash", "run", "bin", "desktop",
        "appimage",  "command",     "app",    "py",  "pl",   "rb"};
    const QFileInfo info(path);
    if (extensions.contains(info.suffix().toLower())) return true;
#ifndef Q_OS_WIN
    if (info.isFile() && info.isExecutable()) return true;
#endif
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    for (const char* kind :
         {"application/x-executable", "application/x-sharedlib", "application/x-shellscript",
          "application/x-msdownload", "application/x-ms-dos-executable", "application/x-desktop"}) {
        if (type.inherits(QString::fromLatin1(kind))) return true;
    }
    return false;
}

QCoro::Task<bool> LocalFileOpener::open(QString path) const {
    const Outcome outcome = co_await openTelling(std::move(path));
    co_return outcome == Outcome::opened;
}

QCoro::Task<LocalFileOpener::Outcome> LocalFileOpener::openTelling(QString path) const {
    if (isExecutableType(path)) {
        // Awaited in a statement of its own: with the await inside the condition, code built by
        // GCC 12 crashed when the answer came.
        // Nobody to ask: a program never starts unasked, as if the user had declined.
        if (!asker_) co_return Outcome::declined;
        const bool agreed = co_await asker_->confirmProgramStart(path);
        if (!agreed) co_return Outcome::declined;
    }
    const bool opened = openUrl_(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    co_return opened ? Outcome::opened : Outcome::failed;
}

bool LocalFileOpener::openWebAddress(const QUrl& url) const {
    // An address from a server never opens a local file or another scheme's handler.
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QStringLiteral("https") && scheme != QStringLiteral("http")))
        return false;
    return openUrl_(url);
}

bool LocalFileOpener::openApplicationUri(const QString& uri) const {
    return openUrl_(QUrl(uri));
}

}  // namespace corvanta
