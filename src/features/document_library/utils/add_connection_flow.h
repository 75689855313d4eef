#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "models/tenant_info.h"
#include "utils/auth/base_auth_config.h"

namespace corvanta {

class DocumentLibrariesCubit;

// One connection kind the add-connection dialog offers. `key` tells the entries apart; the
// configuration's key (the kind of the connection made) may differ.
struct ConnectionEntry {
    QString key;
    QString title;        // plain text or translation key
    QString description;  // plain text or translation key
    QString icon;         // asset path
    bool operator==(const ConnectionEntry&) const = default;
};

const std::vector<ConnectionEntry>& privateConnections();
const std::vector<ConnectionEntry>& businessConnections();

// The entries whose translated, lower-cased title contains `search` (already lower-cased);
// descriptions are not searched. The first run offers no iCloud entry.
std::vector<ConnectionEntry> visibleConnectionEntries(const std::vector<ConnectionEntry>& entries,
                                                      const QString& search, bool firstRun);

// What follows a chosen kind: a step of its own or the one sign-in button.
enum class ConnectionStep { signInButton, individualStorage, budibase, confluence, dracoon };
ConnectionStep connectionStepOf(const BaseAuthConfig& config);

// The label and icon of the generic sign-in button.
QString signInButtonLabel(const BaseAuthConfig& config);
QString signInButtonIcon(const BaseAuthConfig& config);

// How one run of the sign-in sequence ended.
enum class AddConnectionOutcome {
    // The sign-in page ended without success; nothing was registered.
    notCompleted,
    // The connection is registered, its libraries are loaded and it is selected.
    added,
    // The kind has no sign-in method in this program.
    unavailable,
};

// What the sequence calls outside the connection registry. Every hook may be empty.
struct AddConnectionHooks {
    // Opens the sign-in page for the configuration and answers whether it signed in.
    std::function<QCoro::Task<bool>(BaseAuthConfig)> signIn;
    // Whether a sign-in method exists for the configuration's kind; empty: every kind has one.
    std::function<bool(const BaseAuthConfig&)> hasSignInMethod;
    // Empties the persisted-state store before a first-run sign-in.
    std::function<void()> clearStore;
    // Whether the first set-up is completed; empty: completed.
    std::function<QCoro::Task<bool>()> setupCompleted;
};

// The sign-in and registration of a new connection. The connection taken afterwards is the one
// the sign-in stored (reported through `connectionSaved`), so signing in again to a connection
// the list already holds selects that connection, not the list's last one.
class AddConnectionFlow : public QObject {
    Q_OBJECT
public:
    AddConnectionFlow(DocumentLibrariesCubit& registry, AddConnectionHooks hooks,
                      QObject* parent = nullptr);

    bool busy() const { return busy_; }
    // Runs the sequence; `setupWasCompleted` receives the set-up check's answer when it signed in.
    QCoro::Task<AddConnectionOutcome> run(BaseAuthConfig config, bool firstRun,
                                          bool* setupWasCompleted = nullptr);

public Q_SLOTS:
    // The sign-in stored this connection (its tokens and its registry entry).
    void connectionSaved(const TenantInfo& connection);

Q_SIGNALS:
    void busyChanged(bool busy);

private:
    void setBusy(bool busy);
    // The registry's current record of the stored connection, none when it is not there.
    std::optional<TenantInfo> storedConnection() const;

    DocumentLibrariesCubit& registry_;
    AddConnectionHooks hooks_;
    bool busy_ = false;
    std::optional<TenantInfo> saved_;
};

}  // namespace corvanta
