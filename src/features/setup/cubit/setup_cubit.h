#pragma once

#include <qcoro/qcorotask.h>
#include <QSet>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include "features/document_library/utils/connector_checks.h"
#include "features/file_manager/cubit/tabs_manager_state.h"
#include "features/setup/cubit/setup_state.h"
#include "models/tenant_info.h"
#include "utils/hydrated_cubit.h"

namespace corvanta {

// What the wizard's holder asks of the rest of the program. Unset hooks do nothing (an unset
// look-up answers none, an unset confirmation answers no).
struct SetupServices {
    // Builds the repositories of all libraries and re-checks the permissions; not awaited.
    std::function<void()> initRepositories;
    std::function<void()> checkPermissions;
    std::function<std::optional<TenantInfo>()> primaryTenant;
    // The one library of a single-library connection kind; none for any other kind.
    std::function<QCoro::Task<std::optional<DocumentLibraryInfo>>(TenantInfo)> singleLibrary;
    // Registers the library and its repository (joining a registration already under way).
    std::function<QCoro::Task<void>(DocumentLibraryInfo)> addNewLibrary;
    std::function<QCoro::Task<OwnerMap>()> userIsOwner;
    // The backend's gallery; throws when it could not be read.
    std::function<QCoro::Task<std::vector<BackEndDocumentTypeResult>>()> loadTemplates;
    // Stores a new document type made from a template through its editor; none when refused.
    std::function<QCoro::Task<std::optional<BackEndDocumentTypeResult>>(BackEndDocumentTypeResult)>
        saveDocumentType;
    // Asks whether to sign out of all connections.
    std::function<QCoro::Task<bool>()> confirmSignOut;
    std::function<QCoro::Task<void>()> signOut;
    // Replaces the current route by the welcome page.
    std::function<void()> showWelcome;
    // Gives the tab its library.
    std::function<void(const FileManagerTab&, const DocumentLibraryInfo&)> setTabConfig;
};

// Raised by `finishSetup` with a text naming what failed.
class SetupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The state of the first-run wizard. A holder bound to a tab stores its state under
// "SetupCubit" plus the tab's id; the others store nothing.
class SetupCubit : public HydratedCubit<SetupState> {
public:
    static constexpr const char* kStorageKey = "SetupCubit";

    SetupCubit(CorvantaHydratedStorage& store, SetupServices services,
               std::optional<FileManagerTab> tab = std::nullopt, bool signInCompleted = false,
               std::function<void()> onSignInCompleted = {}, QObject* parent = nullptr);

    const std::optional<FileManagerTab>& tab() const { return tab_; }

    QCoro::Task<void> setSignInCompleted();
    QCoro::Task<void> setDocumentLibrary(DocumentLibraryInfo library);
    QCoro::Task<void> loadDocTypesTemplates();
    void toogleDocTypeTemplateSelec(const BackEndDocumentTypeResult& type);
    void updateSelectedDocTypeTemplate(const BackEndDocumentTypeResult& type);
    void resetSelectedDocTypesTemplates();
    // Creates the chosen types one after the other and ends the wizard; throws SetupError (or
    // the backend's error) and keeps the selection and library for a retry, which skips the
    // templates already created. A call while one runs is ignored.
    QCoro::Task<void> finishSetup(std::optional<bool> useDefaultConfiguration);
    QCoro::Task<void> backToPreviousStep();
    QCoro::Task<bool> checkSetupCompleted() { co_return true; }

    // A sign-out elsewhere: back to a fresh wizard, answers of earlier work dropped.
    void reset();
    // The tab was closed: its stored row goes, a running save no longer touches it.
    void closeTab();

    // A template bound to the library: connection-wide ones to its connection, others to it.
    static BackEndDocumentTypeResult bindTemplate(BackEndDocumentTypeResult type,
                                                  const DocumentLibraryInfo& library);

protected:
    std::optional<SetupState> fromJson(const json& value) const override;
    std::optional<json> toJson(const SetupState& state) const override;

private:
    void update(const std::function<void(SetupState&)>& change);

    SetupServices services_;
    std::optional<FileManagerTab> tab_;
    bool signInCompletedAtStart_;
    std::function<void()> onSignInCompleted_;
    // Bumped by every new library choice and every reset: older answers are dropped.
    int generation_ = 0;
    bool loadingTemplates_ = false;
    bool tabClosed_ = false;
    // Libraries this holder registered, and the gallery ids already created for the library.
    QSet<QString> registered_;
    QSet<int> createdTemplates_;
    std::optional<QString> createdFor_;
};

}  // namespace corvanta
