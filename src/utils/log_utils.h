#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <functional>

#include "utils/backend/models/back_log_model.h"

namespace corvanta {

class BackendClient;

// Reports errors that the support team must see to the backend's log, besides the local log.
class LogUtils {
public:
    // Gives the backend client at the moment of a report (a workspace reset replaces it), or
    // null when there is none; without a source nothing is sent.
    using BackendSource = std::function<BackendClient*()>;
    explicit LogUtils(BackendSource backend = {}) : backend_(std::move(backend)) {}

    // Writes the error to the local log and sends one error record to the backend. Completes
    // when the backend has answered; never fails: the backend client reports its own failures.
    QCoro::Task<void> logErrorInfo(QString text, QString stackTrace);

    // The record a report sends: level error, platform Windows, the event of the PDF text check
    // (the one kind of report there is).
    static BackLogModel errorRecord(const QString& text, const QString& stackTrace);
    static constexpr const char* kEventName = "PDF Extract";

private:
    BackendSource backend_;
};

}  // namespace corvanta
