/*
 * Writes an error to the local log first and then, when the source yields a client, awaits its
 * delivery to the backend. The stack trace goes only into the backend record, not into the local
 * line.
 */
#include "utils/log_utils.h"

#include "utils/backend/backend_client.h"
#include "utils/logger.h"

namespace corvanta {

BackLogModel LogUtils::errorRecord(const QString& text, const QString& stackTrace) {
    BackLogModel record;
    record.logLevel = BackEndLogLevel::error;
    record.platform = OS::windows;
    record.text = text;
    record.stacktrace = stackTrace;
    record.eventName = QString::fromLatin1(kEventName);
    return record;
}

QCoro::Task<void> LogUtils::logErrorInfo(QString text, QString stackTrace) {
    logger().e(QString::fromLatin1(kEventName), text);
    BackendClient* backend = backend_ ? backend_() : nullptr;
    if (!backend) co_return;
    co_await backend->log(errorRecord(text, stackTrace));
}

}  // namespace corvanta
