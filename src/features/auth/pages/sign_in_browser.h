#pragma once

#include <qcoro/qcorotask.h>
#include <QUrl>
#include <QWidget>

#include "features/auth/utils/sign_in_navigation.h"

class QLabel;
class QProgressBar;
class QStackedLayout;
class QWebEnginePage;

namespace corvanta {

namespace web {
class WebView;
}

// The embedded browser of a sign-in: a private, throw-away browser profile; only the addresses
// the policy allows are opened; the redirect of the sign-in is caught (from a link, a form or a
// server redirect) and reported once, never loaded; no new windows, no downloads. Permission
// requests of pages are asked in a dialog that names the asking origin; closing it denies.
class SignInBrowser : public QWidget {
    Q_OBJECT
public:
    explicit SignInBrowser(SignInNavigationPolicy policy, QWidget* parent = nullptr);
    ~SignInBrowser() override;

    void load(const QUrl& address);
    // A centred progress indicator in place of the page (the code is being exchanged).
    void showBusy();
    // A message in place of the page; outside text, shown as plain text.
    void showError(const QString& message);
    void showPage();

    // The engine's page; null when the web view module could not be loaded.
    QWebEnginePage* page() const;
    bool isBusy() const;
    QString errorText() const;
    bool loading() const { return loading_; }

Q_SIGNALS:
    // The first redirect of this browser; later ones are dropped.
    void redirectReached(QUrl address);
    void navigationBlocked(QUrl address);

private:
    void onRedirect(const QUrl& address);
    QCoro::Task<void> askPermission(QUrl origin, int feature);

    SignInNavigationPolicy policy_;
    web::WebView* web_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QWidget* busy_ = nullptr;
    QLabel* error_ = nullptr;
    QStackedLayout* stack_ = nullptr;
    bool redirected_ = false;
    bool loading_ = false;
};

// The permission question: true when allowed; closing the dialog denies.
QCoro::Task<bool> askWebPermission(QWidget* context, QString origin, QString permission);

}  // namespace corvanta
