#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <QUrl>
#include <functional>

namespace corvanta {

class UserAsker;

// Hands a local file to the system's opener (no shell, no command line). A file of an
// executable type is started only after the user confirmed it through `asker`.
class LocalFileOpener {
public:
    using OpenUrl = std::function<bool(const QUrl& url)>;

    // False when the user declined, nobody could be asked (no asker) or the system could not
    // open the file.
    static QCoro::Task<bool> open(QString path, UserAsker* asker);

    // Opens a web address (http or https only) in the default browser.
    static bool openWebAddress(const QUrl& url);

    // True for programs, scripts, installers and shortcuts, and for files the system may run
    // because of their executable bit or type.
    static bool isExecutableType(const QString& path);

    // Tests replace the system opener; null restores the default.
    static void setOpenUrl(OpenUrl openUrl);
};

}  // namespace corvanta
