/*
 * Drives the setup wizard from sign-in through the choice of a library and of document type
 * templates to the creation of the types. State changes go through emit(), mostly by way of
 * update(), and outside work goes through optional hooks in `services_`. The hooks may take long,
 * so `generation_` guards the waits: a library choice, a step back from it, a reset and a closed
 * tab raise it. A coroutine that finds another number after its wait drops its result. Types
 * already created are remembered, so a failed finish can be repeated.
 */
#include "features/setup/cubit/setup_cubit.h"

#include <algorithm>

#include "features/document_types_management/cubit/document_type_edit/document_type_edit_cubit.h"

namespace corvanta {

SetupCubit::SetupCubit(CorvantaHydratedStorage& store, SetupServices services,
                       std::optional<FileManagerTab> tab, bool signInCompleted,
                       std::function<void()> onSignInCompleted, QObject* parent)
    : HydratedCubit(store, SetupState::start(signInCompleted), QString::fromLatin1(kStorageKey),
                    tab ? tab->id : QString(), parent),
      services_(std::move(services)),
      tab_(std::move(tab)),
      signInCompletedAtStart_(signInCompleted),
      onSignInCompleted_(std::move(onSignInCompleted)) {
    // Restoring reads `tab_` and `signInCompletedAtStart_`, so it runs only after the members are
    // set. A wizard without a tab starts fresh.
    if (tab_) hydrate();
}

std::optional<SetupState> SetupCubit::fromJson(const json& value) const {
    // Without a tab there is nothing to restore, and after closeTab() nothing may come back.
    if (!tab_ || tabClosed_) return std::nullopt;
    return SetupState::fromJson(value, signInCompletedAtStart_);
}

std::optional<json> SetupCubit::toJson(const SetupState& state) const {
    if (!tab_ || tabClosed_) return std::nullopt;
    return json::parse(state.toJson().dump());
}

// Works on a copy and emits it whole, so listeners see one finished change. References and
// iterators taken from state() earlier must not be relied on afterwards.
void SetupCubit::update(const std::function<void(SetupState&)>& change) {
    SetupState next = state();
    change(next);
    emit(std::move(next));
}

// A connection-wide type is tied to the tenant, any other to the one library; the other field is
// left as it came.
BackEndDocumentTypeResult SetupCubit::bindTemplate(BackEndDocumentTypeResult type,
                                                   const DocumentLibraryInfo& library) {
    if (type.isTenantGlobal)
        type.tenantId = library.tenantId;
    else
        type.documentLibraryGuid = library.lib.id;
    return type;
}

QCoro::Task<void> SetupCubit::setSignInCompleted() {
    update([](SetupState& s) { s.signInCompleted = true; });
    if (services_.initRepositories) services_.initRepositories();
    if (services_.checkPermissions) services_.checkPermissions();
    const auto primary = services_.primaryTenant ? services_.primaryTenant() : std::nullopt;
    if (!primary || !services_.singleLibrary) co_return;
    // If the user picks a library during the lookup, the number has moved on and the late answer
    // does not override that choice.
    const int generation = generation_;
    const auto library = co_await services_.singleLibrary(*primary);
    if (library && generation == generation_) co_await setDocumentLibrary(*library);
}

QCoro::Task<void> SetupCubit::setDocumentLibrary(DocumentLibraryInfo library) {
    // Raising the number makes the newest choice win: if A runs as 1 and B starts as 2, A wakes,
    // finds 2 and stops before touching the state.
    const int generation = ++generation_;
    // A second choice of the same library joins the first registration.
    if (services_.addNewLibrary && !registered_.contains(library.lib.id)) {
        // Entered before the wait, so a second call during it does not register the library again;
        // a failure takes the entry out and allows another try.
        registered_.insert(library.lib.id);
        try {
            co_await services_.addNewLibrary(library);
        } catch (...) {
            registered_.remove(library.lib.id);
            throw;
        }
    }
    if (generation != generation_) co_return;
    update([&](SetupState& s) {
        s.documentLibrary = library;
        // Empty stands for not known yet, until the owner lookup below has answered.
        s.userCanConfigureDocumentTypes.reset();
    });
    OwnerMap owners;
    if (services_.userIsOwner) owners = co_await services_.userIsOwner();
    if (generation != generation_) co_return;
    const auto entry = std::find_if(owners.begin(), owners.end(),
                                    [&](const auto& o) { return o.first == library.lib.id; });
    // A library missing from the answer, or no lookup hook at all, counts as not owned.
    const bool owner = entry != owners.end() && entry->second;
    update([&](SetupState& s) { s.userCanConfigureDocumentTypes = owner; });
}

QCoro::Task<void> SetupCubit::loadDocTypesTemplates() {
    if (!state().docTypesTemplates) {
        // One load at a time; a failed one leaves the gallery unloaded for the next try.
        if (loadingTemplates_ || !services_.loadTemplates) co_return;
        loadingTemplates_ = true;
        const int generation = generation_;
        std::optional<std::vector<BackEndDocumentTypeResult>> loaded;
        try {
            loaded = co_await services_.loadTemplates();
        } catch (const std::exception&) {
        }
        // Lowered before the result is judged, so a failed or outdated load does not block the
        // next one.
        loadingTemplates_ = false;
        if (!loaded || generation != generation_) co_return;
        update([&](SetupState& s) { s.docTypesTemplates = std::move(*loaded); });
    }
    // Also runs when the templates were loaded earlier, so calling this after another library was
    // chosen ties them to the new one.
    if (state().documentLibrary && state().docTypesTemplates) {
        update([](SetupState& s) {
            for (auto& t : *s.docTypesTemplates) t = bindTemplate(t, *s.documentLibrary);
        });
    }
}

void SetupCubit::toogleDocTypeTemplateSelec(const BackEndDocumentTypeResult& type) {
    update([&](SetupState& s) {
        auto& list = s.selectedDocTypesTemplates;
        if (s.isSelected(type))
            std::erase_if(list,
                          [&](const auto& t) { return t.documentTypeId == type.documentTypeId; });
        else
            list.push_back(type);
    });
}

// Replaces the entry with the same id and keeps its place in the list; a type that is not selected
// is ignored.
void SetupCubit::updateSelectedDocTypeTemplate(const BackEndDocumentTypeResult& type) {
    auto& list = state().selectedDocTypesTemplates;
    const auto it = std::find_if(list.begin(), list.end(), [&](const auto& t) {
        return t.documentTypeId == type.documentTypeId;
    });
    if (it == list.end()) return;
    // An index is kept because update() edits a copy of the list, to which the iterator does not
    // belong.
    const auto index = it - list.begin();
    update([&](SetupState& s) { s.selectedDocTypesTemplates[index] = type; });
}

// Undoes edits but keeps the selection: each entry gets back the loaded template with its id.
// Entries without a match, or all of them when nothing is loaded, stay as they are.
void SetupCubit::resetSelectedDocTypesTemplates() {
    update([](SetupState& s) {
        const auto loaded = s.docTypesTemplates.value_or(std::vector<BackEndDocumentTypeResult>{});
        for (auto& selected : s.selectedDocTypesTemplates) {
            const auto it = std::find_if(loaded.begin(), loaded.end(), [&](const auto& t) {
                return t.documentTypeId == selected.documentTypeId;
            });
            if (it != loaded.end()) selected = *it;
        }
    });
}

// True creates the selected templates as loaded, without the user's edits; false creates the
// edited selection; an empty value creates nothing and just finishes.
QCoro::Task<void> SetupCubit::finishSetup(std::optional<bool> useDefaultConfiguration) {
    if (state().saving) co_return;
    update([](SetupState& s) { s.saving = true; });
    const int generation = generation_;
    // A reset or a closed tab took over meanwhile: end quietly, busy no more.
    const auto abandoned = [this, generation] {
        if (generation == generation_) return false;
        if (state().saving) update([](SetupState& s) { s.saving = false; });
        return true;
    };
    try {
        std::vector<BackEndDocumentTypeResult> chosen;
        if (useDefaultConfiguration == true) {
            if (!state().docTypesTemplates) throw SetupError("The templates are not loaded");
            for (const auto& t : *state().docTypesTemplates)
                if (state().isSelected(t)) chosen.push_back(t);
        } else if (useDefaultConfiguration == false) {
            chosen = state().selectedDocTypesTemplates;
        }
        const auto library = state().documentLibrary;
        // With nothing to create the wizard may finish without a library. Past this check, the
        // loop below runs only if there is one.
        if (!chosen.empty() && !library) throw SetupError("No library is chosen");
        const QString libraryId = library ? library->lib.id : QString();
        // What was created counts for one library only. If templates 5 and 6 were stored and 7
        // failed, a retry creates just 7, but after a change of library all three are created.
        if (createdFor_ != libraryId) createdTemplates_.clear();
        createdFor_ = libraryId;
        std::vector<std::pair<int, BackEndDocumentTypeResult>> types;
        for (const auto& t : chosen) {
            BackEndDocumentTypeResult type = bindTemplate(t.copyToTemplate(true), *library);
            // Edited templates must be storable before anything is created.
            if (useDefaultConfiguration == false && !DocumentTypeEditCubit::checkCanSave(type))
                throw SetupError("The document type \"" + t.name.toStdString() +
                                 "\" cannot be saved: check its name and templates");
            types.emplace_back(t.documentTypeId.value_or(0), std::move(type));
        }
        for (std::size_t i = 0; i < types.size(); ++i) {
            const int templateId = types[i].first;
            if (createdTemplates_.contains(templateId)) continue;
            const QString name = types[i].second.name;
            std::optional<BackEndDocumentTypeResult> stored;
            if (services_.saveDocumentType) {
                auto saving = services_.saveDocumentType(types[i].second);
                stored = co_await std::move(saving);
            }
            if (!stored)
                throw SetupError("The document type \"" + name.toStdString() +
                                 "\" was not created");
            // Noted before the abandon check because the type exists by now. After a reset the
            // entry does no harm: `createdFor_` is empty, so the next run clears the set.
            createdTemplates_.insert(templateId);
            if (abandoned()) co_return;
        }
        if (abandoned()) co_return;
        if (onSignInCompleted_) onSignInCompleted_();
        // The tab is tied to the library only after all types are stored, so a failed finish
        // leaves its configuration alone.
        if (tab_ && !tabClosed_ && library && services_.setTabConfig)
            services_.setTabConfig(*tab_, *library);
        createdTemplates_.clear();
        createdFor_.reset();
        emit(SetupState::finished());
    } catch (...) {
        // abandoned() lowers the busy flag itself if the run was overtaken; otherwise it is
        // lowered here. Either way the caller gets the error.
        if (!abandoned()) update([](SetupState& s) { s.saving = false; });
        throw;
    }
}

QCoro::Task<void> SetupCubit::backToPreviousStep() {
    if (state().saving || state().signingOut) co_return;
    switch (state().step()) {
        case 0:
            if (services_.showWelcome) services_.showWelcome();
            co_return;
        case 1: {
            bool confirmed = false;
            if (services_.confirmSignOut) {
                auto asking = services_.confirmSignOut();
                confirmed = co_await std::move(asking);
            }
            // The step may have changed while the question was open, and the answer applies only
            // to step 1.
            if (!confirmed || state().step() != 1) co_return;
            // The wizard stays busy until the sign-out ended, so a new sign-in is not undone.
            update([](SetupState& s) { s.signingOut = true; });
            const int generation = generation_;
            try {
                if (services_.signOut) co_await services_.signOut();
            } catch (...) {
                if (generation == generation_) update([](SetupState& s) { s.signingOut = false; });
                throw;
            }
            // A reset has already put a new state in place, which must not be overwritten.
            if (generation != generation_) co_return;
            update([](SetupState& s) {
                s.signingOut = false;
                s.signInCompleted = false;
                // Dropping the templates makes the next loadDocTypesTemplates() fetch them again
                // after a new sign-in.
                s.docTypesTemplates.reset();
            });
            co_return;
        }
        default:
            // Stops a setDocumentLibrary() that is still waiting from putting back the library
            // removed here.
            ++generation_;
            update([](SetupState& s) {
                s.documentLibrary.reset();
                s.userCanConfigureDocumentTypes.reset();
            });
    }
}

void SetupCubit::reset() {
    ++generation_;
    // A load still under way will be dropped, so it must not hold up a new one.
    loadingTemplates_ = false;
    registered_.clear();
    createdTemplates_.clear();
    createdFor_.reset();
    emit(SetupState::start(signInCompletedAtStart_));
}

void SetupCubit::closeTab() {
    ++generation_;
    clear();
    // From here on toJson() and fromJson() give nothing, so later changes of state leave no stored
    // copy of the closed tab.
    tabClosed_ = true;
}

}  // namespace corvanta
