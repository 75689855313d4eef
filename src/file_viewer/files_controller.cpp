/*
 * Opens a stored path either as a local file, through an awaited task, or as an Office address
 * handed on as a URL. Both start methods reach the system only through the two functions in
 * Openers and return false when theirs is empty. For an Office address, officeAddress checks the
 * prefix and the document part, then encodeFull encodes the whole text.
 */
#include "file_viewer/files_controller.h"

#include <QDesktopServices>

#include "features/storage/utils/open_local_file.h"

namespace corvanta {

FilesController::Openers FilesController::systemOpeners(UserAsker* asker) {
    // The opener lives as long as the function, which `start` keeps while the opening runs.
    auto opener = std::make_shared<LocalFileOpener>(asker);
    return {[opener](const QString& path) { return opener->open(path); },
            [](const QUrl& url) { return QDesktopServices::openUrl(url); }};
}

FilesController::FilesController(QString path, Openers openers)
    : path_(std::move(path)), openers_(std::move(openers)) {}

QCoro::Task<bool> FilesController::start() const {
    if (path_.isEmpty() || !openers_.openFile) co_return false;
    // Copies: the controller may be gone when the opener answers.
    const auto openFile = openers_.openFile;
    // openFile takes the path by reference; this copy in the coroutine frame keeps it valid until
    // the awaited task ends.
    const QString path = path_;
    auto opening = openFile(path);
    co_return co_await std::move(opening);
}

bool FilesController::startOOA() const {
    const auto url = officeAddress(path_);
    if (!url || !openers_.openUrl) return false;
    return openers_.openUrl(*url);
}

QByteArray FilesController::encodeFull(const QString& text) {
    // '%' is not kept, so text that is already encoded gets encoded again: "%20" becomes "%2520".
    static const QByteArray keep = "!#$&'()*+,-./:;=?@[]_~";
    QByteArray out;
    for (const char c : text.toUtf8()) {
        // Bytes above 0x7F can be negative as char; as unsigned values they give two hex digits
        // each, so "é" becomes "%C3%A9".
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
            keep.contains(c)) {
            out += c;
        } else {
            out += '%';
            out += QByteArray::number(u, 16).toUpper().rightJustified(2, '0');
        }
    }
    return out;
}

std::optional<QUrl> FilesController::officeAddress(const QString& text) {
    static const char* const schemes[] = {"ms-word:", "ms-excel:", "ms-powerpoint:"};
    const QString marker = QStringLiteral("ofe|u|");
    for (const char* scheme : schemes) {
        const QString prefix = QLatin1String(scheme) + marker;
        if (!text.startsWith(prefix, Qt::CaseInsensitive)) continue;
        const QString target = text.mid(prefix.size());
        // Blanks may stand in a document's address (they are encoded below); line breaks and
        // other control characters may not.
        for (const QChar c : target)
            if (c.category() == QChar::Other_Control) return std::nullopt;
        const QUrl document(target, QUrl::TolerantMode);
        if (!document.isValid() ||
            document.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 ||
            document.host().isEmpty())
            return std::nullopt;
        // The checks above look at the document part, but the URL is built from the full text,
        // prefix included: "ofe|u|" turns into "ofe%7Cu%7C" and a blank into "%20".
        const QUrl url = QUrl::fromEncoded(encodeFull(text), QUrl::StrictMode);
        if (!url.isValid()) return std::nullopt;
        return url;
    }
    return std::nullopt;
}

}  // namespace corvanta
