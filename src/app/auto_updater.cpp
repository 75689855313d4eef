/*
 * Looks for a newer version of the running program at start-up and then on a schedule.
 * startUpdateCheck drives the updater in a fixed order, feed, first check, interval, because a
 * check without a valid feed ends at once. AppcastUpdater fetches the feed asynchronously, takes
 * its highest version and emits updateAvailable if that beats the application's own. No announced
 * version is remembered, so the signal can repeat at a later check.
 */
#include "app/auto_updater.h"

#include <QCoreApplication>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include "utils/logger.h"
#include "utils/my_http_overrides.h"

namespace corvanta {

bool updateCheckAllowed(const QString& executablePath) {
    const QString path = executablePath.toLower();
    return !path.contains(QStringLiteral("windowsapps")) && !path.contains(QStringLiteral("2.0"));
}

void startUpdateCheck(const QString& executablePath, const QString& feedBase,
                      AutoUpdater& updater) {
    if (!updateCheckAllowed(executablePath) || feedBase.isEmpty()) return;
    // Trailing slashes go first, so that "updates//" and "updates" both give
    // "updates/appcast.xml".
    QString base = feedBase;
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    updater.setFeedURL(QUrl(base + QStringLiteral("/appcast.xml")));
    updater.checkForUpdates(true);
    updater.setScheduledCheckInterval(3600);
}

AppcastUpdater::AppcastUpdater(Clock& clock, QObject* parent) : QObject(parent), clock_(clock) {}

void AppcastUpdater::checkForUpdates(bool) {
    if (!feed_.isValid()) return;
    if (!network_) network_ = MyHttpOverrides::createHttpClient(this);
    QNetworkRequest request(feed_);
    request.setTransferTimeout(30000);
    QNetworkReply* reply = network_->get(request);
    // With `this` as context the handler is dropped if the updater is destroyed before the reply
    // finishes. A timeout arrives here too, as an error, and ends the check silently.
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) return;  // results are not inspected
        const QString newest = newestVersion(reply->readAll());
        if (!newest.isEmpty() &&
            compareVersions(newest, QCoreApplication::applicationVersion()) > 0) {
            logger().i(QStringLiteral("Update available: %1").arg(newest));
            Q_EMIT updateAvailable(newest);
        }
    });
}

void AppcastUpdater::setScheduledCheckInterval(int seconds) {
    if (!schedule_) schedule_ = clock_.createTimer();
    schedule_->start(std::chrono::seconds(seconds), true, [this] { checkForUpdates(true); });
}

QString AppcastUpdater::newestVersion(const QByteArray& appcast) {
    QXmlStreamReader xml(appcast);
    QString newest;
    auto consider = [&newest](const QString& v) {
        if (!v.isEmpty() && (newest.isEmpty() || compareVersions(v, newest) > 0)) newest = v;
    };
    // Malformed XML also makes atEnd() true, so versions read before the error still count.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == QLatin1String("enclosure")) {
            for (const auto& attribute : xml.attributes()) {
                // name() leaves out a namespace prefix, so a prefixed version attribute matches as
                // well.
                if (attribute.name() == QLatin1String("version"))
                    consider(attribute.value().toString());
            }
        } else if (xml.name() == QLatin1String("version")) {
            consider(xml.readElementText().trimmed());
        }
    }
    return newest;
}

// Parts are compared left to right until two differ: "1.10.0" against "1.9.2" gives 10 > 9, so 1.
// Missing and non-numeric parts count as 0, which makes "1.2" equal to "1.2.0".
int AppcastUpdater::compareVersions(const QString& a, const QString& b) {
    static const QRegularExpression separators(QStringLiteral("[.+-]"));
    const QStringList pa = a.split(separators);
    const QStringList pb = b.split(separators);
    for (qsizetype i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        const long long x = i < pa.size() ? pa[i].toLongLong() : 0;
        const long long y = i < pb.size() ? pb[i].toLongLong() : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

}  // namespace corvanta
