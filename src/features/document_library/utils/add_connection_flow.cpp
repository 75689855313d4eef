/*
 * Lists the connection kinds on offer, picks the step and button for a chosen kind, and runs the
 * sign-in that adds a connection. In a run the sign-in hook is awaited first, and
 * connectionSaved() has to be called before that hook answers, because the saved record is then
 * looked up in the registry. Its libraries are loaded next and the connection is selected last.
 * The flow object may be destroyed during any of these waits, so run() checks for that after each
 * one.
 */
#include "features/document_library/utils/add_connection_flow.h"

#include <QPointer>
#include "features/document_library/cubit/document_libraries_cubit.h"

#include "utils/localization.h"

namespace corvanta {
namespace {

const QString kIconFolder = QStringLiteral("assets/images/provider_icons/");

// `icon` is a bare file name; "teams.png" becomes "assets/images/provider_icons/teams.png".
ConnectionEntry connectionEntry(const char* key, const char* title, const char* description,
                                const char* icon) {
    return ConnectionEntry{QString::fromUtf8(key), QString::fromUtf8(title),
                           QString::fromUtf8(description), kIconFolder + QString::fromUtf8(icon)};
}

}  // namespace

const std::vector<ConnectionEntry>& privateConnections() {
    // Built once and returned by reference. The order here is the order shown, since filtering
    // keeps it.
    static const std::vector<ConnectionEntry> entries{
        connectionEntry("GDRIVE", "Google Drive", "connections.googledrive_personal",
                        "googledrive.png"),
        connectionEntry("OneDriveP", "Microsoft OneDrive Personal", "connections.onedrive_personal",
                        "onedrive.png"),
    };
    return entries;
}

const std::vector<ConnectionEntry>& businessConnections() {
    static const std::vector<ConnectionEntry> entries{
        connectionEntry("budibase", "Budibase", "Connect to Budibase", "budibase.png"),
        connectionEntry("confluence", "Confluence", "Connect to Conflucence", "confluence.png"),
        connectionEntry("DRACOON", "DRACOON", "Connect a DRACOON Team", "dracoon.png"),
        connectionEntry("GDRIVEB", "Google Drive Business", "connections.googledrive",
                        "googledrive.png"),
        connectionEntry("dorvik", "dorvik Individual Storage", "connections.dorvik", "dorvik.png"),
        connectionEntry("OneDriveB", "Microsoft OneDrive Business", "connections.onedrive",
                        "onedrive.png"),
        connectionEntry("SP", "Microsoft SharePoint", "connections.sharepoint", "share_point.png"),
        connectionEntry("TEAMS", "Microsoft Teams", "connections.teams", "teams.png"),
        connectionEntry("zoho", "Zoho CRM", "Connect to Zoho CRM", "zoho_crm.png"),
    };
    return entries;
}

// Lower-cases the title only, so a capital letter in `search` would never match. An empty search
// keeps each title.
std::vector<ConnectionEntry> visibleConnectionEntries(const std::vector<ConnectionEntry>& entries,
                                                      const QString& search, bool firstRun) {
    std::vector<ConnectionEntry> out;
    for (const ConnectionEntry& entry : entries) {
        if (firstRun && entry.key == QLatin1String("iCloud")) continue;
        if (corvanta::tr(entry.title).toLower().contains(search)) out.push_back(entry);
    }
    return out;
}

// Keys are compared with exact case; a kind not named here gets the generic sign-in button.
ConnectionStep connectionStepOf(const BaseAuthConfig& config) {
    if (config.key == QLatin1String("dorvik")) return ConnectionStep::individualStorage;
    if (config.key == QLatin1String("budibase")) return ConnectionStep::budibase;
    if (config.key == QLatin1String("confluence")) return ConnectionStep::confluence;
    if (config.key == QLatin1String("DRACOON")) return ConnectionStep::dracoon;
    return ConnectionStep::signInButton;
}

QString signInButtonLabel(const BaseAuthConfig& config) {
    return QStringLiteral("Sign in with ") +
           config.signInProvider.value_or(QStringLiteral("Microsoft"));
}

// The Google icon takes precedence over the configuration's own image, which is otherwise used as
// a complete path.
QString signInButtonIcon(const BaseAuthConfig& config) {
    if (config.key == QLatin1String("GDRIVE")) return kIconFolder + QStringLiteral("google.png");
    return config.signInImage.value_or(kIconFolder + QStringLiteral("ms.png"));
}

// The registry is held by reference and must outlive the flow.
AddConnectionFlow::AddConnectionFlow(DocumentLibrariesCubit& registry, AddConnectionHooks hooks,
                                     QObject* parent)
    : QObject(parent), registry_(registry), hooks_(std::move(hooks)) {}

// The flag changes before the signal, so a slot that asks busy() sees the new value; setting the
// same value again emits nothing.
void AddConnectionFlow::setBusy(bool busy) {
    if (busy_ == busy) return;
    busy_ = busy;
    Q_EMIT busyChanged(busy);
}

void AddConnectionFlow::connectionSaved(const TenantInfo& connection) {
    saved_ = connection;
}

// Returns the registry's record, not the reported copy. Id and kind must both match: the same id
// under another key is a different connection.
std::optional<TenantInfo> AddConnectionFlow::storedConnection() const {
    if (!saved_) return std::nullopt;
    for (const TenantInfo& t : registry_.state().connectionList()) {
        if (t.tenantId.compare(saved_->tenantId, Qt::CaseInsensitive) == 0 &&
            t.keyText() == saved_->keyText())
            return t;
    }
    return std::nullopt;
}

// `config` is taken by value so that it survives the suspensions; `setupWasCompleted` must stay
// valid until the task ends.
QCoro::Task<AddConnectionOutcome> AddConnectionFlow::run(BaseAuthConfig config, bool firstRun,
                                                         bool* setupWasCompleted) {
    // Refuses before anything is touched, so the run in progress keeps its saved_ and busy state.
    if (busy_) co_return AddConnectionOutcome::notCompleted;
    // Checked ahead of clearStore, so a kind without a sign-in method never empties the store.
    if (hooks_.hasSignInMethod && !hooks_.hasSignInMethod(config))
        co_return AddConnectionOutcome::unavailable;
    QPointer<AddConnectionFlow> self(this);
    setBusy(true);
    // Forgets the previous run's connection; otherwise a sign-in that reports nothing would select
    // the old one.
    saved_.reset();
    auto outcome = AddConnectionOutcome::notCompleted;
    try {
        if (firstRun && hooks_.clearStore) hooks_.clearStore();
        bool signedIn = false;
        if (hooks_.signIn) signedIn = co_await hooks_.signIn(config);
        // After destruction no member may be used, so this leaves without setBusy().
        if (!self) co_return outcome;
        if (signedIn) {
            bool completed = true;
            // The answer is only passed on; a false one does not stop the registration.
            if (hooks_.setupCompleted) completed = co_await hooks_.setupCompleted();
            if (!self) co_return outcome;
            if (setupWasCompleted) *setupWasCompleted = completed;
            // A sign-in whose connection was not reported, or is not in the registry, ends as
            // notCompleted.
            if (const auto connection = storedConnection()) {
                // Taken before the wait, so that a choice made during loading shows as a changed
                // count.
                const quint64 choices = registry_.choicesMade();
                co_await registry_.addAllLibraries(*connection);
                if (!self) co_return outcome;
                // The new connection is chosen unless one was chosen while its libraries loaded
                // (a link opened, a transfer's folder shown): that choice stands. Read again:
                // loading the libraries may have changed the record.
                if (registry_.choicesMade() == choices)
                    registry_.setSelectedWorkspace(storedConnection().value_or(*connection));
                outcome = AddConnectionOutcome::added;
            }
        }
    } catch (...) {
        // The exception can arrive after the flow is gone, hence the check; the caller still
        // receives it.
        if (self) setBusy(false);
        throw;
    }
    setBusy(false);
    co_return outcome;
}

}  // namespace corvanta
