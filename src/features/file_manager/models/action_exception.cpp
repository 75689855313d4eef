/*
 * Turns failures of file operations into errors with a title, an optional cause and an optional
 * status. The static makers choose the texts, the constructor stores them and derives the text for
 * what(), and toString decides which of the two texts is shown.
 */
#include "features/file_manager/models/action_exception.h"

#include <QCoreApplication>

#include "utils/logger.h"

namespace corvanta {
namespace {

// Translation keys are looked up in the active locale when the error is made.
QString translated(const char* key) {
    return QCoreApplication::translate("corvanta", key);
}

}  // namespace

// The body calls toString, which reads title_ and cause_, so what_ can only be built once the
// initializer list has set both.
ActionException::ActionException(QString title, std::optional<QString> cause,
                                 std::optional<int> statusCode)
    : title_(std::move(title)), cause_(std::move(cause)), statusCode_(statusCode) {
    what_ = toString().toStdString();
}

ActionException ActionException::noAccess() {
    const QString text = QStringLiteral("Your access to this object has expired");
    return ActionException(text, text, 403);
}

ActionException ActionException::unknow(const QString& error) {
    return ActionException(translated("common.unknow_error"), error);
}

ActionException ActionException::fromStatusCode(int statusCode, const QString& statusMessage) {
    logger().i(QString::number(statusCode));
    return unknow(statusMessage);
}

// QString::arg has nothing to replace in a translation without the %1 marker and would lose the
// file name; the name is then appended, as in "Copy failed: a.txt".
ActionException ActionException::createCopyError(const QString& fileName) {
    QString description = translated("file_manager.file_upload.copy_file_error_description");
    description = description.contains(QLatin1String("%1"))
                      ? description.arg(fileName)
                      : description + QStringLiteral(": ") + fileName;
    return ActionException(translated("file_manager.file_upload.copy_file_error"), description);
}

ActionException ActionException::canceled() {
    return ActionException(translated("file_manager.file_upload.canceled"),
                           translated("file_manager.file_upload.canceled_description"));
}

// A cause replaces the title and gets no class prefix; a cause that is present but empty still
// wins and gives an empty text.
QString ActionException::toString() const {
    if (cause_) return *cause_;
    return QStringLiteral("ActionException: ") + title_;
}

}  // namespace corvanta
