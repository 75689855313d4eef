/*
 * Builds the errors of file actions: each factory pairs a title with an optional cause and status
 * code. Titles taken from tr are looked up when the factory runs, so an error keeps the language
 * that was loaded then.
 */
#include "models/action_exception.h"

#include "utils/localization.h"
#include "utils/logger.h"

namespace corvanta {

ActionException::ActionException(QString title, std::optional<QString> cause,
                                 std::optional<int> statusCode)
    : title_(std::move(title)), cause_(std::move(cause)), statusCode_(statusCode) {
    // Runs once title_ and cause_ are set, because toString reads both; what() then returns a
    // pointer into this stored copy.
    what_ = toString().toStdString();
}

ActionException ActionException::noAccess() {
    const QString text = QStringLiteral("Your access to this object has expired");
    return ActionException(text, text, 403);
}

ActionException ActionException::unknow(const QString& error) {
    return ActionException(tr("common.unknow_error"), error);
}

ActionException ActionException::fromStatusCode(int statusCode, const QString& statusMessage) {
    // The number goes to the log alone; the returned error has statusMessage as its cause and an
    // empty statusCode().
    logger().i(QString::number(statusCode));
    return unknow(statusMessage);
}

ActionException ActionException::createCopyError(const QString& fileName) {
    return ActionException(tr("file_manager.file_upload.copy_file_error"),
                           tr("file_manager.file_upload.copy_file_error_description", {fileName}));
}

ActionException ActionException::canceled() {
    return ActionException(tr("file_manager.file_upload.canceled"),
                           tr("file_manager.file_upload.canceled_description"));
}

QString ActionException::toString() const {
    if (cause_) return *cause_;
    return QStringLiteral("ActionException: ") + title_;
}

}  // namespace corvanta
