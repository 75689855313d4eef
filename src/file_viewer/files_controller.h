#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace corvanta {

class UserAsker;

// Opens a local file with the program the system associates with it, or hands an Office
// address ("ms-word:ofe|u|https://…") to the Office application. Nothing goes through a shell
// or a command line.
class FilesController {
public:
    struct Openers {
        // Opens a local file; false when the user declined or nothing could open it.
        std::function<QCoro::Task<bool>(const QString& path)> openFile;
        // Hands an address to the system; false when no application handles it.
        std::function<bool(const QUrl& url)> openUrl;
    };
    // The system's openers: the local file opener (which asks through `asker` before starting
    // programs; without one it starts none) and the desktop's address handler.
    static Openers systemOpeners(UserAsker* asker);

    FilesController(QString path, Openers openers);

    // Whether the file was opened.
    QCoro::Task<bool> start() const;
    // Whether the Office address was accepted and handed on. Only "ms-word:", "ms-excel:" and
    // "ms-powerpoint:" followed by "ofe|u|" and an https address are.
    bool startOOA() const;

    // The Office address as it is handed on (encoded as a whole address); none when it is not
    // one of the accepted forms.
    static std::optional<QUrl> officeAddress(const QString& text);
    // Percent-encodes every character that cannot stand in an address; reserved delimiters and
    // unreserved characters stay.
    static QByteArray encodeFull(const QString& text);

private:
    QString path_;
    Openers openers_;
};

}  // namespace corvanta
