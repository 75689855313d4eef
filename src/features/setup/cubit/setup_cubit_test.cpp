/*
 * Drives a SetupCubit through the wizard with in-memory doubles and checks its state, the rows it
 * stores and the hooks it calls. The fixture's make gives a holder the hooks built by
 * SetupDoubles; these point back at the fixture's double, so a test can change an answer or read a
 * counter while the holder lives. Work that should simply end goes through runTask. Work to be
 * looked at halfway is started in a Running after its gate was held, then the gate is released and
 * the outcome compared. Holders made in one test share its store, counters and gates, so later
 * checks build on earlier steps.
 */
#include <gtest/gtest.h>

#include "features/file_manager/cubit/file_manager_test_fakes.h"
#include "features/setup/cubit/setup_cubit.h"
#include "support/temp_hydrated_store.h"
#include "support/test_support.h"

using namespace corvanta;
using namespace corvanta::test;

namespace {

// A template whose path and naming both refer to field 1, the one field it carries, so the
// references resolve: "Invoice" gets the path "Invoice/[[!1]]". No library or tenant is set here,
// so a test that finds one on a loaded template sees what the holder bound to it.
BackEndDocumentTypeResult galleryType(int id, const QString& name, bool global = false) {
    BackEndDocumentTypeResult t;
    t.documentTypeId = id;
    t.name = name;
    t.pathTemplate = name + QStringLiteral("/[[!1]]");
    t.namingTemplate = QStringLiteral("[[!1]]");
    t.isTenantGlobal = global;
    BackEndCustomFieldOrder field;
    field.required = true;
    field.customField.customFieldId = 1;
    field.customField.customFieldName = QStringLiteral("Number");
    t.customFields.push_back(field);
    return t;
}

// Doubles of everything the holder calls; answers can be held back per key. Answers are
// copies: the compiler would move from a member named in co_return.
struct SetupDoubles {
    // A test holds a key before starting the work and releases it to let the work go on; a key
    // that is not held lets the call straight through. The hold must come first, since a task runs
    // on at once until it meets a held gate.
    Gates gates;
    std::vector<BackEndDocumentTypeResult> gallery{
        galleryType(1, "Invoice"), galleryType(2, "Contract"), galleryType(3, "Receipt", true)};
    bool galleryFails = false;
    int galleryLoads = 0;
    QStringList registered;
    // Fits the two libraries to opposite answers, so userCanConfigureDocumentTypes tells whether
    // the answer used was the one for lib-1 or for lib-2.
    OwnerMap owners{{"lib-1", true}, {"lib-2", false}};
    std::optional<TenantInfo> primary;
    std::optional<DocumentLibraryInfo> single;
    std::vector<BackEndDocumentTypeResult> saved;
    // Gallery ids whose save the backend refuses.
    QSet<int> refused;
    bool confirm = true;
    int signOuts = 0;
    int welcomes = 0;
    std::vector<std::pair<QString, QString>> tabConfigs;
    int initRepositories = 0;

    // The lambdas keep a pointer to this object, not copies of its fields: the double must stay
    // where it is and outlive each holder that got the hooks. In return, a field changed after the
    // holder was made still takes effect.
    SetupServices services() {
        SetupServices s;
        s.initRepositories = [this] { ++initRepositories; };
        s.checkPermissions = [] {};
        s.primaryTenant = [this] { return primary; };
        s.singleLibrary = [this](TenantInfo) -> QCoro::Task<std::optional<DocumentLibraryInfo>> {
            co_return std::optional<DocumentLibraryInfo>(single);
        };
        s.addNewLibrary = [this](DocumentLibraryInfo l) -> QCoro::Task<void> {
            // Noted before the gate, so a second registration of the same library would show in
            // the list even while the first is still held.
            registered.append(l.lib.id);
            co_await gates.pass("register:" + l.lib.id);
        };
        s.userIsOwner = [this]() -> QCoro::Task<OwnerMap> {
            co_await gates.pass("owner");
            co_return OwnerMap(owners);
        };
        s.loadTemplates = [this]() -> QCoro::Task<std::vector<BackEndDocumentTypeResult>> {
            ++galleryLoads;
            co_await gates.pass("gallery");
            // Read after the gate, so what counts is the flag's value when the gallery is
            // released, not when the load began.
            if (galleryFails) throw std::runtime_error("offline");
            co_return std::vector<BackEndDocumentTypeResult>(gallery);
        };
        s.saveDocumentType = [this](BackEndDocumentTypeResult t)
            -> QCoro::Task<std::optional<BackEndDocumentTypeResult>> {
            co_await gates.pass("save");
            // One more than the number of types stored so far, not an id from the gallery. With
            // refused = {2} the first save is stored as 9001 and the next one is turned down,
            // whichever template it carries.
            const int index = static_cast<int>(saved.size()) + 1;
            if (refused.contains(index)) {
                // Each refusal works once. A refused save adds nothing to saved, so the retry
                // computes the same index again and would be refused for good if the entry stayed.
                refused.remove(index);
                co_return std::nullopt;
            }
            // A new id, as a backend would give, well apart from the gallery's 1 to 3, so a stored
            // type cannot be mistaken for its template.
            t.documentTypeId = 9000 + index;
            saved.push_back(t);
            co_return std::optional<BackEndDocumentTypeResult>(t);
        };
        s.confirmSignOut = [this]() -> QCoro::Task<bool> { co_return confirm; };
        s.signOut = [this]() -> QCoro::Task<void> {
            // Counted before the gate, so a test can see that the sign-out began while it is still
            // held.
            ++signOuts;
            co_await gates.pass("signOut");
        };
        s.showWelcome = [this] { ++welcomes; };
        s.setTabConfig = [this](const FileManagerTab& tab, const DocumentLibraryInfo& l) {
            tabConfigs.emplace_back(tab.id, l.lib.id);
        };
        return s;
    }
};

// Starts a task the test lets run on while it checks the state in between.
struct Running {
    // The coroutine takes the task and the pointer as parameters because those are kept in its
    // frame; captures would die with the temporary lambda at the end of this statement. The Task
    // it returns is dropped and the coroutine runs on by itself. It writes through the pointer
    // when it ends, so a Running must neither move nor go out of scope before that.
    explicit Running(QCoro::Task<void> task) {
        [](QCoro::Task<void> t, Running* self) -> QCoro::Task<void> {
            try {
                co_await std::move(t);
            } catch (const std::exception& e) {
                self->error = QString::fromUtf8(e.what());
            }
            // Set after a failure too, so done only says that the task ended; whether it succeeded
            // is told by an empty error.
            self->done = true;
        }(std::move(task), this);
    }
    // Both initialisers run before the constructor's body, although they stand below it, so a task
    // that ends within the constructor does not have its result overwritten.
    bool done = false;
    QString error;
};

// GoogleTest builds a new fixture for each test, so counters, gates and stored rows start afresh.
// Holders are locals of the test body and are destroyed before the store and the doubles they
// refer to.
class SetupCubitTest : public ::testing::Test {
protected:
    std::unique_ptr<SetupCubit> make(std::optional<FileManagerTab> tab = std::nullopt,
                                     bool signedIn = false, std::function<void()> done = {}) {
        return std::make_unique<SetupCubit>(*store, doubles.services(), std::move(tab), signedIn,
                                            std::move(done));
    }
    // A holder in the template step of lib-1 with the gallery loaded.
    std::unique_ptr<SetupCubit> atTemplates(std::optional<FileManagerTab> tab = std::nullopt) {
        // Signing in counts as done from the start, so the holder begins at the library step and
        // neither setSignInCompleted nor its hooks are needed.
        auto cubit = make(std::move(tab), true);
        runTask(cubit->setDocumentLibrary(libraryInfo("lib-1", "T1")));
        runTask(cubit->loadDocTypesTemplates());
        return cubit;
    }
    TempHydratedStore store;
    SetupDoubles doubles;
    // Its id makes the storage key "SetupCubittab-1", the row that the tests read back.
    FileManagerTab tab{"tab-1", std::nullopt, std::nullopt};
};

// Keeps the order of the list, because the tests compare the order of selection and creation as
// well as the content.
QStringList names(const std::vector<BackEndDocumentTypeResult>& list) {
    QStringList out;
    for (const auto& t : list) out.append(t.name);
    return out;
}

}  // namespace

// The selection: toggling, replacing an entry in place, and undoing the user's changes.
TEST_F(SetupCubitTest, SelectionOperations) {
    struct Case {
        const char* name;
        std::function<void(SetupCubit&)> act;
        QStringList selection;
    };
    const auto renamed = [](int id, const char* name) {
        auto t = galleryType(id, "x");
        t.name = QString::fromUtf8(name);
        return t;
    };
    const std::vector<Case> cases = {
        {"select, deselect, select again ends last",
         [](SetupCubit& c) {
             // The selection goes from Invoice to Invoice, Contract; the third call removes
             // Invoice and leaves Contract; the fourth appends it again, giving Contract, Invoice.
             c.toogleDocTypeTemplateSelec(galleryType(1, "Invoice"));
             c.toogleDocTypeTemplateSelec(galleryType(2, "Contract"));
             c.toogleDocTypeTemplateSelec(galleryType(1, "Invoice"));
             c.toogleDocTypeTemplateSelec(galleryType(1, "Invoice"));
         },
         {"Contract", "Invoice"}},
        {"an edited entry keeps its place",
         [&](SetupCubit& c) {
             c.toogleDocTypeTemplateSelec(galleryType(1, "Invoice"));
             c.toogleDocTypeTemplateSelec(galleryType(2, "Contract"));
             // The entry is found by its documentTypeId, since the name has changed: id 1 sits
             // first and stays first as "Bills".
             c.updateSelectedDocTypeTemplate(renamed(1, "Bills"));
         },
         {"Bills", "Contract"}},
        {"an unselected template is not added by an edit",
         [&](SetupCubit& c) { c.updateSelectedDocTypeTemplate(renamed(2, "Deals")); },
         {}},
        {"reset restores the gallery's version, keeps one gone from it",
         [&](SetupCubit& c) {
             c.toogleDocTypeTemplateSelec(galleryType(1, "Invoice"));
             // Id 77 is in no gallery, so the reset has nothing to restore it from: it keeps its
             // last edit, while id 1 goes back from "Bills" to "Invoice".
             c.toogleDocTypeTemplateSelec(renamed(77, "Mine"));
             c.updateSelectedDocTypeTemplate(renamed(1, "Bills"));
             c.updateSelectedDocTypeTemplate(renamed(77, "Mine edited"));
             c.resetSelectedDocTypesTemplates();
         },
         {"Invoice", "Mine edited"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new holder for each case, so no selection carries over from the case before.
        auto cubit = atTemplates();
        c.act(*cubit);
        EXPECT_EQ(names(cubit->state().selectedDocTypesTemplates), c.selection);
    }
}

// Steps follow the state; a single-library connection skips the library step; templates follow
// the chosen library without a second fetch; only a tab's holder stores, and restores without
// the unstored fields.
TEST_F(SetupCubitTest, StepsBindingAndStorage) {
    auto root = make();
    EXPECT_EQ(root->state().step(), 0);
    EXPECT_TRUE(runTask(root->checkSetupCompleted()));
    runTask(root->setSignInCompleted());
    EXPECT_EQ(root->state().step(), 1);
    EXPECT_EQ(doubles.initRepositories, 1);
    runTask(root->setDocumentLibrary(libraryInfo("lib-2", "T1")));
    EXPECT_EQ(root->state().step(), 2);
    EXPECT_EQ(root->state().userCanConfigureDocumentTypes, false);
    runTask(root->loadDocTypesTemplates());
    ASSERT_TRUE(root->state().docTypesTemplates.has_value());
    // Entries 0 and 2 show the two ways of binding: Invoice belongs to the library and gets its
    // id, Receipt is marked global and gets only the tenant of the library's connection.
    EXPECT_EQ((*root->state().docTypesTemplates)[0].documentLibraryGuid, "lib-2");
    EXPECT_EQ((*root->state().docTypesTemplates)[2].tenantId, "T1");
    EXPECT_FALSE((*root->state().docTypesTemplates)[2].documentLibraryGuid.has_value());
    EXPECT_TRUE(root->state().selectedDocTypesTemplates.empty());
    runTask(root->backToPreviousStep());
    EXPECT_EQ(root->state().step(), 1);
    // Stepping back drops the library but keeps the gallery, which is what lets the next choice do
    // without another fetch.
    EXPECT_TRUE(root->state().docTypesTemplates.has_value());
    // Both the library and the tenant differ from the first choice, so the checks below fail if
    // either binding were left over from lib-2 and T1.
    runTask(root->setDocumentLibrary(libraryInfo("lib-1", "T9")));
    runTask(root->loadDocTypesTemplates());
    EXPECT_EQ(doubles.galleryLoads, 1);
    EXPECT_EQ((*root->state().docTypesTemplates)[0].documentLibraryGuid, "lib-1");
    EXPECT_EQ((*root->state().docTypesTemplates)[2].tenantId, "T9");
    EXPECT_EQ(root->state().userCanConfigureDocumentTypes, true);
    EXPECT_TRUE(store.store->keys().empty()) << "a holder without a tab stores nothing";

    // A single-library connection goes straight to the template step.
    doubles.primary = TenantInfo{"T1", "Box", "me", true, "single", {}, {}, {}};
    // Primary tenant and single library are both needed: the holder asks for the tenant first and
    // passes it to the look-up. The root holder above ran with neither set and therefore stopped
    // at step 1.
    doubles.single = libraryInfo("only", "T1");
    auto single = make();
    runTask(single->setSignInCompleted());
    EXPECT_EQ(single->state().step(), 2);
    EXPECT_EQ(single->state().documentLibrary->lib.id, "only");

    // A tab's holder stores the stored fields and restores them.
    {
        // The inner block destroys this holder before another one for the same tab reads the row,
        // so what is restored can come only from the store.
        auto bound = make(tab, true);
        runTask(bound->setDocumentLibrary(libraryInfo("lib-1", "T1")));
        runTask(bound->loadDocTypesTemplates());
        bound->toogleDocTypeTemplateSelec((*bound->state().docTypesTemplates)[1]);
    }
    const auto stored = store.store->read("SetupCubittab-1");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->at("documentLibrary").at("lib").at("id"), "lib-1");
    EXPECT_FALSE(stored->contains("saving"));
    // Made with signing in not completed, unlike the holder that wrote the row, to show that this
    // flag follows the constructor's argument and not the stored text.
    auto restored = make(tab, false);
    EXPECT_EQ(restored->state().documentLibrary->lib.id, "lib-1");
    EXPECT_EQ(names(restored->state().selectedDocTypesTemplates), QStringList{"Contract"});
    // The gallery is not part of the row, so a restored holder has its selection but must load the
    // templates again.
    EXPECT_FALSE(restored->state().docTypesTemplates.has_value());
    EXPECT_FALSE(restored->state().saving);
    EXPECT_FALSE(restored->state().signInCompleted);
    EXPECT_EQ(restored->state().userCanConfigureDocumentTypes, true);

    // Stored text with missing keys reads with defaults; a malformed one is ignored.
    store.store->write("SetupCubittab-2", json::object());
    auto empty = make(FileManagerTab{"tab-2", {}, {}}, true);
    EXPECT_EQ(empty->state(), SetupState::start(true));
    // A string where a boolean belongs: the row cannot be read and the holder starts as if there
    // were none.
    store.store->write("SetupCubittab-3", json{{"firstSetupCompleted", "yes"}});
    auto malformed = make(FileManagerTab{"tab-3", {}, {}});
    EXPECT_FALSE(malformed->state().firstSetupCompleted);
}

// What finishing creates by configuration, and that it ends in step 0 having handed the tab
// its library.
TEST_F(SetupCubitTest, FinishingCreatesTheChosenTemplates) {
    struct Case {
        const char* name;
        std::optional<bool> useDefault;
        QStringList created;
    };
    const std::vector<Case> cases = {
        {"default: the gallery's version of the selected, in gallery order",
         true,
         {"Invoice", "Contract"}},
        {"custom: the user's versions in selection order", false, {"Deals", "Invoice"}},
        {"absent: nothing", std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        doubles.saved.clear();
        doubles.tabConfigs.clear();
        int completed = 0;
        // The counter is declared inside the loop, so it starts at 0 for each case, and before the
        // holder, so it outlives the callback that refers to it.
        auto cubit = make(tab, true, [&] { ++completed; });
        runTask(cubit->setDocumentLibrary(libraryInfo("lib-1", "T1")));
        runTask(cubit->loadDocTypesTemplates());
        const auto gallery = *cubit->state().docTypesTemplates;
        // Contract is selected before Invoice, the reverse of the gallery, and then renamed. That
        // makes the two configurations tell apart: the default gives Invoice, Contract and the
        // custom one Deals, Invoice.
        cubit->toogleDocTypeTemplateSelec(gallery[1]);
        cubit->toogleDocTypeTemplateSelec(gallery[0]);
        auto deals = gallery[1];
        deals.name = "Deals";
        cubit->updateSelectedDocTypeTemplate(deals);
        runTask(cubit->finishSetup(c.useDefault));
        EXPECT_EQ(names(doubles.saved), c.created);
        for (const auto& t : doubles.saved) {
            EXPECT_EQ(t.documentLibraryGuid, "lib-1");
            EXPECT_TRUE(t.isTemplate);
        }
        // Expected for the case that creates nothing as well: leaving the configuration out still
        // ends the wizard and hands over the library.
        EXPECT_EQ(completed, 1);
        EXPECT_EQ(cubit->state(), SetupState::finished());
        ASSERT_EQ(doubles.tabConfigs.size(), 1u);
        EXPECT_EQ(doubles.tabConfigs[0], std::make_pair(QString("tab-1"), QString("lib-1")));
    }
}

// Mended: a refused type is an error and a retry creates each template once; an edited template
// that cannot be stored is named before anything is created; a call while saving is ignored;
// a missing gallery with the default configuration is an error.
TEST_F(SetupCubitTest, FinishingFailuresAndRetries) {
    auto cubit = atTemplates();
    const auto gallery = *cubit->state().docTypesTemplates;
    for (const auto& t : gallery) cubit->toogleDocTypeTemplateSelec(t);

    // Invoice is stored first, so position 2 falls on Contract, the second in gallery order, and
    // Receipt is not reached.
    doubles.refused = {2};
    Running first(cubit->finishSetup(true));
    ASSERT_TRUE(first.done);
    EXPECT_TRUE(first.error.contains("Contract")) << first.error.toStdString();
    EXPECT_FALSE(cubit->state().saving);
    EXPECT_EQ(cubit->state().step(), 2);
    // The failed run keeps the three selected entries and the step, so the retry needs no new
    // input from the user.
    EXPECT_EQ(cubit->state().selectedDocTypesTemplates.size(), 3u);
    runTask(cubit->finishSetup(true));
    // Saved still holds Invoice from the failed run. The retry adds Contract and Receipt only; a
    // second Invoice would show up here.
    EXPECT_EQ(names(doubles.saved), (QStringList{"Invoice", "Contract", "Receipt"}));
    EXPECT_TRUE(cubit->state().firstSetupCompleted);

    // An edited template whose path names an unknown field.
    doubles.saved.clear();
    auto edited = atTemplates();
    const auto loaded = *edited->state().docTypesTemplates;
    edited->toogleDocTypeTemplateSelec(loaded[0]);
    edited->toogleDocTypeTemplateSelec(loaded[1]);
    auto broken = loaded[1];
    // The template carries only field 1, so the reference to 55 cannot be resolved. The edit
    // replaces the selected Contract, while the gallery keeps its own version.
    broken.pathTemplate = "/Contracts/[[!55]]";
    edited->updateSelectedDocTypeTemplate(broken);
    Running invalid(edited->finishSetup(false));
    EXPECT_TRUE(invalid.error.contains("Contract")) << invalid.error.toStdString();
    // Invoice is valid and comes first in the selection, so an empty list shows that the whole
    // selection is checked before the first save.
    EXPECT_TRUE(doubles.saved.empty());
    EXPECT_FALSE(edited->state().saving);

    // A second call while saving does nothing.
    doubles.gates.hold("save");
    // The same holder now succeeds with the default configuration, which takes the gallery's
    // Contract instead of the broken edit. The run stops at its first save, with saving already
    // set.
    Running running(edited->finishSetup(true));
    EXPECT_TRUE(edited->state().saving);
    Running ignored(edited->finishSetup(true));
    EXPECT_TRUE(ignored.done);
    EXPECT_TRUE(ignored.error.isEmpty());
    doubles.gates.release("save");
    EXPECT_TRUE(running.done);
    // Two saves, Invoice and Contract, both from the first call; had the second call run too,
    // there would be more.
    EXPECT_EQ(doubles.saved.size(), 2u);

    auto unloaded = make(std::nullopt, true);
    // The gallery is left unloaded on purpose: with the default configuration there is then
    // nothing to take the types from.
    runTask(unloaded->setDocumentLibrary(libraryInfo("lib-1")));
    Running noGallery(unloaded->finishSetup(true));
    EXPECT_FALSE(noGallery.error.isEmpty());
    EXPECT_FALSE(unloaded->state().saving);
}

// Mended: answers for an earlier library choice, a gallery load after a reset and a save of a
// closed tab change nothing; one gallery load at a time and a failed one stays unloaded.
TEST_F(SetupCubitTest, LateAnswersAreDropped) {
    auto cubit = make(tab, true);
    doubles.gates.hold("owner");
    // Both choices wait for the same owner look-up. The answer for lib-1 would be true, so the
    // false below shows that only the later choice was applied.
    Running firstChoice(cubit->setDocumentLibrary(libraryInfo("lib-1")));
    Running secondChoice(cubit->setDocumentLibrary(libraryInfo("lib-2")));
    doubles.gates.release("owner");
    EXPECT_EQ(cubit->state().documentLibrary->lib.id, "lib-2");
    EXPECT_EQ(cubit->state().userCanConfigureDocumentTypes, false);

    // The same library twice is registered once.
    doubles.registered.clear();
    doubles.gates.hold("register:lib-3");
    // The second choice comes while the first is still registering lib-3. It must not call the
    // hook again, yet the library still has to end up chosen.
    Running a(cubit->setDocumentLibrary(libraryInfo("lib-3")));
    Running b(cubit->setDocumentLibrary(libraryInfo("lib-3")));
    doubles.gates.release("register:lib-3");
    EXPECT_EQ(doubles.registered, QStringList{"lib-3"});
    EXPECT_EQ(cubit->state().documentLibrary->lib.id, "lib-3");

    doubles.gates.hold("gallery");
    doubles.galleryFails = true;
    Running load1(cubit->loadDocTypesTemplates());
    // Returns without asking the backend because a load is under way, so the count stays at 1.
    Running load2(cubit->loadDocTypesTemplates());
    doubles.gates.release("gallery");
    EXPECT_EQ(doubles.galleryLoads, 1);
    EXPECT_FALSE(cubit->state().docTypesTemplates.has_value());
    doubles.galleryFails = false;
    // A failed load must clear the mark that one is running, or this call would be ignored as well
    // and the templates would stay missing.
    runTask(cubit->loadDocTypesTemplates());
    EXPECT_TRUE(cubit->state().docTypesTemplates.has_value());

    doubles.gates.hold("gallery");
    auto root = make(std::nullopt, true);
    Running late(root->loadDocTypesTemplates());
    // The load began before the reset, so its answer belongs to an older generation and must not
    // fill the fresh wizard.
    root->reset();
    doubles.gates.release("gallery");
    EXPECT_FALSE(root->state().docTypesTemplates.has_value());

    // Closing the tab mid-save: no library for the gone tab, its row deleted.
    cubit->toogleDocTypeTemplateSelec((*cubit->state().docTypesTemplates)[0]);
    doubles.gates.hold("save");
    // Stops inside the save, so closeTab comes between storing the type and the steps that end the
    // wizard. The save itself is not undone; it just no longer reaches the tab or its row.
    Running saving(cubit->finishSetup(true));
    cubit->closeTab();
    doubles.gates.release("save");
    EXPECT_TRUE(saving.done);
    EXPECT_TRUE(doubles.tabConfigs.empty());
    EXPECT_FALSE(store.store->read("SetupCubittab-1").has_value());
}

// Going back: the welcome page from step 0; from step 1 only after confirming, busy until the
// sign-out ended; a reset during it wins.
TEST_F(SetupCubitTest, GoingBack) {
    auto cubit = make();
    runTask(cubit->backToPreviousStep());
    EXPECT_EQ(doubles.welcomes, 1);

    runTask(cubit->setSignInCompleted());
    // Loaded only so that the check after the sign-out has something to see dropped.
    runTask(cubit->loadDocTypesTemplates());
    doubles.confirm = false;
    runTask(cubit->backToPreviousStep());
    EXPECT_EQ(doubles.signOuts, 0);
    EXPECT_EQ(cubit->state().step(), 1);

    doubles.confirm = true;
    doubles.gates.hold("signOut");
    // The sign-out has begun but is held: the step stays at 1 and only signingOut tells that it is
    // busy.
    Running back(cubit->backToPreviousStep());
    EXPECT_EQ(doubles.signOuts, 1);
    EXPECT_TRUE(cubit->state().signingOut);
    EXPECT_EQ(cubit->state().step(), 1);
    // Ignored while the first one is busy; otherwise the user would be asked again and signed out
    // twice.
    Running again(cubit->backToPreviousStep());
    EXPECT_EQ(doubles.signOuts, 1);
    doubles.gates.release("signOut");
    EXPECT_TRUE(back.done);
    EXPECT_EQ(cubit->state().step(), 0);
    EXPECT_FALSE(cubit->state().signingOut);
    EXPECT_FALSE(cubit->state().docTypesTemplates.has_value());

    // A sign-out elsewhere resets the holder while its own one still runs.
    runTask(cubit->setSignInCompleted());
    doubles.gates.hold("signOut");
    Running racing(cubit->backToPreviousStep());
    // The reset and a new sign-in both come before the old sign-out ends. When that one goes on,
    // it must notice the reset and leave the step at 1 instead of going back to 0.
    cubit->reset();
    runTask(cubit->setSignInCompleted());
    doubles.gates.release("signOut");
    EXPECT_EQ(cubit->state().step(), 1) << "the new sign-in stays";
}
