#pragma once

// A test CA and a server certificate for 127.0.0.1 (and any further names given), made with
// openssl in a temporary folder for one test; the program trusts the CA through the setting
// "tls.extraCaCertificates" while the object lives.
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <stdexcept>

#include "support/test_support.h"
#include "utils/my_http_overrides.h"
#include "utils/service_settings.h"

namespace corvanta::test {

class TestCertificates {
public:
    // `extraNames`: further DNS names (wildcards too) the server certificate covers.
    explicit TestCertificates(const QStringList& extraNames = {}) {
        QByteArray names = "IP:127.0.0.1,DNS:localhost";
        for (const QString& name : extraNames) names += ",DNS:" + name.toUtf8();
        run({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem",
             "-days", "2", "-subj", "/CN=Corvanta Test CA"});
        run({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr",
             "-subj", "/CN=127.0.0.1"});
        writeFile(dir_.filePath("ext.cnf"),
                  "subjectAltName=" + names + "\nbasicConstraints=CA:FALSE\n");
        run({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
             "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "ext.cnf"});
        ServiceSettings::instance().setOverride(ServiceSettings::kExtraCaCertificates, caFile());
        MyHttpOverrides::install();
    }
    ~TestCertificates() {
        ServiceSettings::instance().clearOverrides();
        MyHttpOverrides::install();
    }
    TestCertificates(const TestCertificates&) = delete;
    TestCertificates& operator=(const TestCertificates&) = delete;

    QString caFile() const { return dir_.filePath("ca.pem"); }
    QString certificateFile() const { return dir_.filePath("server.pem"); }
    QString keyFile() const { return dir_.filePath("server.key"); }

private:
    void run(const QStringList& args) {
        QProcess p;
        p.setWorkingDirectory(dir_.path());
        p.start(QStringLiteral("openssl"), args);
        // A key is made by chance and another job on the machine can hold it back: the limit
        // only catches a hang.
        if (!p.waitForFinished(300000))
            throw std::runtime_error("openssl did not end within 5 minutes");
        if (p.exitCode() != 0)
            throw std::runtime_error("openssl failed: " + p.readAllStandardError().toStdString());
    }

    QTemporaryDir dir_;
};

}  // namespace corvanta::test
