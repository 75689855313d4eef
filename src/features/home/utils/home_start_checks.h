#pragma once

#include <QString>
#include <functional>

#include <qcoro/qcorotask.h>

namespace corvanta {

// A document id from a link may be put into a service address: only one segment of id
// characters is taken (no separators, query or fragment marks, "..", control characters; at
// most 1,024 characters).
bool isSafeLinkDocumentId(const QString& documentId);
// A smart-upload path from a link: absolute and naming an existing regular file.
bool isSafeSmartUploadPath(const QString& path);

// Runs an asynchronous job one at a time: a request during a run schedules exactly one more run
// after it, however many requests arrive meanwhile.
class SerialRun {
public:
    explicit SerialRun(std::function<QCoro::Task<void>()> job) : job_(std::move(job)) {}
    SerialRun(const SerialRun&) = delete;
    SerialRun& operator=(const SerialRun&) = delete;
    ~SerialRun() { *alive_ = false; }

    void request();
    bool running() const { return running_; }

private:
    QCoro::Task<void> loop();
    std::function<QCoro::Task<void>()> job_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool running_ = false;
    bool again_ = false;
};

}  // namespace corvanta
