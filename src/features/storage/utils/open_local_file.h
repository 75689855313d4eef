#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <QUrl>
#include <functional>

namespace corvanta {

class UserAsker;

// Hands a local file to the system's opener (no shell, no command line). A file of an
// executable type is started only after the user confirmed it through the asker.
class LocalFileOpener {
public:
    using OpenUrl = std::function<bool(const QUrl& url)>;

    // `asker` puts the question before a program starts and outlives the opener; null: programs
    // are never started. `openUrl` none: the system's opener.
    explicit LocalFileOpener(UserAsker* asker = nullptr, OpenUrl openUrl = {});

    // False when the user declined, nobody could be asked (no asker) or the system could not
    // open the file.
    QCoro::Task<bool> open(QString path) const;
    // The same, telling a refusal of the user (or a program with nobody to ask) from a failure
    // to open.
    enum class Outcome { opened, declined, failed };
    QCoro::Task<Outcome> openTelling(QString path) const;

    // Opens a web address (http or https only) in the default browser.
    bool openWebAddress(const QUrl& url) const;

    // Hands an application's URI as it is, such as a desktop Office application's
    // "ms-word:ofe|u|https://…"; the caller vouches for it.
    bool openApplicationUri(const QString& uri) const;

    // True for programs, scripts, installers and shortcuts, and for files the system may run
    // because of their executable bit or type.
    static bool isExecutableType(const QString& path);

private:
    UserAsker* asker_;
    OpenUrl openUrl_;
};

}  // namespace corvanta
