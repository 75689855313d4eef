/*
 * Checks how PermissionCubit publishes, retries and answers questions, using scripted connector
 * answers and a fake clock. Each run that gets past the sign-in check takes the next answer from a
 * queue, so the order of the runs decides which one receives what. Awaiting run() carries a run to
 * its end, while check() can return with the run still under way, and advancing the clock is what
 * lets a retry start.
 */
#include "features/permissions/permission_cubit.h"

#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>

#include <QPointer>
#include <deque>
#include <stdexcept>

#include "support/fake_clock.h"
#include "support/test_support.h"
#include "utils/backend/models/back_end_document_type.h"

using namespace corvanta;
using corvanta::test::FakeClock;
using corvanta::test::runTask;
using corvanta::test::waitUntil;

namespace {

// What the connectors answer to one run: owners, or a failure, after an optional gate opens.
struct RightsAnswer {
    // The tests fill this by position: owners, fails, gate, adminTenants. Reordering the fields
    // would change their meaning there.
    std::vector<std::pair<QString, bool>> owners;
    bool fails = false;
    // Renaming it lets the run go on.
    QObject* gate = nullptr;
    QStringList adminTenants;
};

class ScriptedRights : public IConnectorRights {
public:
    QCoro::Task<std::vector<std::pair<QString, bool>>> userIsOwner() override {
        // userIsOwner is the first call of a run, so this counts the runs that reached the
        // connectors.
        ++calls;
        // An exhausted queue means success with no rights.
        RightsAnswer answer = answers.empty() ? RightsAnswer{} : answers.front();
        if (!answers.empty()) answers.pop_front();
        // Kept for the two calls that follow; with overlapping runs it holds the answer of the run
        // that started last.
        current = answer;
        if (answer.gate) co_await qCoro(answer.gate, &QObject::objectNameChanged);
        if (answer.fails) throw std::runtime_error("backend unreachable");
        co_return answer.owners;
    }
    QCoro::Task<bool> userIsAnyAdmin() override { co_return !current.adminTenants.isEmpty(); }
    QCoro::Task<QStringList> getAdminTenants() override { co_return current.adminTenants; }

    std::deque<RightsAnswer> answers;
    RightsAnswer current;
    int calls = 0;
};

}  // namespace

TEST(PermissionCubit, OnlyTheNewestRunPublishes) {
    FakeClock clock;
    ScriptedRights rights;
    PermissionCubit permissions(
        rights, [] { return true; }, clock);
    QObject gate;
    // The first run takes A and waits; the second takes B and C and completes, with C left out as
    // not owned.
    rights.answers = {{{{"A", true}}, false, &gate, {}},
                      {{{"B", true}, {"C", false}}, false, nullptr, {"T1"}}};
    permissions.check();  // waits at the gate
    runTask(permissions.run());
    EXPECT_EQ(permissions.state().adminDriveIds, QStringList({"B"}));
    EXPECT_EQ(permissions.state().adminTenantIds, QStringList({"T1"}));
    EXPECT_TRUE(permissions.state().userIsAdmin);
    // The older run ends last and changes nothing.
    gate.setObjectName("open");
    QCoreApplication::processEvents();
    EXPECT_EQ(permissions.state().adminDriveIds, QStringList({"B"}));
}

TEST(PermissionCubit, AFailedRunIsRetriedEveryThirtySecondsOnceAtATime) {
    FakeClock clock;
    ScriptedRights rights;
    auto permissions = std::make_unique<PermissionCubit>(
        rights, [] { return true; }, clock);
    // Three failures and then a success: two runs are started by hand and two by the retry timer.
    rights.answers = {{{}, true, nullptr, {}},
                      {{}, true, nullptr, {}},
                      {{}, true, nullptr, {}},
                      {{{"A", true}}, false, nullptr, {}}};
    runTask(permissions->run());
    runTask(permissions->run());  // a second failure does not add a second retry
    EXPECT_EQ(rights.calls, 2);
    EXPECT_TRUE(permissions->retryWaiting());
    EXPECT_TRUE(permissions->state().adminDriveIds.isEmpty());
    clock.advance(std::chrono::seconds(29));
    EXPECT_EQ(rights.calls, 2);
    clock.advance(std::chrono::seconds(1));
    EXPECT_TRUE(waitUntil([&] { return rights.calls == 3; }));
    // The third run failed as well and armed the timer anew, so the fourth starts 30 seconds after
    // it.
    clock.advance(std::chrono::seconds(30));
    EXPECT_TRUE(waitUntil([&] { return permissions->state().adminDriveIds == QStringList{"A"}; }));
    EXPECT_EQ(rights.calls, 4);
    EXPECT_FALSE(permissions->retryWaiting());
    clock.advance(std::chrono::seconds(60));
    EXPECT_EQ(rights.calls, 4);

    // No retry runs once the holder is gone.
    rights.answers = {{{}, true, nullptr, {}}};
    runTask(permissions->run());
    EXPECT_TRUE(permissions->retryWaiting());
    // The cubit owns the timer, so destroying it removes the waiting retry, and the count stays at
    // the 5 reached by the last run.
    permissions.reset();
    clock.advance(std::chrono::seconds(30));
    EXPECT_EQ(rights.calls, 5);
}

TEST(PermissionCubit, SigningOutDropsOwnedLibrariesButKeepsAdministeredTenants) {
    FakeClock clock;
    ScriptedRights rights;
    bool signedIn = true;
    PermissionCubit permissions(
        rights, [&] { return signedIn; }, clock);
    rights.answers = {{{{"A", true}}, false, nullptr, {"T1"}}};
    runTask(permissions.run());
    signedIn = false;
    runTask(permissions.run());
    // The signed-out run keeps T1 and clears the rest; the call count stays 1 because it returns
    // before asking the connectors.
    EXPECT_EQ(permissions.state(), (PermissionState{false, {}, {"T1"}}));
    EXPECT_EQ(rights.calls, 1);
}

TEST(PermissionCubit, WhoMayEditADocumentType) {
    FakeClock clock;
    ScriptedRights rights;
    PermissionCubit permissions(
        rights, [] { return true; }, clock);
    rights.answers = {{{{"L1", true}, {"L2", false}}, false, nullptr, {"T1"}}};
    runTask(permissions.run());
    struct Case {
        const char* what;
        std::optional<QString> library;
        std::optional<QString> tenant;
        bool global;
        bool editable;
    };
    // Several cases let the id that must not count be one that would grant the right: L2 with T1
    // is refused for a library type although T1 is administered.
    const Case cases[] = {
        {"owned library", "L1", "T9", false, true},
        {"library not owned", "L2", "T1", false, false},
        {"no library", std::nullopt, "T1", false, false},
        {"global, administered tenant", "L2", "T1", true, true},
        {"global, other tenant, owned library", "L1", "T9", true, false},
        {"global, no tenant", "L1", std::nullopt, true, false},
    };
    for (const auto& c : cases) {
        BackEndDocumentTypeResult type;
        type.documentLibraryGuid = c.library;
        type.tenantId = c.tenant;
        type.isTenantGlobal = c.global;
        EXPECT_EQ(permissions.canEditDocumentType(type), c.editable) << c.what;
    }
    EXPECT_TRUE(permissions.hasPermissionForAnyDrive({"X", "L1"}));
    EXPECT_FALSE(permissions.hasPermissionForAnyDrive({"L2"}));
    EXPECT_TRUE(permissions.userIsAdmin("T1"));
    // Tenant ids are compared case-sensitively.
    EXPECT_FALSE(permissions.userIsAdmin("t1"));
}
