#pragma once

#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <chrono>
#include <optional>

namespace corvanta {

class Clock;
class Flushbar;

// The service through which features show short information, success and error messages over
// the main window. Nothing is shown before the home page sets the context.
class InAppNotificationUtils {
public:
    // `clock`: how long each message stays.
    explicit InAppNotificationUtils(Clock& clock) : clock_(clock) {}

    void setContext(QWidget* context) { context_ = context; }
    QWidget* context() const { return context_; }

    void showFlushbar(const QString& text);
    void showFlushbarError(const QString& text);
    void showCopyInfo();
    void showPasteInfo(bool isCopy);
    void showDownloadInfo();
    void showOpenInfo();
    void showLinkExpired();
    void showTagCreationError();
    void showTaskBoardrdImportFieldNotFound(const QString& name);
    void showTaskBaordImportNoDrive();
    // An ended upload: nothing without an error or when it was cancelled by the user
    // (`errorTitle` is the error's title); otherwise a 5-second error toast with the file name.
    void showUploadFinishedMessage(const QString& fileName,
                                   const std::optional<QString>& errorTitle);
    // An ended paste: nothing when nothing failed; otherwise an error card listing the failures
    // (item name to error text).
    void showPasteFinishedMessage(const QMap<QString, QString>& failedOperations);

    // The toast shown last, while it is on screen (for tests and for dismissing it).
    Flushbar* lastShown() const;

private:
    void show(Flushbar* bar);
    Clock& clock_;
    QPointer<QWidget> context_;
    QPointer<Flushbar> last_;
};

}  // namespace corvanta
