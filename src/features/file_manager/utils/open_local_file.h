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

    // `confirm` none: a warning dialog (declined without a widget application); `openUrl` none:
    // the system's opener.
    explicit LocalFileOpener(Confirm confirm = {}, OpenUrl openUrl = {});

    // False when the user declined or the system could not open the file.
    bool open(const QString& path) const;

    // Opens a web address (http or https only) in the default browser.
    bool openWebAddress(const QUrl& url) const;

    // True for programs, scripts, installers and shortcuts, and for files the system may run
    // because of their executable bit or type.
    static bool isExecutableType(const QString& path);

private:
    Confirm confirm_;
    OpenUrl openUrl_;
};

}  // namespace corvanta
