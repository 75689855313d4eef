// Signed-in start of the real program on the demo profile until the rows of its first listing
// are in the accessibility tree, against a bare Qt Widgets window started alike until its
// window is there (the floor). Both run on xcb on a virtual screen of the benchmark's own and
// are watched through the accessibility bus, as the end-to-end tests watch them. The first run
// signs the demo account in once; every measured start finds the profile signed in.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "demo_bench.h"
#include "floor_ratio.h"
#include "support/atspi_client.h"
#include "support/demo_peers.h"
#include "support/demo_program.h"
#include "support/xvfb_display.h"

namespace {

using namespace std::chrono_literals;
using corvanta::test::AtSpiClient;

// Milliseconds from the start of the bare window until its window (any role) is in the tree;
// negative when it never came.
double bareWindowMs(const corvanta::test::XvfbDisplay& screen, const AtSpiClient& client) {
    QProcess bare;
    bare.setProcessEnvironment(screen.environment());
    QElapsedTimer timer;
    timer.start();
    bare.start(QStringLiteral(CORVANTA_BARE_WINDOW), {});
    const auto app = client.application(QStringLiteral("bare_window"), 30s);
    const bool shown = app && client.find(*app, {}, QStringLiteral("bare"), 30s);
    const double ms = shown ? double(timer.nsecsElapsed()) / 1e6 : -1;
    bare.kill();
    bare.waitForFinished(5000);
    return ms;
}

// Milliseconds from the program's start until a row of the restored listing is in the tree.
double programMs(corvanta::test::DemoProgram& program, const AtSpiClient& client) {
    QElapsedTimer timer;
    timer.start();
    if (!program.start(60s)) return -1;
    const auto row = client.findIf(
        program.app(), {}, [](const QString& name) { return name == QLatin1String("2024"); }, 60s);
    const double ms = row ? double(timer.nsecsElapsed()) / 1e6 : -1;
    program.kill();
    return ms;
}

using corvanta::bench::skip;

void SignedInStartToFirstRows(benchmark::State& state) {
    corvanta::bench::useThisCheckout();
    QTemporaryDir home;
    corvanta::test::XvfbDisplay screen;
    AtSpiClient client;
    if (!client.connected()) return skip(state, "no accessibility bus (run it in a D-Bus session)");
    corvanta::test::DemoPeers peers(home.path(), QStringLiteral("anna.berger@demo.test"));
    const QString profile = home.filePath(QStringLiteral("profile"));
    bool signedIn = false;
    {
        corvanta::test::DemoProgram first(screen, client, profile, peers.text("settingsFile"));
        // The chooser of the new tab names a library by its site and its own name.
        const QString invoices = QStringLiteral("Finance | Invoices");
        signedIn = first.start(60s) && first.signInFirstRun(invoices, 120s) &&
                   first.press(invoices, 30s) && first.find({}, QStringLiteral("2024"), 60s);
        // Closed right after its listing showed, as a user may: the open tab comes back at the
        // next start.
        first.close(30s);
    }
    // Without a signed-in profile only the floor is measured, and the label says why.
    if (!signedIn) state.SetLabel("program not measured: the first run could not sign in");
    std::vector<double> program, floor;
    for (auto _ : state) {
        const double bare = bareWindowMs(screen, client);
        double full = 0;
        if (signedIn) {
            corvanta::test::DemoProgram run(screen, client, profile, peers.text("settingsFile"));
            full = programMs(run, client);
        }
        if (bare < 0 || full < 0) {
            state.SkipWithError("a window or the listing never came");
            return;
        }
        floor.push_back(bare);
        program.push_back(full);
        state.SetIterationTime((signedIn ? full : bare) / 1000);
    }
    state.counters["bare_window_ms"] = corvanta::bench::median(floor);
    if (!signedIn) return;
    state.counters["program_ms"] = corvanta::bench::median(program);
    state.counters["ratio"] = corvanta::bench::median(program) / corvanta::bench::median(floor);
}
BENCHMARK(SignedInStartToFirstRows)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
