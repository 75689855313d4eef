/*
 * Turns events of the program into toasts and passes them to the installed sink. The public
 * methods choose the kind, the text and, for some, the time on screen, and all end in show, the
 * one place that touches the sink. The two methods for finished operations first decide whether
 * there is anything to tell.
 */
#include "utils/in_app_notification_utils.h"

#include "utils/localization.h"

namespace corvanta {

void InAppNotificationUtils::show(Toast toast) {
    // Without a sink the toast is dropped, not kept for later.
    if (sink_) sink_->showToast(toast);
}

void InAppNotificationUtils::showFlushbar(const QString& text) {
    show({Toast::Kind::information, {}, text, std::nullopt});
}

void InAppNotificationUtils::showFlushbarError(const QString& text) {
    show({Toast::Kind::error, {}, text, std::nullopt});
}

void InAppNotificationUtils::showErrorToRead(const QString& text) {
    show(errorToRead(text));
}

void InAppNotificationUtils::showCopyInfo() {
    showFlushbar(tr("in_app_notification.copy_info"));
}

void InAppNotificationUtils::showPasteInfo(bool isCopy) {
    showFlushbar(tr(isCopy ? "in_app_notification.copy_started_info"
                           : "in_app_notification.cut_started_info"));
}

void InAppNotificationUtils::showDownloadInfo() {
    showFlushbar(tr("in_app_notification.dowmload_started_info"));
}

void InAppNotificationUtils::showOpenInfo() {
    showFlushbar(tr("in_app_notification.open_info"));
}

void InAppNotificationUtils::showLinkExpired() {
    showFlushbar(
        QStringLiteral("The link has expired or you do not have permission with this account."));
}

void InAppNotificationUtils::showTagCreationError() {
    showFlushbarError(
        QStringLiteral("Fehler beim Erstellen des Tags. Bitte versuchen Sie es erneut."));
}

void InAppNotificationUtils::showTaskBoardrdImportFieldNotFound(const QString& name) {
    showFlushbarError(QStringLiteral("A tag with the name ") + name +
                      QStringLiteral(" does not exist. Import canceled."));
}

void InAppNotificationUtils::showTaskBaordImportNoDrive() {
    showFlushbarError(QStringLiteral("Please select a drive first. Import canceled."));
}

void InAppNotificationUtils::showUploadFinishedMessage(const QString& fileName,
                                                       const std::optional<QString>& errorTitle) {
    // No title means the upload succeeded. Cancelling is recognised by comparing translated texts,
    // so the caller's title must come from the same key in the current language.
    if (!errorTitle || *errorTitle == tr("file_manager.file_upload.canceled")) return;
    show({Toast::Kind::error,
          {},
          tr("in_app_notification.upload_error_1") + QLatin1Char(' ') + fileName +
              QStringLiteral(". ") + tr("in_app_notification.upload_error_2"),
          std::chrono::milliseconds(5000)});
}

void InAppNotificationUtils::showPasteFinishedMessage(
    const QMap<QString, QString>& failedOperations) {
    if (failedOperations.isEmpty()) return;
    QString description = tr("in_app_notification.copy_action_details") + QLatin1Char('\n');
    // QMap iterates in key order, so the failures are listed sorted by item name. {"b": "full",
    // "a": "denied"} gives the lines "a: denied" and "b: full" under the heading; trimmed() then
    // removes the last line break.
    for (auto it = failedOperations.begin(); it != failedOperations.end(); ++it) {
        description += it.key() + QStringLiteral(": ") + it.value() + QLatin1Char('\n');
    }
    show({Toast::Kind::failureReport, tr("in_app_notification.copy_action"), description.trimmed(),
          std::chrono::milliseconds(4000)});
}

}  // namespace corvanta
