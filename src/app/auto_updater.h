#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>
#include <memory>

#include "utils/clock.h"

namespace corvanta {

// The update component as start-up calls it.
class AutoUpdater {
public:
    virtual ~AutoUpdater() = default;
    virtual void setFeedURL(const QUrl& feed) = 0;
    virtual void checkForUpdates(bool inBackground) = 0;
    virtual void setScheduledCheckInterval(int seconds) = 0;
};

// Reads an appcast feed and reports a newer version than the running one. It downloads and
// runs nothing: installing an update is left to the user.
class AppcastUpdater : public QObject, public AutoUpdater {
    Q_OBJECT
public:
    // `clock`: the scheduled checks'.
    explicit AppcastUpdater(Clock& clock, QObject* parent = nullptr);

    void setFeedURL(const QUrl& feed) override { feed_ = feed; }
    void checkForUpdates(bool inBackground) override;
    void setScheduledCheckInterval(int seconds) override;

    // The highest version named by the feed's items, or empty.
    static QString newestVersion(const QByteArray& appcast);
    // Dotted versions compared numerically ("1.10.0" > "1.9.2"); a build suffix after '+' counts.
    static int compareVersions(const QString& a, const QString& b);

Q_SIGNALS:
    void updateAvailable(const QString& version);

private:
    Clock& clock_;
    QUrl feed_;
    QNetworkAccessManager* network_ = nullptr;
    std::unique_ptr<Timer> schedule_;
};

// The update check of every start. Store and side-by-side installations update themselves: no
// updater call at all when the executable's path, lower-cased, contains "windowsapps" or "2.0",
// or when no feed is set. Otherwise the feed is set, checked in the background at once and then
// every hour.
bool updateCheckAllowed(const QString& executablePath);
void startUpdateCheck(const QString& executablePath, const QString& feedBase, AutoUpdater& updater);

}  // namespace corvanta
