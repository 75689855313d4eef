/*
 * Brings up a private D-Bus session in stages, each feeding the next. The address that dbus-daemon
 * prints goes into the keyring's environment and into both connections this process opens: a
 * short-lived one that watches for the keyring, and a lasting one that serves the accessibility
 * address. The constructor blocks until all of it answers and throws at the first stage that
 * fails.
 */
#include "support/program_session.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QUuid>
#include <stdexcept>

#include "support/peer_helpers.h"
#include "support/test_support.h"

namespace corvanta::test {

// Answers the program's question for the accessibility bus on its session ("org.a11y.Bus").
class AccessibilityBusName : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.a11y.Bus")
public:
    explicit AccessibilityBusName(QString address) : address_(std::move(address)) {}
public Q_SLOTS:
    // Q_SCRIPTABLE is what puts this slot on the bus, since the object is registered with
    // ExportScriptableSlots.
    Q_SCRIPTABLE QString GetAddress() const { return address_; }

private:
    QString address_;
};

ProgramSession::ProgramSession(const QString& folder, const QString& accessibilityBus) {
    const QDir dir(folder);
    for (const char* sub : {"keyring/keyrings", "keyring-runtime"})
        dir.mkpath(QString::fromLatin1(sub));
    // Mode 0700, which the XDG base directory rules ask of a runtime folder.
    QFile::setPermissions(dir.filePath(QStringLiteral("keyring-runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // An empty password would make no login keyring (every write would wait for a prompt): a
    // fixed one unlocks it, and "default" names it as the collection new secrets go to.
    writeFile(dir.filePath(QStringLiteral("keyring/keyrings/default")), "login");

    // Only the error output is forwarded to the test's own; standard output stays readable here,
    // because the address arrives on it.
    bus_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    bus_.start(
        QStringLiteral("dbus-daemon"),
        {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
         QStringLiteral("--address=unix:path=") + dir.filePath(QStringLiteral("bus")),
         QStringLiteral("--print-address=1")});
    if (!bus_.waitForStarted(10000)) throw std::runtime_error("dbus-daemon did not start");
    // The wait also ends when the daemon exits, so an early death shows up as an empty address
    // below and not as a full minute's delay.
    const QByteArray line = firstLineOf(bus_, 60000);
    address_ = QString::fromUtf8(line).trimmed();
    if (address_.isEmpty()) throw std::runtime_error("dbus-daemon named no address");

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("keyring")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("keyring-runtime")));
    keyring_.setProcessEnvironment(env);
    keyring_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    keyring_.setStandardOutputFile(QProcess::nullDevice());
    keyring_.start(QStringLiteral("gnome-keyring-daemon"),
                   {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                    QStringLiteral("--components=secrets")});
    if (!keyring_.waitForStarted(10000)) throw std::runtime_error("the keyring did not start");
    // With --unlock the daemon reads the password from its standard input up to the end of input,
    // so the channel has to be closed after writing.
    keyring_.write("corvanta-test");
    keyring_.closeWriteChannel();
    // Ready once the keyring answers on the bus as the Secret Service.
    const QString name = QStringLiteral("program-session-") + QUuid::createUuid().toString();
    bool ready = false;
    {
        // This handle lives in a block of its own because a connection stays open while a
        // QDBusConnection still refers to it; it must be gone before disconnectFromBus.
        QDBusConnection bus = QDBusConnection::connectToBus(address_, name);
        // A keyring that exits ends the wait at once; the state check after it tells that case
        // from a registered service.
        ready = waitUntil(
                    [&] {
                        return keyring_.state() != QProcess::Running ||
                               bus.interface()->isServiceRegistered(
                                   QStringLiteral("org.freedesktop.secrets"));
                    },
                    60000) &&
                keyring_.state() == QProcess::Running;
    }
    QDBusConnection::disconnectFromBus(name);
    if (!ready) throw std::runtime_error("the keyring never answered on the program's bus");

    // Answered by this process while it lives (a test turns its event loop while it waits).
    connectionName_ = QStringLiteral("program-session-") + QUuid::createUuid().toString();
    QDBusConnection bus = QDBusConnection::connectToBus(address_, connectionName_);
    accessibility_ = std::make_unique<AccessibilityBusName>(accessibilityBus);
    // The object goes up before the name is claimed, so a program that sees the name can already
    // call it.
    if (!bus.registerObject(QStringLiteral("/org/a11y/bus"), accessibility_.get(),
                            QDBusConnection::ExportScriptableSlots) ||
        !bus.registerService(QStringLiteral("org.a11y.Bus")))
        throw std::runtime_error("the accessibility bus could not be named on the program's bus");
}

ProgramSession::~ProgramSession() {
    if (!connectionName_.isEmpty()) QDBusConnection::disconnectFromBus(connectionName_);
    // The keyring is a client of the bus, so it ends first and the bus last.
    end(keyring_);
    end(bus_);
}

// Asks with SIGTERM, then forces with SIGKILL; each wait is limited to 5 seconds, so one process
// holds up the destructor for about 10 at worst.
void ProgramSession::end(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

}  // namespace corvanta::test

#include "program_session.moc"
