#pragma once

// The web engine lives in a module of its own, web.so beside app.so, loaded when the first web
// view is made: a start that shows no web page never loads the engine's libraries. The module
// and the program share only this header: plain interfaces and callbacks, no symbols.
#include <QColor>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <functional>

class QWebEnginePage;
class QWidget;

namespace corvanta::web {

// What a request filter decides, on the engine's IO thread.
enum class RequestVerdict { pass, block, blockAndReport };

enum class PermissionPolicy { unknown, granted, denied };

// A view on a private profile that keeps nothing on disk: downloads are cancelled, scripts open
// no windows and pop-ups stay closed.
struct WebViewOptions {
    // The accessible name of the page's view.
    QString accessibleName;
    QColor background = QColor(Qt::transparent);
    // Links of schemes the engine does not know (this program's own among them) are never
    // handed to the system.
    bool refuseUnknownSchemes = false;
    // Every navigation: true loads it. Unset: all load.
    std::function<bool(const QUrl& address, bool mainFrame)> navigation;
    // Every request of the page (frames, pictures, scripts), on the engine's IO thread: it may
    // read only what it holds itself. Unset: all pass.
    std::function<RequestVerdict(const QUrl& address, bool mainFrame)> requests;
    // A certificate error of `address`: true accepts the chain. Unset: every error rejects.
    std::function<bool(const QUrl& address, const QList<QSslCertificate>& chain)> certificate;

    // Events, on the program's thread; none comes once the view is being deleted.
    // A request that `requests` blocked and reported.
    std::function<void(const QUrl& address)> reported;
    std::function<void()> loadStarted;
    std::function<void(bool ok)> loadFinished;
    std::function<void(const QUrl& origin, int feature)> permissionRequested;
    // The page's renderer ended abnormally.
    std::function<void(int status, int exitCode)> rendererEnded;
};

// For `WebViewOptions::certificate`: a chain the engine does not know is accepted only when the
// program's own trust (the system's authorities and those the "tls.extraCaCertificates" setting
// adds) verifies it for the address's host. The engine is given the setting's authorities when it
// is loaded, so this is asked only where it could not take them.
bool trustedByProgram(const QUrl& address, const QList<QSslCertificate>& chain);

class WebView {
public:
    virtual ~WebView() = default;
    // The view's widget: a child of the parent it was made with, deleted with it.
    virtual QWidget* widget() = 0;
    virtual QWebEnginePage* page() = 0;
    virtual void load(const QUrl& address) = 0;
    virtual void stop() = 0;
    virtual void setPermission(const QUrl& origin, int feature, PermissionPolicy policy) = 0;
};

struct Module {
    // Makes the GL context the engine shares with the program's windows; once, before the
    // first view, and not at start (it loads the GL driver).
    void (*prepare)();
    WebView* (*create)(const WebViewOptions& options, QWidget* parent);
    // Readies the window of `widget` for web views, before it is first shown. A view draws its
    // page through a texture, and a shown window that gets its first such view is made anew by
    // Qt: the new one loses its place on the screen, its modality and the keyboard. Once per
    // window.
    void (*prepareWindow)(QWidget* widget);
    // The name of a page's permission kind as shown to the user ("Notifications", ...).
    QString (*permissionName)(int feature);
    // Trusts the authorities (DER certificates) for the servers' certificates of every page of
    // this run, as the program's own connections trust them: in memory only, the engine's
    // certificate store on disk stays as it was. Before the first view.
    void (*trustAuthorities)(const QList<QByteArray>& certificates);
    // Draws the views' pages without GL, before the first view. For a GL that draws in software
    // anyway: a window holding a view drawn through GL composes every repaint of every widget
    // of it through that GL, which on the processor costs whole seconds while a page loads.
    void (*composeInSoftware)();
};

// True for a GL renderer that draws in software on the processor (Mesa's llvmpipe, softpipe and
// swrast). The engine draws its pages through GL on a thread of its own: on such a renderer that
// gains nothing, and Mesa's rasteriser has crashed under it, so the engine then composes its
// pages in software, as Chromium does by itself, and the views draw them without GL.
bool drawsInSoftware(const QByteArray& renderer);
// The renderer of the GL context the engine shares with the program's windows (GL_RENDERER);
// empty before the module is prepared or when the context cannot be made current.
QByteArray sharedRenderer();

// The module, loaded and prepared on first use; null when it cannot be loaded, with the reason
// in moduleError().
const Module* module();
QString moduleError();

// Module::prepareWindow for a window that may show a web page after it is shown, the module
// loaded for it; nothing when it cannot be loaded.
void prepareWindow(QWidget* widget);

}  // namespace corvanta::web

// The module's one entry point.
using CorvantaWebModuleEntry = const corvanta::web::Module* (*)();
