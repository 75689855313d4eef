#pragma once

#include <QMap>
#include <QString>
#include <optional>

#include "utils/toast_sink.h"

namespace corvanta {

// The registry service through which features show short information, success and error
// messages over the main window. The screens install the sink that shows them; nothing is
// shown before.
class InAppNotificationUtils {
public:
    // Not owned; it must outlive this service or be removed (null) first.
    void setSink(ToastSink* sink) { sink_ = sink; }
    ToastSink* sink() const { return sink_; }

    void showFlushbar(const QString& text);
    void showFlushbarError(const QString& text);
    // An error the user has to act on (what failed and what to do): it stays long enough to be
    // read, longer while the pointer is on it, and has a close button.
    void showErrorToRead(const QString& text);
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

private:
    void show(Toast toast);
    ToastSink* sink_ = nullptr;
};

}  // namespace corvanta
