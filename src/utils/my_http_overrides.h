#pragma once

#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSslCertificate>
#include <functional>

namespace corvanta {

// The process-wide HTTP settings: every client the process makes verifies TLS certificates
// against the system's authorities plus those named by the setting "tls.extraCaCertificates"
// (PEM files separated by ';', used by tests for their own authority).
class MyHttpOverrides {
public:
    static void install();
    static bool installed();
    static QNetworkAccessManager* createHttpClient(QObject* parent = nullptr);
    // Closes the open connections of every client made that still lives. Called as the program
    // ends: a client that outlives the application object (a static one, or one released late)
    // would otherwise close its TLS connections once Qt's TLS plug-in is gone.
    static void closeConnections();
};

// The authorities that the setting "tls.extraCaCertificates" adds to the system's: what the
// program's HTTP clients and its web engine trust beyond them. A file without a certificate is
// named in the log and left out.
QList<QSslCertificate> extraCaCertificates();

// Calls `visit` with the descriptor of each TCP connection of this process to `port` (only on
// Linux; elsewhere never).
void forEachTcpConnectionTo(int port, const std::function<void(int)>& visit);

}  // namespace corvanta
