// Links handed over by a later start of the program reach the running home page and are looked
// up against the Graph and backend peers; hostile values reach neither.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "corvanta_engine/engine_messenger.h"
#include "features/home/utils/home_start.h"
#include "features/storage/repositories/repository_services.h"
#include "features/storage/repositories/sharepoint_repository.h"
#include "peers/backend/backend_peer.h"
#include "peers/graph/graph_peer.h"
#include "platform_implementation/protocol_handler.h"
#include "protocol_handler_host.h"
#include "single_instance.h"
#include "support/authorised_test_client.h"
#include "support/fake_backend.h"
#include "support/fake_clock.h"
#include "support/test_support.h"
#include "utils/backend/backend_client.h"
#include "utils/service_settings.h"

namespace corvanta {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// The one library that the repository look-up in hooks() knows. The links below spell the same id
// as lib-1, and lib-9 stands for a library that is not connected.
const QString kDrive = QStringLiteral("lib-1");

// Wires the whole path of a link: a second process hands it to the single instance, the host
// dispatches it over the engine link to the handler, the watcher changes its state, and HomeStart
// runs the action after its delay.
class HandedOverLinks : public test::BackendPeerTest {
protected:
    test::GraphPeer& graph = test::GraphPeer::shared();
    test::FakeClock clock;
    QTemporaryDir runtime;
    // The running program: its single instance and both sides of the engine link.
    runner::SingleInstance instance{runtime.path()};
    // Declared before the messengers and the objects that use it, so it is destroyed after them.
    QObject context;
    engine::EngineMessenger program{&context};
    engine::EngineMessenger app{&context};
    std::unique_ptr<runner::ProtocolHandlerHost> host;
    std::unique_ptr<ProtocolHandlerDefault> handler;
    std::unique_ptr<SmartUploadWatcherCubit> watcher;
    std::unique_ptr<HttpClient> graphClient;
    std::shared_ptr<IFileManagerRepository> repository;
    test::FakeBackendConnections connections;
    test::FakeBackendTokens tokens;
    std::unique_ptr<BackendClient> backend;
    // Records what the page would show, as "missing:" with the site or "properties:" with the
    // document id and the backend flag.
    QStringList shown;
    // Both counters only grow, so secondStart() compares them with earlier values and can be used
    // several times in one test.
    int linksReceived = 0;
    int actionsDone = 0;

    void SetUp() override {
        BackendPeerTest::SetUp();
        graph.trust();
        graph.reset();
        graph.acceptToken(QStringLiteral("token-1"));
        // The fixture has to be the primary instance and listening before a probe starts, or the
        // probe would have nobody to hand its link to.
        ASSERT_EQ(instance.claim({}, 500ms), runner::SingleInstance::Role::Primary);
        ASSERT_TRUE(instance.listen());
        engine::EngineMessenger::link(program, app);
        // The argument list is empty, so links come only through dispatch().
        host = std::make_unique<runner::ProtocolHandlerHost>(&program, std::vector<std::string>{});
        QObject::connect(
            &instance, &runner::SingleInstance::commandLineReceived, &context,
            [this](const std::vector<std::string>& arguments) { host->dispatch(arguments); });
        handler = std::make_unique<ProtocolHandlerDefault>(app);
        watcher = std::make_unique<SmartUploadWatcherCubit>(*handler);
        QObject::connect(watcher.get(), &CubitBase::changed, &context, [this] {
            // A change back to the empty state is not a link and is not counted.
            if (watcher->state() != SmartUploadWatcherState{}) ++linksReceived;
        });

        // The token is the one the Graph peer was told to accept above.
        graphClient = test::authorisedTestClient(
            clock, QUrl(graph.base()), [] { return QStringLiteral("token-1"); },
            [] { return std::nullopt; });
        DocumentLibraryInfo info;
        info.lib.id = kDrive;
        info.lib.name = QStringLiteral("Documents");
        info.tenantId = QStringLiteral("T1");
        RepositoryServices services;
        // Gives out a plain pointer while the fixture keeps ownership. The client is declared
        // before the repository and therefore outlives it.
        services.connectionClient = [this](const QString&) { return graphClient.get(); };
        services.plainClient = makePlainClient(clock, 30s);
        services.clock = &clock;
        services.graphBaseUrl = QUrl(graph.base());
        repository = std::make_shared<SharePointRepository>(info, QStringLiteral("SP"), services);

        // Points the backend client, created below, at the test peer.
        ServiceSettings::instance().setOverride(QLatin1String(BackendClient::kHostSetting),
                                                peer.host());
        connections.list = {{"T1", "", "me@x.test", std::nullopt, false, true}};
        connections.drives = {{kDrive, "T1"}};
        backend = std::make_unique<BackendClient>(connections, tokens, clock);
    }

    // Sets only what the link path needs. The sign-in, connection and quick setup hooks stay
    // empty.
    HomeStartHooks hooks() {
        HomeStartHooks h;
        h.clock = &clock;
        h.watcher = watcher.get();
        HomeLinkHooks links = homeLinkLookups(
            [this](const QString& driveId, const QString&) {
                // A null repository makes the page report a missing library without asking Graph,
                // as the lib-9 case expects.
                return driveId == kDrive ? repository : nullptr;
            },
            backend.get());
        links.showMissingLibrary = [this](QString site) { shown << "missing:" + site; };
        links.openProperties = [this](const DeepLinkStart& link, bool backendDocument) {
            // The flag is written as 0 or 1, so a backend document gives
            // "properties:Corvanta_7:1".
            shown << QStringLiteral("properties:%1:%2").arg(link.documentId).arg(backendDocument);
        };
        h.runDeepLinkAction = [this, links](const SmartUploadWatcherState& state) {
            // The returned task is dropped on purpose: a QCoro coroutine starts at once and
            // carries on without its task object.
            run(links, state);
        };
        return h;
    }

    // The arguments are taken by value because they must live in the coroutine across its
    // suspensions. The count rises after the action has ended, also when the link was refused and
    // nothing was shown, which lets a test tell a refusal from an action still running.
    QCoro::Task<void> run(HomeLinkHooks links, SmartUploadWatcherState state) {
        co_await runHomeDeepLinkAction(std::move(links), std::move(state));
        ++actionsDone;
    }

    // Starts the program a second time with the link; answers once the running one acted on it.
    bool secondStart(const QString& link) {
        QProcess later;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Both variables name the folder that the fixture's instance was created with, so the
        // probe meets that instance and not one of the desktop session.
        env.insert("PROBE_FOLDER", runtime.path());
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        later.setProcessEnvironment(env);
        later.start(test::buildPath("tests/single_instance_probe"), {link});
        // Read before the event loop spins again, so the arrival of this link cannot have been
        // counted yet.
        const int received = linksReceived;
        const int acted = actionsDone;
        // The running instance answers from its event loop: spin it while the start ends.
        if (!test::waitUntil([&] { return later.state() == QProcess::NotRunning; }, 15000))
            return false;
        EXPECT_EQ(later.exitCode(), 1) << "the later start handed its link over and ended";
        // The clock may move only after the link has arrived, because the delay is counted from
        // then; advancing it earlier would leave the action waiting.
        if (!test::waitUntil([&] { return linksReceived > received; }, 15000)) return false;
        // The page acts a second after the link arrived.
        clock.advance(std::chrono::milliseconds(HomeStart::kLinkDelayMs));
        return test::waitUntil([&] { return actionsDone > acted; }, 15000);
    }

    // The Graph requests naming `id` after the first `from` entries of the log.
    int graphRequestsNaming(const QString& id, std::size_t from) {
        int count = 0;
        const json log = graph.log();
        for (std::size_t i = from; i < log.size(); ++i) {
            const json& entry = log[i];
            // Decoded first, so an id such as "x?expand=all" is found even if the request carried
            // it percent-encoded.
            const QString url = QUrl::fromPercentEncoding(
                QByteArray::fromStdString(entry.value("url", std::string())));
            if (entry.value("origin", "") == "api" && url.contains(id)) ++count;
        }
        return count;
    }
};

// Sends each link through a real second process and checks three things: what was shown, whether
// Graph was asked for the id, and whether the backend was asked.
TEST_F(HandedOverLinks, OpenFileLinksAreLookedUpAndHostileIdsReachNoService) {
    const QString found = graph.seed(kDrive, json::array({{{"name", "Contract.pdf"}}})).at(0);
    const json documents = {
        {"documents",
         {{"Corvanta_7", {{"documentGuid", "Corvanta_7"}, {"documentLibraryGuid", "lib-1"}}}}}};
    // start() is not called, so no workspaces are loaded and the test relies on the listener for
    // links alone.
    HomeStart start(hooks());
    const struct {
        const char* name;
        QString link;
        // The id in decoded form, used to search the Graph log: "a%2F..%2F..%2Fme" in the link is
        // "a/../../me" here.
        QString documentId;
        QStringList shown;
        bool graphAsked, backendAsked;
    } cases[] = {
        {"found in the library", "corvanta://sp/?Site/?lib-1/?T1/?" + found, found,
         QStringList{"properties:" + found + ":0"}, true, false},
        {"not in the library", "corvanta://sp/?Site/?lib-1/?T1/?missing-1", "missing-1",
         QStringList{"missing:Site"}, true, false},
        {"library not connected here", "corvanta://openfile?Site?lib-9?T1?doc-1", "doc-1",
         QStringList{"missing:Site"}, false, false},
        {"backend ids go to the backend", "corvanta://sp/?Site/?lib-1/?T1/?Corvanta_7",
         "Corvanta_7", QStringList{"properties:Corvanta_7:1"}, false, true},
        {"parent path", "corvanta://sp/?Site/?lib-1/?T1/?../x", "../x", {}, false, false},
        {"query",
         "corvanta://sp/?Site/?lib-1/?T1/?x%3Fexpand=all",
         "x?expand=all",
         {},
         false,
         false},
        {"encoded slash",
         "corvanta://sp/?Site/?lib-1/?T1/?a%2F..%2F..%2Fme",
         "a/../../me",
         {},
         false,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shown.clear();
        peer.reset();
        peer.setScenario({{"data", documents}});
        // The Graph log is not reset between cases, so counting begins at its present length.
        const std::size_t logged = graph.log().size();
        ASSERT_TRUE(secondStart(c.link));
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(graphRequestsNaming(c.documentId, logged) > 0, c.graphAsked);
        bool backendAsked = false;
        // One request that mentions the external document query anywhere is enough.
        for (const json& r : peer.requests())
            backendAsked = backendAsked || r.dump().find("externalDocument") != std::string::npos;
        EXPECT_EQ(backendAsked, c.backendAsked);
    }
}

}  // namespace
}  // namespace corvanta

// A link's file of the library opens its properties on the chat; a backend document without.
TEST(LinkProperties, AFileOfTheLibraryOpensOnItsChatABackendDocumentWithout) {
    // The values are site, tenant, document and library, whereas the link text names the library
    // before the tenant.
    const DeepLinkStart link{QStringLiteral("Finance"), QStringLiteral("T1"),
                             QStringLiteral("item-7"), QStringLiteral("lib-1")};
    const PropertiesArgs file = linkPropertiesArgs(link, false);
    EXPECT_TRUE(file.openChat);
    EXPECT_EQ(file.docLibId, QStringLiteral("lib-1"));
    EXPECT_EQ(file.tenantId, QStringLiteral("T1"));
    EXPECT_EQ(file.fileId, QStringLiteral("item-7"));
    // The flag decides, not the id: "item-7" lacks the backend prefix and still opens without the
    // chat.
    EXPECT_FALSE(linkPropertiesArgs(link, true).openChat);
}
