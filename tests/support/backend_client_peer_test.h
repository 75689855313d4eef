#pragma once

// A test of code that reaches the backend through a BackendClient: the client's requests go to
// the backend peer (started once per suite, reset per test), with fake connections and tokens
// and the wall clock. A fixture passes the requests' time-out in ms where it wants one shorter
// than the program's.
#include "peers/backend/backend_peer.h"
#include "support/fake_backend.h"
#include "utils/backend/backend_client.h"
#include "utils/clock.h"
#include "utils/service_settings.h"

namespace corvanta::test {

class BackendClientPeerTest : public BackendPeerTest {
protected:
    explicit BackendClientPeerTest(int timeoutMs = 0) : timeoutMs_(timeoutMs) {}

    void SetUp() override {
        BackendPeerTest::SetUp();
        auto& settings = ServiceSettings::instance();
        settings.setOverride(QLatin1String(BackendClient::kHostSetting), peer.host());
        if (timeoutMs_ > 0)
            settings.setOverride(QLatin1String(BackendClient::kTimeoutSetting),
                                 QString::number(timeoutMs_));
    }

    FakeBackendConnections connections;
    FakeBackendTokens tokens;
    SystemClock clock;
    BackendClient client{connections, tokens, clock};

private:
    int timeoutMs_;
};

}  // namespace corvanta::test
