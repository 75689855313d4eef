// The web engine's module: the program loads it when it first shows a web page. It holds every
// use of Qt WebEngine and nothing of the program's own code.
#include <cert.h>
#include <certdb.h>
#include <nss.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QOpenGLContext>
#include <QPointer>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QVBoxLayout>
#include <QWebEngineCertificateError>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include "utils/widgets/web_view_module.h"

// Qt WebEngine's own set-up of the shared context: what it runs by itself when the library is
// loaded before the application object exists.
namespace QtWebEngineCore {
void initialize();
}

namespace corvanta::web {
namespace {

// Filters every request on the engine's IO thread; a reported one reaches the view queued.
class RequestFilter : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    RequestFilter(std::function<RequestVerdict(const QUrl&, bool)> decide, QObject* parent)
        : QWebEngineUrlRequestInterceptor(parent), decide_(std::move(decide)) {}

    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const QUrl url = info.requestUrl();
        const bool mainFrame =
            info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame;
        switch (decide_(url, mainFrame)) {
            case RequestVerdict::pass:
                return;
            case RequestVerdict::blockAndReport:
                Q_EMIT reported(url);
                [[fallthrough]];
            case RequestVerdict::block:
                info.block(true);
        }
    }

Q_SIGNALS:
    void reported(QUrl address);

private:
    const std::function<RequestVerdict(const QUrl&, bool)> decide_;
};

class Page : public QWebEnginePage {
public:
    Page(const WebViewOptions* options, QWebEngineProfile* profile, QObject* parent)
        : QWebEnginePage(profile, parent), options_(options) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool mainFrame) override {
        return !options_->navigation || options_->navigation(url, mainFrame);
    }
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

private:
    const WebViewOptions* options_;
};

class View final : public QWidget, public WebView {
public:
    View(const WebViewOptions& options, QWidget* parent) : QWidget(parent), options_(options) {
        // No storage name: a private profile, nothing stays on disk.
        profile_ = new QWebEngineProfile(this);
        if (options_.requests) {
            auto* filter = new RequestFilter(options_.requests, profile_);
            profile_->setUrlRequestInterceptor(filter);
            connect(
                filter, &RequestFilter::reported, this,
                [this](const QUrl& address) { call(options_.reported, address); },
                Qt::QueuedConnection);
        }
        connect(profile_, &QWebEngineProfile::downloadRequested, this,
                [](QWebEngineDownloadRequest* download) { download->cancel(); });

        page_ = new Page(&options_, profile_, this);
        page_->setBackgroundColor(options_.background);
        page_->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        if (options_.refuseUnknownSchemes)
            page_->settings()->setUnknownUrlSchemePolicy(
                QWebEngineSettings::DisallowUnknownUrlSchemes);
        connect(page_, &QWebEnginePage::certificateError, this,
                [this](QWebEngineCertificateError error) {
                    if (options_.certificate && !error.certificateChain().isEmpty() &&
                        options_.certificate(error.url(), error.certificateChain()))
                        error.acceptCertificate();
                    else
                        error.rejectCertificate();
                });
        connect(page_, &QWebEnginePage::loadStarted, this, [this] { call(options_.loadStarted); });
        connect(page_, &QWebEnginePage::loadFinished, this,
                [this](bool ok) { call(options_.loadFinished, ok); });
        connect(page_, &QWebEnginePage::featurePermissionRequested, this,
                [this](const QUrl& origin, QWebEnginePage::Feature feature) {
                    call(options_.permissionRequested, origin, static_cast<int>(feature));
                });
        connect(page_, &QWebEnginePage::renderProcessTerminated, this,
                [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
                    if (status == QWebEnginePage::NormalTerminationStatus) return;
                    call(options_.rendererEnded, static_cast<int>(status), exitCode);
                });

        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        view_ = new QWebEngineView;
        view_->setPage(page_);
        view_->setAccessibleName(options_.accessibleName);
        column->addWidget(view_);
    }

    ~View() override {
        // No event reaches the program once its view goes, and the page goes before its
        // profile.
        closing_ = true;
        page_->triggerAction(QWebEnginePage::Stop);
        delete view_;
        delete page_;
    }

    QWidget* widget() override { return this; }
    QWebEnginePage* page() override { return page_; }
    void load(const QUrl& address) override { page_->load(address); }
    void stop() override { page_->triggerAction(QWebEnginePage::Stop); }
    void setPermission(const QUrl& origin, int feature, PermissionPolicy policy) override {
        page_->setFeaturePermission(
            origin, static_cast<QWebEnginePage::Feature>(feature),
            policy == PermissionPolicy::granted  ? QWebEnginePage::PermissionGrantedByUser
            : policy == PermissionPolicy::denied ? QWebEnginePage::PermissionDeniedByUser
                                                 : QWebEnginePage::PermissionUnknown);
    }

private:
    template <typename Callback, typename... Args>
    void call(const Callback& callback, Args&&... args) {
        if (!closing_ && callback) callback(std::forward<Args>(args)...);
    }

    const WebViewOptions options_;
    QWebEngineProfile* profile_ = nullptr;
    Page* page_ = nullptr;
    QWebEngineView* view_ = nullptr;
    bool closing_ = false;
};

void prepare() {
    // Made already, here or before the application object (as the tests do).
    if (QOpenGLContext::globalShareContext()) return;
    QtWebEngineCore::initialize();
}

WebView* create(const WebViewOptions& options, QWidget* parent) {
    return new View(options, parent);
}

void prepareWindow(QWidget* widget) {
    QWidget* window = widget->window();
    const QString name = QStringLiteral("webViewsReady");
    if (window->findChild<QQuickWidget*>(name, Qt::FindDirectChildrenOnly)) return;
    // A hidden widget of the kind the view draws its page through: Qt makes the window with the
    // surface such widgets need from its first show on, and none is made anew for the view.
    auto* ready = new QQuickWidget(window);
    ready->setObjectName(name);
    ready->hide();
}

QString permissionName(int feature) {
    switch (static_cast<QWebEnginePage::Feature>(feature)) {
        case QWebEnginePage::Notifications:
            return QStringLiteral("Notifications");
        case QWebEnginePage::Geolocation:
            return QStringLiteral("Geolocation");
        case QWebEnginePage::MediaAudioCapture:
            return QStringLiteral("MediaAudioCapture");
        case QWebEnginePage::MediaVideoCapture:
            return QStringLiteral("MediaVideoCapture");
        case QWebEnginePage::MediaAudioVideoCapture:
            return QStringLiteral("MediaAudioVideoCapture");
        case QWebEnginePage::MouseLock:
            return QStringLiteral("MouseLock");
        case QWebEnginePage::DesktopVideoCapture:
            return QStringLiteral("DesktopVideoCapture");
        case QWebEnginePage::DesktopAudioVideoCapture:
            return QStringLiteral("DesktopAudioVideoCapture");
    }
    return QStringLiteral("Unknown");
}

// The engine keeps its trust in NSS, which it opens with its first page from the certificate
// store in the home folder (~/.pki/nssdb; the engine makes the folder when it is missing) and
// falls back to no store. The store is opened here first in the same way, the engine's own
// opening then finding it open, so that the authorities are known before the first connection.
// They are temporary certificates, trusted for servers only: nothing is written to the store.
void trustAuthorities(const QList<QByteArray>& certificates) {
    if (!NSS_IsInitialized()) {
        const QString home =
            qEnvironmentVariableIsEmpty("HOME") ? QDir::homePath() : qEnvironmentVariable("HOME");
        const QString folder = QDir(home).filePath(QStringLiteral(".pki/nssdb"));
        const QByteArray store = "sql:" + QFile::encodeName(folder);
        const bool made = QDir(folder).exists() ||
                          (QDir().mkpath(folder) && ::chmod(QFile::encodeName(folder), 0700) == 0);
        if ((!made || NSS_InitReadWrite(store.constData()) != SECSuccess) &&
            NSS_NoDB_Init(nullptr) != SECSuccess)
            return;
    }
    // A temporary certificate lives as long as a reference to it: these are kept for the run.
    static std::vector<CERTCertificate*> trusted;
    for (const QByteArray& der : certificates) {
        SECItem item{siBuffer, reinterpret_cast<unsigned char*>(const_cast<char*>(der.constData())),
                     static_cast<unsigned int>(der.size())};
        CERTCertificate* certificate =
            CERT_NewTempCertificate(CERT_GetDefaultCertDB(), &item, nullptr, PR_FALSE, PR_TRUE);
        if (!certificate) continue;
        CERTCertTrust trust{};
        trust.sslFlags = CERTDB_TRUSTED_CA | CERTDB_VALID_CA;
        if (CERT_ChangeCertTrust(CERT_GetDefaultCertDB(), certificate, &trust) == SECSuccess)
            trusted.push_back(certificate);
        else
            CERT_DestroyCertificate(certificate);
    }
}

void composeInSoftware() {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

const Module kModule{&prepare,        &create,           &prepareWindow,
                     &permissionName, &trustAuthorities, &composeInSoftware};

}  // namespace
}  // namespace corvanta::web

extern "C" __attribute__((visibility("default"))) const corvanta::web::Module*
corvanta_web_module() {
    return &corvanta::web::kModule;
}

#include "web_module.moc"
