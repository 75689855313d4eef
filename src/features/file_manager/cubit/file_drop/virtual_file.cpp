/*
 * Streams a repository file to a local path through a QSaveFile, so that a completed download
 * replaces the target in one step.
 */
#include "features/file_manager/cubit/file_drop/virtual_file.h"

#include <QFile>
#include <QSaveFile>
#include <stdexcept>

#include "features/file_manager/repositories/i_file_manager_repository.h"

namespace corvanta {

QCoro::Task<void> writeStreamedFile(std::shared_ptr<IFileManagerRepository> repository,
                                    FileManagerFile file, QString path) {
    // Written beside the target and renamed over it only when the stream has ended whole.
    auto sink = std::make_shared<QSaveFile>(path);
    if (!sink->open(QIODevice::WriteOnly))
        throw std::runtime_error("Cannot write " + path.toStdString());
    // A failed or short write is only noted: later chunks are skipped, and the error is thrown
    // once the stream has ended.
    bool writeFailed = false;
    try {
        co_await repository->downloadFileStream(
            file, [sink, &writeFailed](double, bool, qint64, qint64, const QByteArray& bytes) {
                if (!writeFailed && sink->write(bytes) != bytes.size()) writeFailed = true;
            });
    } catch (...) {
        sink->cancelWriting();
        sink->commit();
        QFile::remove(path);
        throw;
    }
    if (writeFailed) {
        sink->cancelWriting();
        // After cancelWriting(), commit() discards the temporary file and leaves the target as it
        // was.
        sink->commit();
        throw std::runtime_error("Cannot write " + path.toStdString());
    }
    // The rename happens here, so success is known only now.
    if (!sink->commit()) throw std::runtime_error("Cannot write " + path.toStdString());
}

}  // namespace corvanta
