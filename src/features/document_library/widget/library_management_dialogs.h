#pragma once

#include <qcoro/qcorotask.h>
#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "features/auth/cubit/auth_state.h"
#include "features/document_library/widget/select_document_library_view.h"
#include "features/setup/cubit/setup_cubit.h"

class QVBoxLayout;

namespace corvanta {

class CorvantaDialog;
class CubitBase;

// What the library-management dialog needs: the library screens' services (the set-up hooks are
// its own) and what its set-up holder is built with.
struct ManageLibrariesServices {
    LibraryViewServices view;
    CorvantaHydratedStorage* store = nullptr;
    SetupServices setup;
};

// The libraries of the selected connection in manage mode, above a set-up holder that connects
// the libraries picked in it. A finished set-up starts the view afresh.
class ManageDocumentLibrariesDialog : public QWidget {
    Q_OBJECT
public:
    explicit ManageDocumentLibrariesDialog(ManageLibrariesServices services,
                                           QWidget* parent = nullptr);
    ~ManageDocumentLibrariesDialog() override;
    int rebuildCounter() const { return counter_; }
    SelectDocumentLibraryView* view() const { return view_; }
    SetupCubit& setup() const { return *setup_; }

private:
    void rebuild();
    ManageLibrariesServices services_;
    std::unique_ptr<SetupCubit> setup_;
    int counter_ = 0;
    QVBoxLayout* column_;
    QPointer<SelectDocumentLibraryView> view_;
};
// The dialog around it with one "close" action; a click outside closes it too. Completes when it
// closes.
CorvantaDialog* buildManageDocumentLibrariesDialog(QWidget* context,
                                                   ManageLibrariesServices services);
QCoro::Task<void> showManageDocumentLibrariesDialog(QWidget* context,
                                                    ManageLibrariesServices services);

// What the setup-connections dialog needs.
struct SetupConnectionsServices {
    DocumentLibrariesCubit* registry = nullptr;
    // The sign-in state and its changes.
    CubitBase* auth = nullptr;
    std::function<AuthState()> authState;
    // Signs the connection in again in a pop-up; completes when it closes, however it ended.
    std::function<QCoro::Task<void>(QWidget* context, TenantInfo connection)> signIn;
    std::function<QCoro::Task<void>()> signOut;
    // Replaces the current page by the sign-in page's set-up.
    std::function<void()> showSetupPage;
};

// A connection row that reacts to a press (mouse or keys).
class ConnectionSignInRow : public QAbstractButton {
    Q_OBJECT
public:
    ConnectionSignInRow(const TenantInfo& connection, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool primary_;
};

// The connections whose sign-in has lapsed: a press signs one in again, a button deletes a
// secondary one, and "sign out" leaves everything. It has no close action and reports `emptied`
// when no connection is left to sign in.
class SetupConnectionsDialog : public QWidget {
    Q_OBJECT
public:
    explicit SetupConnectionsDialog(SetupConnectionsServices services, QWidget* parent = nullptr);
    ~SetupConnectionsDialog() override;

    const std::vector<TenantInfo>& connections() const { return connections_; }
    QList<ConnectionSignInRow*> rows() const;
    // The delete button of a listed connection, null when it has none.
    QAbstractButton* deleteButton(const QString& tenantId) const;
    QAbstractButton* signOutButton() const { return signOut_; }

    void computeList();
    QCoro::Task<void> startSignIn(TenantInfo connection);
    QCoro::Task<void> deleteConnection(TenantInfo connection);
    QCoro::Task<void> signOut();

Q_SIGNALS:
    void emptied();

private:
    void redraw();
    SetupConnectionsServices services_;
    std::vector<TenantInfo> connections_;
    std::size_t credentialCount_ = 0;
    QVBoxLayout* rows_;
    QAbstractButton* signOut_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
// The dialog around it; neither Escape nor a click outside closes it.
CorvantaDialog* buildSetupConnectionsDialog(QWidget* context, SetupConnectionsServices services);
QCoro::Task<void> showSetupConnectionsDialog(QWidget* context, SetupConnectionsServices services);

}  // namespace corvanta
