#include "features/transfers/cubit/file_drop/virtual_file.h"

#include <QFile>
#include <QSaveFile>
#include <stdexcept>

#include "features/storage/repositories/i_file_manager_repository.h"

namespace corvanta {

QCoro::Task<void> writeStreamedFile(std::shared_ptr<IFileManagerRepository> repository,
                                    FileManagerFile file, QString path) {
    // Written beside the target and renamed over it only when the stream has ended whole.
    auto sink = std::make_shared<QSaveFile>(path);
    if (!sink->open(QIODevice::WriteOnly))
        throw std::runtime_error("Cannot write " + path.toStdString());
    auto writeFailed = std::make_shared<bool>(false);
    // The receiver and the download are named rather than built inside the awaited expression:
    // built there, the compiler let the frame's file go while the download ran, and the writes
    // and the commit landed on a released object.
    StreamReceiver receiver = [sink, writeFailed](double, bool, qint64, qint64,
                                                  const QByteArray& bytes) {
        if (!*writeFailed && sink->write(bytes) != bytes.size()) *writeFailed = true;
    };
    try {
        auto download = repository->downloadFileStream(file, std::move(receiver));
        co_await std::move(download);
    } catch (...) {
        sink->cancelWriting();
        sink->commit();
        QFile::remove(path);
        throw;
    }
    if (*writeFailed) {
        sink->cancelWriting();
        sink->commit();
        throw std::runtime_error("Cannot write " + path.toStdString());
    }
    if (!sink->commit()) throw std::runtime_error("Cannot write " + path.toStdString());
}

}  // namespace corvanta
