#pragma once

// The transfer engine's download writer: every download to the disk goes through here. The HTTP
// answer is written under a temporary name beside its file, flushed to the disk and renamed
// once complete (a failure removes the temporary); a download the user asked for lands under a
// reserved name and never replaces a file it did not own.
#include <qcoro/qcorotask.h>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "features/storage/repositories/repository_types.h"
#include "models/action_exception.h"
#include "utils/auth/client/http_client.h"

namespace corvanta {

// How a service downloads: the request (made once the download starts, as it may need a
// request of its own, like a download address; it may set the file's size when the answer's
// length is not the file's, or -1 when no size is known and the share stays 0 until the end),
// the client that sends it, and the error of a refusal.
struct DownloadCall {
    std::function<QCoro::Task<HttpRequest>(qint64* knownSize)> request;
    std::function<QCoro::Task<HttpResponse>(HttpRequest)> send;
    std::function<ActionException(const HttpResponse&)> refusal;
    // Into memory: a failure is reported (done, with the error) and answers nothing, instead of
    // being raised.
    bool reportFailure = false;
};

// The answer of `call` in memory, with progress (done once the whole length came).
QCoro::Task<std::optional<QByteArray>> downloadToMemory(
    DownloadCall call, DownloadProgress onProgress,
    std::shared_ptr<CorvantaCancelToken> cancelToken);

// The answer of `call` handed to `receiver` piece by piece with its share of the total: the
// announced length, or `fileSize` when none is announced; without either the download stops
// and fails, as the shares cannot be told.
QCoro::Task<void> downloadInPieces(DownloadCall call, StreamReceiver receiver, qint64 fileSize);

// The request of a call that needs no request before it.
std::function<QCoro::Task<HttpRequest>(qint64*)> fixedRequest(HttpRequest request);

// Writes the answer of `call` to `targetPath` as described above, with progress, and reports the
// end (done, with the error of a failure); raises nothing. Answers `targetPath`.
QCoro::Task<QString> downloadToFile(DownloadCall call, QString targetPath,
                                    DownloadProgress onProgress,
                                    std::shared_ptr<CorvantaCancelToken> cancelToken);

// Where a download to the disk lands. The name is reserved when the download starts, as an empty
// placeholder made exclusively, so that two downloads into one folder never pick one name; the
// bytes go to a part file beside it, and only a complete download is moved into place. Nothing
// is replaced but the download's own placeholder, or a file the user chose to replace.
class DownloadTarget {
public:
    // `path`: the wanted target. `replaceChosen`: the user chose that path and agreed to replace
    // a file there; otherwise a taken name gives way to "name_1.ext", "name_2.ext", ...
    // Throws ActionException when the folder cannot take the download.
    static DownloadTarget reserve(const QString& path, bool replaceChosen);

    DownloadTarget(DownloadTarget&& other) noexcept;
    DownloadTarget& operator=(DownloadTarget&& other) noexcept;
    DownloadTarget(const DownloadTarget&) = delete;
    DownloadTarget& operator=(const DownloadTarget&) = delete;
    // Discards what is not committed.
    ~DownloadTarget();

    // The reserved path.
    const QString& path() const { return path_; }
    // The file the transfer writes.
    const QString& part() const { return part_; }
    // Moves the complete part into place and answers the path written: the reserved one, or a
    // free name beside it when the reservation was taken meanwhile. Throws ActionException.
    QString commit();
    // Removes the part and the placeholder while it is still the download's own.
    void discard();

private:
    DownloadTarget() = default;
    // The placeholder is still the empty file this download made.
    bool placeholderIsOurs() const;
    // Moves the part to the first free name from `path_` on; answers it.
    QString moveToFreeName();

    QString path_;
    QString part_;
    bool replaceChosen_ = false;
    // The placeholder's identity (device and inode) while this download owns it.
    std::optional<std::pair<quint64, quint64>> placeholder_;
    bool done_ = false;
};

// Moves `from` to `to` only when nothing is at `to`; false when something is. Throws
// ActionException for any other failure.
bool moveWithoutReplacing(const QString& from, const QString& to);

}  // namespace corvanta
