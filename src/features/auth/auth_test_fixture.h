#pragma once

// The fixture of the sign-in tests: the local OpenID provider (started once per test program),
// a fresh service registry with a token store in the test session's real Secret Service, and
// the interactive sign-in as the sign-in page runs it. Sign-in waits on the process clock (a
// second after saving a login, a second before the start-up check); the fixture's clock starts
// at the real time and its `runTask` moves it on whenever the program only waits for it, so the
// tests spend no time in those delays.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QUuid>

#include "features/auth/auth_services.h"
#include "features/auth/config/auth_configs.h"
#include "features/auth/config/auth_methods/auth_method.h"
#include "features/auth/cubit/auth_cubit.h"
#include "features/document_library/cubit/document_libraries_cubit.h"
#include "support/fake_clock.h"
#include "support/oidc_peer.h"
#include "support/test_support.h"
#include "utils/auth/client/http_client_utils.h"
#include "utils/auth/token_storage.h"
#include "utils/corvanta_hydrated_storage.h"
#include "utils/hydrated_cubit.h"
#include "utils/logger.h"
#include "utils/service_registry.h"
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
        CorvantaHydratedStorage::forgetSingleStore();
        HydratedStorage::set(CorvantaHydratedStorage::build(dir.path(), {}));
        getIt.reset();
        AuthConfigs::installFallbacks();
        getIt.registerSingleton(std::make_unique<TokenStorage>(
            [] {
                return getIt.isRegistered<DocumentLibrariesCubit>() &&
                       getIt.get<DocumentLibrariesCubit>().appMode() == AppMode::sharing;
            },
            std::make_unique<SecureStorage>(QStringLiteral("corvanta-test-") +
                                            QUuid::createUuid().toString(QUuid::WithoutBraces))));
        getIt.registerSingleton(std::make_unique<AuthCubit>());
        getIt.registerSingleton(std::make_unique<HttpClientUtils>());
        getIt.registerSingleton<IConnectionTokenStore>(std::make_unique<ConnectionTokenStore>());
        getIt.registerSingleton<BackendTokenProvider>(std::make_unique<AuthBackendTokens>());
        getIt.registerSingleton(std::make_unique<DocumentLibrariesCubit>());
    }
    void TearDown() override {
        if (getIt.isRegistered<TokenStorage>()) runTask(tokens().clearAll());
        getIt.reset();
        // The store's timers come from the fixture's clock, which goes with the fixture.
        HydratedStorage::set(nullptr);
        CorvantaHydratedStorage::forgetSingleStore();
        ServiceSettings::instance().clearOverrides();
        logger().setOutputPath(previousLog);
    }

    template <class T>
    T runTask(QCoro::Task<T>&& task) {
        return runTaskDriving(clock, std::move(task));
    }
    void runTask(QCoro::Task<void>&& task) { runTaskDriving(clock, std::move(task)); }

    AuthCubit& auth() { return getIt.get<AuthCubit>(); }
    TokenStorage& tokens() { return getIt.get<TokenStorage>(); }
    DocumentLibrariesCubit& registry() { return getIt.get<DocumentLibrariesCubit>(); }
    static QString tenantId() { return QString::fromLatin1(OidcPeer::kTenantId); }
    static QString key() { return AuthCubit::connectionKey(tenantId()); }

    // Address, login at the provider, redirect with this sign-in's `state`, code, `codeLogin`.
    TenantInfo signIn(const QString& user, QString* codeOut = nullptr) {
        auto method = getAuthMethodInstance(AuthConfigs::sharePoint());
        const QString address = runTask(method->authUrl(std::nullopt, std::nullopt));
        const QUrl redirect =
            peer->signIn(QUrl(address), user, QStringLiteral("http://localhost:8080"));
        const auto code = method->codeFromRedirect(redirect);
        EXPECT_TRUE(code) << redirect.toString().toStdString();
        if (!code) return {};
        if (codeOut) *codeOut = *code;
        runTask(auth().codeLogin(*code, method.get(), std::nullopt));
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
