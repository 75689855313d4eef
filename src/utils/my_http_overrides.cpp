#include "utils/my_http_overrides.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>

#include "utils/logger.h"
#include "utils/service_settings.h"

namespace corvanta {
namespace {
bool isInstalled = false;
}

void MyHttpOverrides::install() {
    isInstalled = true;
    const QString extra = ServiceSettings::instance().value(ServiceSettings::kExtraCaCertificates);
    // Client connections verify their peer by default (Qt's automatic mode is "verify" for
    // clients). The default configuration is only changed for added authorities: reading it
    // loads the TLS library, which start-up should not wait for when nothing is added.
    if (extra.trimmed().isEmpty()) return;
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    for (const QString& path : extra.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const auto certificates = QSslCertificate::fromPath(path.trimmed(), QSsl::Pem);
        if (certificates.isEmpty()) {
            logger().e(QStringLiteral("No CA certificate in %1").arg(path));
            continue;
        }
        config.addCaCertificates(certificates);
    }
    QSslConfiguration::setDefaultConfiguration(config);
}

bool MyHttpOverrides::installed() {
    return isInstalled;
}

QNetworkAccessManager* MyHttpOverrides::createHttpClient(QObject* parent) {
    auto* client = new QNetworkAccessManager(parent);
    client->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    return client;
}

}  // namespace corvanta
