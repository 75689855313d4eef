#pragma once

// A throw-away certificate authority and a server certificate for 127.0.0.1, made with openssl
// in a temporary folder, for the HTTPS peers of the tests, and the start of a Node.js peer.
#include <QProcess>
#include <QTemporaryDir>
#include <stdexcept>

#include "support/test_support.h"

namespace corvanta::test {

class TestAuthority {
public:
    TestAuthority() {
        run({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem",
             "-days", "2", "-subj", "/CN=Corvanta Test CA"});
        run({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr",
             "-subj", "/CN=127.0.0.1"});
        writeFile(dir_.filePath("ext.cnf"),
                  "subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n");
        run({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
             "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "ext.cnf"});
    }

    QString caFile() const { return dir_.filePath("ca.pem"); }
    QString certificateFile() const { return dir_.filePath("server.pem"); }
    QString keyFile() const { return dir_.filePath("server.key"); }

    // Starts `node server.js --cert … --key …` in the peer's folder below tests/peers/ and
    // waits for its line "listening …"; answers what follows that word.
    QByteArray startNodePeer(QProcess& process, const QString& folder) const {
        process.setWorkingDirectory(sourcePath(QStringLiteral("tests/peers/") + folder));
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral("node"),
                      {QStringLiteral("server.js"), QStringLiteral("--cert"), certificateFile(),
                       QStringLiteral("--key"), keyFile()});
        if (!process.waitForStarted(10000)) throw std::runtime_error("node did not start");
        QByteArray out;
        const bool listening = waitUntil(
            [&] {
                out += process.readAllStandardOutput();
                return out.contains('\n') || process.state() == QProcess::NotRunning;
            },
            20000);
        const int at = out.indexOf("listening ");
        if (!listening || at < 0)
            throw std::runtime_error(folder.toStdString() +
                                     " peer not listening: " + out.toStdString());
        return out.mid(at + 10).trimmed();
    }

private:
    void run(const QStringList& args) {
        QProcess p;
        p.setWorkingDirectory(dir_.path());
        p.start(QStringLiteral("openssl"), args);
        if (!p.waitForFinished(30000) || p.exitCode() != 0)
            throw std::runtime_error("openssl failed: " + p.readAllStandardError().toStdString());
    }

    QTemporaryDir dir_;
};

}  // namespace corvanta::test
