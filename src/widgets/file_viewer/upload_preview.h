#pragma once

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

#include "corvanta_ui/dialog.h"

class QStackedLayout;
class QLabel;
class QProgressBar;
class QWebEnginePage;

namespace corvanta {

namespace web {
class WebView;
}

// Asks the backend for a preview page of a file: (path, file name, progress) → the page's
// address, or none when the server refused. Progress: percentage, done, error.
using PreviewProgress =
    std::function<void(double percentage, bool done, std::optional<QString> error)>;
using PreviewRequest = std::function<QCoro::Task<std::optional<QString>>(
    QString path, QString fileName, PreviewProgress progress)>;

// The answer to a web page's permission request.
enum class PermissionAnswer { allow, deny, unknown };

// The backend's preview of a document: the file is uploaded into a preview session (progress
// shown), then the session's page is shown in an embedded web view that stays on the backend's
// host, opens no pop-ups and asks the user before granting a page's permission request.
// Without a `request` there is no page: the no-preview text shows at once.
class UploadPreview : public QWidget {
    Q_OBJECT
public:
    UploadPreview(QString path, QString fileName, PreviewRequest request,
                  QWidget* parent = nullptr);
    ~UploadPreview() override;

    double percentage() const { return percentage_; }
    bool hasError() const { return hasError_; }
    std::optional<QString> previewUrl() const { return previewUrl_; }
    // The engine's page once the preview shows it.
    QWebEnginePage* webPage() const;
    // What is shown: "loading", "progress", "error", "initialising" or "page".
    QString shownState() const;
    QString progressText() const;
    // The open permission dialog, if any.
    CorvantaDialog* permissionDialog() const { return permissionDialog_; }

    // Sets up the web view once and loads the preview page.
    void initPlatformState();

Q_SIGNALS:
    // A permission request of the page was answered.
    void permissionAnswered(int feature, corvanta::PermissionAnswer answer);
    void pageLoaded(bool ok);

private:
    QCoro::Task<void> request(QString path, QString fileName, PreviewRequest request);
    void setProgress(double percentage);
    void refresh();
    void onPermissionRequested(const QUrl& origin, int feature);
    void showSetupError(const QString& code, const QString& message);

    std::optional<QString> previewUrl_;
    bool hasError_ = false;
    double percentage_ = 0;
    bool isInitializing_ = false;
    bool initialised_ = false;
    QStackedLayout* stack_ = nullptr;
    QWidget* spinner_ = nullptr;
    QWidget* progress_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QLabel* barLabel_ = nullptr;
    QLabel* noPreview_ = nullptr;
    QWidget* empty_ = nullptr;
    web::WebView* webView_ = nullptr;
    QPointer<CorvantaDialog> permissionDialog_;
};

}  // namespace corvanta
