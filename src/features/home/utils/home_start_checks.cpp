/*
 * Screens the values that a link carries before they are used, and runs an asynchronous job one at
 * a time. The two checks are plain functions without state, while SerialRun keeps two flags, one
 * for a run in progress and one for a wanted repeat, which request() and loop() share.
 */
#include "features/home/utils/home_start_checks.h"

#include <QDebug>
#include <QFileInfo>

namespace corvanta {

namespace {
constexpr qsizetype kMaxDocumentIdLength = 1024;
}

bool isSafeLinkDocumentId(const QString& documentId) {
    if (documentId.isEmpty() || documentId.size() > kMaxDocumentIdLength) return false;
    if (documentId.contains(QLatin1String(".."))) return false;
    for (const QChar c : documentId) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return false;
        if (c == u'/' || c == u'\\' || c == u'?' || c == u'#' || c == u'%' || c.isSpace())
            return false;
    }
    return true;
}

bool isSafeSmartUploadPath(const QString& path) {
    if (path.isEmpty()) return false;
    for (const QChar c : path)
        if (c.category() == QChar::Other_Control) return false;
    const QFileInfo info(path);
    return info.isAbsolute() && info.exists() && info.isFile();
}

void SerialRun::request() {
    if (running_) {
        again_ = true;
        return;
    }
    loop();
}

QCoro::Task<void> SerialRun::loop() {
    running_ = true;
    // The loop keeps its own hold on the flag because the object may be destroyed while the job is
    // awaited; after that no member may be touched.
    const auto alive = alive_;
    do {
        // Cleared before the job starts, so a request made during the run is kept for the next
        // pass.
        again_ = false;
        try {
            co_await job_();
        } catch (const std::exception& error) {
            qWarning().noquote() << "Workspace load failed:" << error.what();
        }
        if (!*alive) co_return;
    } while (again_);
    running_ = false;
}

}  // namespace corvanta
