#pragma once

#include <QString>
#include <QUrl>
#include <functional>

namespace corvanta {

// Hands a local file to the system's opener (no shell, no command line). A file of an
// executable type is started only after the user confirmed it.
class LocalFileOpener {
public:
    // Asks the user whether the program file `path` may be started.
    using Confirm = std::function<bool(const QString& path)>;
    using OpenUrl = std::function<bool(const QUrl& url)>;

    // False when the user declined or the system could not open the file.
    static bool open(const QString& path);

    // Opens a web address (http or https only) in the default browser.
    static bool openWebAddress(const QUrl& url);

    // True for programs, scripts, installers and shortcuts, and for files the system may run
    // because of their executable bit or type.
    static bool isExecutableType(const QString& path);

    // Tests replace the dialog and the system opener; null restores the defaults.
    static void setConfirm(Confirm confirm);
    static void setOpenUrl(OpenUrl openUrl);
};

}  // namespace corvanta
