#pragma once

// Starts a Node.js peer (a folder under tests/peers/) for one test, or once for a test program:
// makes a test CA and a server certificate with openssl, trusts the CA through the setting
// "tls.extraCaCertificates", runs `node <script> --cert … --key …` and waits for its
// "listening <port> …" line, which may name further ports, bare or after a word
// ("listening 4431 proxy 4432"). Peers speak HTTPS on 127.0.0.1 and end when their standard
// input closes (they may tidy up first); one that does not within 3 seconds is killed.
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QUrl>
#include <nlohmann/json.hpp>
#include <stdexcept>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>

#include <csignal>
#endif

#include "support/peer_helpers.h"
#include "support/test_certificates.h"
#include "support/test_support.h"
#include "utils/my_http_overrides.h"
#include "utils/service_settings.h"

namespace corvanta::test {

class NodePeer {
public:
    // `extraNames`: further DNS names (wildcards too) the server certificate covers.
    NodePeer(const QString& folder, const QString& script, const QStringList& extraNames = {})
        : certificates_(extraNames) {
        process_.setWorkingDirectory(sourcePath(folder));
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
#ifdef Q_OS_LINUX
        // A test or benchmark that aborts runs no destructor: the peer ends with it all the
        // same, even when it is too busy to notice its input closing.
        process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
#endif
        process_.start(QStringLiteral("node"),
                       {script, QStringLiteral("--cert"), certificates_.certificateFile(),
                        QStringLiteral("--key"), certificates_.keyFile()});
        if (!process_.waitForStarted(10000)) throw std::runtime_error("node did not start");
        // Node loads its modules first; with every processor busy that can take long, and the
        // limit only catches a peer that never comes up.
        const QByteArray out = firstLineOf(process_, 120000);
        const int at = out.indexOf("listening ");
        if (!out.contains('\n') || at < 0)
            throw std::runtime_error(folder.toStdString() +
                                     " peer not listening: " + out.toStdString());
        const QByteArray line = out.mid(at + 10);
        listening_ = line.left(line.indexOf('\n')).simplified().split(' ');
        for (const QByteArray& word : listening_) {
            bool number = false;
            const int port = word.toInt(&number);
            if (number) ports_.append(port);
        }
    }

    // The certificates go last and take their trust with them.
    ~NodePeer() {
        stop();
    }

    NodePeer(const NodePeer&) = delete;
    NodePeer& operator=(const NodePeer&) = delete;

    // The ports of the listening line, the first the peer's main one.
    int port() const {
        return ports_.value(0);
    }
    const QList<int>& ports() const {
        return ports_;
    }
    QString host() const {
        return QStringLiteral("127.0.0.1:%1").arg(port());
    }
    QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("https://%1%2").arg(host(), path));
    }
    QString caFile() const {
        return certificates_.caFile();
    }
    // The port the listening line names after `word`; 0 when it names none.
    int namedPort(const QByteArray& word) const {
        const qsizetype at = listening_.indexOf(word);
        return at < 0 ? 0 : listening_.value(at + 1).toInt();
    }

    // Makes the process's clients trust the peer's certificate again (after a test cleared the
    // settings' overrides while the peer lives on).
    void trust() const {
        ServiceSettings::instance().setOverride(ServiceSettings::kExtraCaCertificates, caFile());
        MyHttpOverrides::install();
    }

    // A JSON call on the peer's control routes (GET without a body); trusts the CA itself.
    nlohmann::json call(const QString& path, const nlohmann::json& body, int timeoutMs = 10000) {
        return jsonCall(network_, url(path), body, caFile(), timeoutMs);
    }

    // Stops the peer now (a service that went away).
    void stop() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.closeWriteChannel();
        if (process_.waitForFinished(3000)) return;
        process_.kill();
        process_.waitForFinished(5000);
    }

private:
    TestCertificates certificates_;
    QProcess process_;
    QNetworkAccessManager network_;
    QList<QByteArray> listening_;
    QList<int> ports_;
};

}  // namespace corvanta::test
