#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "corvanta_ui/button.h"
#include "models/tenant_info.h"

class QLineEdit;
class QMenu;

namespace corvanta {

class CorvantaDialog;
class DocumentLibrariesCubit;
class PermissionCubit;

enum class WorkspaceSettingsMenuAction {
    manageDocTypes,
    manageTaskBoard,
    manageTags,
    rename,
    remove,
    addGuestTenant,
    manageLibraries
};

struct WorkspaceMenuEntry {
    WorkspaceSettingsMenuAction action;
    char16_t icon;
    const char* labelKey;
    bool danger = false;
    bool operator==(const WorkspaceMenuEntry&) const = default;
};
// The entries for a connection: managing only for cloud connections the user may manage,
// adding a guest tenant for SharePoint connections when `guestTenants` is offered, the
// connection's libraries for cloud connections when `libraries` is offered, renaming always,
// removing (signing out of the primary one) for every cloud connection.
std::vector<WorkspaceMenuEntry> workspaceMenuEntries(const TenantInfo& connection, bool mayManage,
                                                     bool guestTenants = false,
                                                     bool libraries = false);

// What the menu's entries open; each may be empty while its screens are not built.
struct WorkspaceMenuServices {
    DocumentLibrariesCubit* libraries = nullptr;
    PermissionCubit* permissions = nullptr;
    std::function<void(const TenantInfo&)> manageDocTypes;
    std::function<void(const TenantInfo&)> manageTaskBoard;
    std::function<void(const TenantInfo&, const QStringList& libraryIds)> manageTags;
    // The guest-tenant dialog of a SharePoint connection; empty: no such entry.
    std::function<void(QWidget* context, const TenantInfo&)> addGuestTenant;
    // The library management dialog of the selected connection; empty: no such entry.
    std::function<void(QWidget* context)> manageLibraries;
    // Signs out of every connection and shows the sign-in route.
    std::function<QCoro::Task<void>()> signOut;
    // The questions the menu asks; tests answer them without windows. Empty: the dialogs.
    std::function<QCoro::Task<std::optional<QString>>(QWidget*, TenantInfo)> askName;
    std::function<QCoro::Task<bool>(QWidget*)> confirmSignOut;
};

// The three-dot button of the selected connection's row.
class WorkspaceSettingsMenu : public CVButton {
    Q_OBJECT
public:
    explicit WorkspaceSettingsMenu(WorkspaceMenuServices services, QWidget* parent = nullptr);
    // The entries for the selected connection (none without one); managing entries only with
    // their opener.
    std::vector<WorkspaceMenuEntry> entries() const;
    QMenu* openMenu();
    // Runs a chosen entry on the selected connection.
    QCoro::Task<void> run(WorkspaceSettingsMenuAction action);

private:
    // Puts `list` into the open menu.
    void fillMenu(std::vector<WorkspaceMenuEntry> list);
    // The open menu follows a change of rights or of the selected connection.
    void refreshMenu();

    WorkspaceMenuServices services_;
    QMenu* menu_ = nullptr;
    std::vector<WorkspaceMenuEntry> shown_;
};

// The form of the rename dialog: a field holding the connection's name, fully selected.
class WorkspaceSettingsDialog : public QWidget {
    Q_OBJECT
public:
    explicit WorkspaceSettingsDialog(const TenantInfo& connection, QWidget* parent = nullptr);
    QLineEdit* field() const { return field_; }
    QString newName() const { return newName_; }
    bool canSave() const { return !newName_.isEmpty(); }

Q_SIGNALS:
    void canSaveChanged(bool canSave);
    // The keyboard's action key with a name.
    void submitted();

private:
    QLineEdit* field_;
    QString newName_;
};
// Completes with the entered name, or none when closed without saving.
QCoro::Task<std::optional<QString>> showWorkspaceSettingsDialog(QWidget* context,
                                                                TenantInfo connection);

// Tells that a link or notification refers to a library that is not connected; only its button
// closes it.
CorvantaDialog* makeCheckAccountDialog(QWidget* context, const QString& name);
QCoro::Task<void> showCheckAccountDialog(QWidget* context, QString name);

}  // namespace corvanta
