// The floor of the sign-in page benchmark: a bare Qt WebEngine view of the sign-in window's size
// in a process of its own, which loads the address it is given and prints "loaded <ok>" once the
// page has loaded, then ends. With "--accept-certificates" it accepts a server's certificate that
// the engine does not trust, as a bare view must to show a page of a server the system does not
// know at all.
#include <QApplication>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: bare_web_page ADDRESS [--accept-certificates]\n");
        return 2;
    }
    QWebEngineView view;
    view.setWindowTitle(QStringLiteral("bare web page"));
    view.resize(600, 700);
    if (arguments.contains(QStringLiteral("--accept-certificates")))
        QObject::connect(view.page(), &QWebEnginePage::certificateError,
                         [](QWebEngineCertificateError error) { error.acceptCertificate(); });
    QObject::connect(view.page(), &QWebEnginePage::loadFinished, &app, [&app](bool ok) {
        std::printf("loaded %d\n", ok ? 1 : 0);
        std::fflush(stdout);
        app.quit();
    });
    view.show();
    view.load(QUrl(arguments.at(1)));
    return app.exec();
}
