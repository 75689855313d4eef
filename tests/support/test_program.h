#pragma once

// The program's services as start-up wires them, around a store, a messenger, preferences and
// a secure store of the test's own. The plug-in side of the messenger is the test's to answer.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QUuid>
#include <functional>
#include <memory>

#include "app/injection.h"
#include "corvanta_engine/engine_messenger.h"
#include "support/temp_hydrated_store.h"
#include "support/test_support.h"
#include "utils/auth/secure_storage.h"
#include "utils/auth/token_storage.h"
#include "utils/preferences_store.h"
#include "utils/service_registry.h"
#include "utils/toast_sink.h"

namespace corvanta::test {

class TestProgram {
public:
    // `clock` must outlive this object; `openBrowser` stands in for the system browser;
    // `prepare` fills the store before the holders restore themselves from it; `toasts`, which
    // must outlive this object too, receives the toasts the screens would show.
    explicit TestProgram(Clock& clock, std::function<void(const QUrl&)> openBrowser = {},
                         const std::function<void(CorvantaHydratedStorage&)>& prepare = {},
                         ToastSink* toasts = nullptr)
        : store_(&clock) {
        engine::EngineMessenger::link(messenger, plugins);
        if (prepare) prepare(*store_.store);
        ProcessServices process{
            clock,
            store_.store,
            messenger,
            std::make_unique<PreferencesStore>(dir_.filePath("prefs.ini")),
            QString(),
            std::make_unique<SecureStorage>(QStringLiteral("corvanta-test-") +
                                            QUuid::createUuid().toString(QUuid::WithoutBraces)),
            std::move(openBrowser)};
        process.toasts = toasts;
        registerServices(services, std::move(process));
    }
    ~TestProgram() {
        // A store that cannot be emptied (no Secret Service) fails the test that made this
        // program; thrown out of a destructor it would end the whole test run instead.
        try {
            runTask(services.get<TokenStorage>().clearAll());
        } catch (const std::exception& error) {
            ADD_FAILURE() << "The test's secure store could not be emptied: " << error.what();
        }
        services.reset();
    }
    TestProgram(const TestProgram&) = delete;
    TestProgram& operator=(const TestProgram&) = delete;

    CorvantaHydratedStorage& store() { return *store_.store; }

private:
    QTemporaryDir dir_;
    TempHydratedStore store_;
    QObject context_;

public:
    engine::EngineMessenger messenger{&context_};
    engine::EngineMessenger plugins{&context_};
    ServiceRegistry services;
};

}  // namespace corvanta::test
