#pragma once

// The fixture of the sign-in tests: the local OpenID provider (started once per test program),
// the program's services as start-up wires them with a token store in the test session's real
// Secret Service, and the interactive sign-in as the sign-in page runs it. Sign-in waits on the
// program's clock (a second after saving a login, a second before the start-up check); the
// fixture's clock starts at the real time and its `runTask` moves it on whenever the program
// only waits for it, so the tests spend no time in those delays.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "features/auth/auth_services.h"
#include "features/auth/config/auth_configs.h"
#include "features/auth/config/auth_methods/auth_method.h"
#include "features/auth/cubit/auth_cubit.h"
#include "features/document_library/cubit/document_libraries_cubit.h"
#include "support/fake_clock.h"
#include "support/oidc_peer.h"
#include "support/test_program.h"
#include "support/test_support.h"
#include "utils/auth/client/http_client_utils.h"
#include "utils/auth/token_storage.h"
#include "utils/backend/backend_token_provider.h"
#include "utils/clock.h"
#include "utils/logger.h"
#include "utils/service_settings.h"

namespace corvanta::test {

class AuthPeerTest : public testing::Test {
protected:
    static inline std::unique_ptr<OidcPeer> peer;
    FakeClock clock{QDateTime::currentDateTime()};
    QTemporaryDir dir;
    QString logPath;
    QString previousLog;

    static void SetUpTestSuite() {
        if (!peer) peer = std::make_unique<OidcPeer>();
    }
    static void TearDownTestSuite() { peer.reset(); }

    void SetUp() override {
        ASSERT_TRUE(peer->running());
        auto& s = ServiceSettings::instance();
        s.setOverride(AuthSetting::microsoftIdentity, peer->base());
        s.setOverride(AuthSetting::microsoftGraph, peer->base());
        s.setOverride(AuthSetting::microsoftClientId, QString::fromLatin1(OidcPeer::kClientId));
        s.setOverride(AuthSetting::redirectUri, QStringLiteral("http://localhost:8080"));
        previousLog = logger().outputPath();
        logPath = dir.filePath(QStringLiteral("log.txt"));
        logger().setOutputPath(logPath);
        program = std::make_unique<TestProgram>(clock, [this](const QUrl& address) {
            if (browser) browser(address);
        });
    }
    void TearDown() override {
        program.reset();
        ServiceSettings::instance().clearOverrides();
        logger().setOutputPath(previousLog);
    }

    std::unique_ptr<TestProgram> program;
    // Stands in for the system browser of the browser sign-in while set.
    std::function<void(const QUrl&)> browser;

    template <class T>
    T runTask(QCoro::Task<T>&& task) {
        return runTaskDriving(clock, std::move(task));
    }
    void runTask(QCoro::Task<void>&& task) { runTaskDriving(clock, std::move(task)); }

    AuthCubit& auth() { return program->services.get<AuthCubit>(); }
    TokenStorage& tokens() { return program->services.get<TokenStorage>(); }
    DocumentLibrariesCubit& registry() { return program->services.get<DocumentLibrariesCubit>(); }
    HttpClientUtils& httpClients() { return program->services.get<HttpClientUtils>(); }
    BackendTokenProvider& backendTokens() { return program->services.get<BackendTokenProvider>(); }
    static QString tenantId() { return QString::fromLatin1(OidcPeer::kTenantId); }
    static QString key() { return AuthCubit::connectionKey(tenantId()); }

    // Address, login at the provider, redirect with this sign-in's `state`, code, `codeLogin`.
    TenantInfo signIn(const QString& user, QString* codeOut = nullptr) {
        std::shared_ptr<AuthMethod> method =
            getAuthMethodInstance(AuthConfigs::sharePoint(), auth().signInContext());
        const QString address = runTask(method->authUrl(std::nullopt, std::nullopt));
        const QUrl redirect =
            peer->signIn(QUrl(address), user, QStringLiteral("http://localhost:8080"));
        const auto code = method->codeFromRedirect(redirect);
        EXPECT_TRUE(code) << redirect.toString().toStdString();
        if (!code) return {};
        if (codeOut) *codeOut = *code;
        runTask(auth().codeLogin(*code, method, std::nullopt));
        return registry().getTenantById(tenantId());
    }

    QCoro::Task<HttpResponse> postItem(HttpClient* client) {
        HttpRequest request;
        request.method = "POST";
        request.url = QUrl(peer->base() + QStringLiteral("/v1.0/me/items"));
        request.body = "{}";
        request.setHeader("Content-Type", "application/json");
        co_return co_await client->send(request);
    }
    int itemPosts() {
        return jsonValue<int>(peer->get(QStringLiteral("/test/requests")), "itemPosts");
    }
};

}  // namespace corvanta::test
