#pragma once

// A D-Bus session of a program's own with a keyring of its own, unlocked in it: programs that
// run side by side keep their secrets (the connections' tokens) apart, and a program started
// again on the same profile finds its own. The session names the test's accessibility bus to
// the program, as a desktop's accessibility service does, so that its tree is still found there.
// Everything lives in a folder of the test's; the bus and the keyring end with the object.
#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <memory>

namespace corvanta::test {

class AccessibilityBusName;

class ProgramSession {
public:
    // Starts the bus and the keyring in `folder`, naming `accessibilityBus` as the session's
    // accessibility bus; throws when either does not come up.
    ProgramSession(const QString& folder, const QString& accessibilityBus);
    ~ProgramSession();
    ProgramSession(const ProgramSession&) = delete;
    ProgramSession& operator=(const ProgramSession&) = delete;

    // The bus's address, for DBUS_SESSION_BUS_ADDRESS.
    QString address() const { return address_; }

private:
    static void end(QProcess& process);

    QProcess bus_;
    QProcess keyring_;
    QString address_;
    QString connectionName_;
    std::unique_ptr<AccessibilityBusName> accessibility_;
};

}  // namespace corvanta::test
