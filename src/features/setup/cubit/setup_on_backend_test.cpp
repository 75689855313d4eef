/*
 * Runs the setup wizard's holder against a peer that plays the backend, to check what is really
 * sent and created. SetUp joins a few local hooks with those from useSetupBackend, and atTemplates
 * brings a tab's holder to the point where templates can be chosen. The tests then finish the
 * setup and compare the holder's state with the peer's record of created types, fields and
 * requests. A scenario given to the peer makes it refuse or delay an answer and has to be set
 * before the call it should affect.
 */
#include <gtest/gtest.h>

#include "features/file_manager/cubit/file_manager_test_fakes.h"
#include "features/setup/cubit/setup_backend.h"
#include "support/backend_client_peer_test.h"
#include "support/document_type_edit_on_peer.h"
#include "support/fake_backend.h"
#include "support/temp_hydrated_store.h"
#include "support/test_support.h"
#include "utils/backend/backend_client.h"
#include "utils/clock.h"
#include "utils/service_settings.h"

using namespace corvanta;
using namespace corvanta::test;
using nlohmann::json;

namespace {

class SetupOnBackendTest : public test::BackendClientPeerTest {
protected:
    void SetUp() override {
        BackendClientPeerTest::SetUp();
        // Ties lib-1 to T1, the same pair that atTemplates passes to the holder.
        connections.drives = {{"lib-1", "T1"}};
        SetupServices s;
        s.userIsOwner = []() -> QCoro::Task<OwnerMap> { co_return OwnerMap{{"lib-1", true}}; };
        s.setTabConfig = [this](const FileManagerTab& tab, const DocumentLibraryInfo& library) {
            tabConfigs.emplace_back(tab.id, library.lib.id);
        };
        useSetupBackend(s, client, editServicesOn(client, connections), clock);
        // Copied after useSetupBackend has added its hooks; holders made from an earlier copy
        // would lack them.
        services = s;
    }
    // A tab's holder at the template step of lib-1 with the gallery loaded.
    std::unique_ptr<SetupCubit> atTemplates() {
        auto cubit =
            std::make_unique<SetupCubit>(*store, services, FileManagerTab{"tab-1", {}, {}}, true);
        runTask(cubit->setDocumentLibrary(libraryInfo("lib-1", "T1")));
        runTask(cubit->loadDocTypesTemplates());
        return cubit;
    }
    QStringList createdNames() {
        QStringList names;
        // Kept in a local because the loop refers into it; a temporary would be gone before the
        // first pass. Reading by key from a const json needs the key to exist, so the peer has to
        // report "types" even when nothing was created.
        const json created = peer.created();
        for (const auto& t : created["types"])
            names.append(QString::fromStdString(t["name"].get<std::string>()));
        return names;
    }
    TempHydratedStore store;
    SetupServices services;
    std::vector<std::pair<QString, QString>> tabConfigs;
};

// An empty text means that the task succeeded. The message is returned so that a test can check
// which type it names.
QString errorOf(QCoro::Task<void> task) {
    try {
        runTask(std::move(task));
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

}  // namespace

// The default, custom and no configuration create what was chosen on the backend: new types of
// the library with their fields created anew and the templates pointing at the new field ids.
TEST_F(SetupOnBackendTest, ConfigurationsCreateTheirTypes) {
    struct Case {
        const char* name;
        std::optional<bool> useDefault;
        QStringList created;
    };
    for (const Case& c : std::vector<Case>{{"default", true, {"Invoice", "Contract"}},
                                           {"custom", false, {"Invoice", "Deals"}},
                                           {"none", std::nullopt, {}}}) {
        SCOPED_TRACE(c.name);
        // Clears the record of the case before and starts the new field ids over, so that each
        // case can expect 7001 and 7002 again.
        peer.reset();
        tabConfigs.clear();
        auto cubit = atTemplates();
        const auto gallery = *cubit->state().docTypesTemplates;
        ASSERT_EQ(gallery.size(), 3u);
        cubit->toogleDocTypeTemplateSelec(gallery[0]);
        cubit->toogleDocTypeTemplateSelec(gallery[1]);
        auto deals = gallery[1];
        deals.name = "Deals";
        // The edit is made in each case but shows only in the custom one; the default still
        // creates the gallery's "Contract".
        cubit->updateSelectedDocTypeTemplate(deals);
        runTask(cubit->finishSetup(c.useDefault));
        EXPECT_EQ(createdNames(), c.created);
        const json created = peer.created();
        for (const auto& type : created["types"]) {
            EXPECT_EQ(type["documentLibraryGuid"], "lib-1");
            const std::string naming = type.value("namingTemplate", std::string());
            EXPECT_EQ(naming.find("[[!11]]"), std::string::npos) << naming;
            EXPECT_EQ(naming.find("[[!21]]"), std::string::npos) << naming;
        }
        // Tests whether a configuration was given, not its value, so the custom case with false is
        // checked here as well. Both create the same three fields, and Invoice comes first in
        // both.
        if (c.useDefault) {
            EXPECT_EQ(created["fields"].size(), 3u);
            EXPECT_EQ(created["types"][0]["namingTemplate"], "[[!7001]]_[[!7002]]");
        }
        ASSERT_EQ(tabConfigs.size(), 1u);
        EXPECT_TRUE(cubit->state().firstSetupCompleted);
        for (const auto& r : peer.requests())
            EXPECT_TRUE(r["validationErrors"].empty()) << r["validationErrors"].dump();
    }
}

// The second type refused: an error naming it, the first type kept; the retry creates the
// missing one only.
TEST_F(SetupOnBackendTest, RefusedTypeThenRetryCreatesEachOnce) {
    auto cubit = atTemplates();
    const auto gallery = *cubit->state().docTypesTemplates;
    cubit->toogleDocTypeTemplateSelec(gallery[0]);
    cubit->toogleDocTypeTemplateSelec(gallery[1]);
    // Invoice is the first type sent and Contract the second, so the refusal falls on Contract.
    peer.setScenario({{"refuseTypeAt", 2}});
    const QString error = errorOf(cubit->finishSetup(true));
    EXPECT_TRUE(error.contains("Contract")) << error.toStdString();
    EXPECT_FALSE(cubit->state().saving);
    EXPECT_EQ(createdNames(), QStringList{"Invoice"});
    // A failed run must not hand over the library, because the wizard is still open for the retry.
    EXPECT_TRUE(tabConfigs.empty());
    runTask(cubit->finishSetup(true));
    EXPECT_EQ(createdNames(), (QStringList{"Invoice", "Contract"}));
    EXPECT_EQ(tabConfigs.size(), 1u);

    // A field the backend refuses stops before the type is sent.
    peer.reset();
    auto other = atTemplates();
    other->toogleDocTypeTemplateSelec((*other->state().docTypesTemplates)[0]);
    peer.setScenario({{"fieldHasError", true}});
    EXPECT_FALSE(errorOf(other->finishSetup(true)).isEmpty());
    EXPECT_TRUE(createdNames().isEmpty());
    EXPECT_FALSE(other->state().saving);
}

// A tab closed while its types are being stored: nothing is handed to the gone tab and its
// stored row is deleted.
TEST_F(SetupOnBackendTest, TabClosedMidSave) {
    auto cubit = atTemplates();
    cubit->toogleDocTypeTemplateSelec((*cubit->state().docTypesTemplates)[0]);
    // Makes sure that there is a row to begin with; without it the last check would pass even if
    // closeTab deleted nothing.
    ASSERT_TRUE(store.store->read("SetupCubittab-1").has_value());
    // The delay keeps the answer back long enough to close the tab while the type is being stored.
    peer.setScenario({{"delayMs", 400}, {"delayOperation", "updateDocumentType"}});
    bool done = false;
    // Holder and flag are passed as parameters because captures would die with the temporary
    // lambda. Any error is swallowed so that the flag is set either way; the test looks only at
    // what reached the tab and the store.
    [](SetupCubit& c, bool& d) -> QCoro::Task<void> {
        try {
            co_await c.finishSetup(true);
        } catch (...) {
        }
        d = true;
    }(*cubit, done);
    // Seeing the request at the peer proves that the save is under way; closing the tab any sooner
    // would test a different moment.
    ASSERT_TRUE(waitUntil([&] {
        for (const auto& r : peer.requests())
            if (r["body"].value("query", std::string()).find("updateDocumentType(") !=
                std::string::npos)
                return true;
        return false;
    }));
    cubit->closeTab();
    // The task still refers to the holder and the flag, so it has to end before the test returns.
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_TRUE(tabConfigs.empty());
    EXPECT_FALSE(store.store->read("SetupCubittab-1").has_value());
}
