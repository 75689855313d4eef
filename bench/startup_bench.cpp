// Start-up to the first exposed window: the program `corvanta` against a bare Qt Widgets window
// (the floor), both started as new processes on the offscreen platform in the same folders and
// alternated, so that load on the machine hits both alike. Prints the medians and their ratio.
// The bare window draws no text and so never loads a font before it shows; the program's first
// page shows a line of text. A second floor, the bare window with such a line, is reported beside
// it (text_window_ms, text_ratio), and a third: that window in a process loading every outside
// library the program loads before its first window (linked_window_ms, linked_ratio), which
// leaves the program's own work.
// StartupFreshHome starts each time in a new, empty home, as a new user does: the program then
// finds no store nor settings; its floors start in a new home of their own too.
// With a display, CORVANTA_BENCH_PLATFORM=xcb measures under X (e.g. inside xvfb-run).
#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include <sys/resource.h>

#include "brief_run.h"

namespace {

// A private home, so that the program neither meets a running instance nor the user's files.
QProcessEnvironment environmentIn(const QTemporaryDir& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name :
         {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString path = home.filePath(QString::fromLatin1(name));
        QDir().mkpath(path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QString::fromLatin1(name), path);
    }
    env.insert(QStringLiteral("HOME"), home.path());
    const QString platform = qEnvironmentVariable("CORVANTA_BENCH_PLATFORM", "offscreen");
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    env.insert(QStringLiteral("CORVANTA_FIRST_WINDOW_PROBE"), QStringLiteral("exit"));
    return env;
}

struct Start {
    double wallMs = -1;  // negative: the window never came
    double cpuMs = 0;    // user and system time of the whole run
};

double childCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// From the start of `program` until it reported its first exposed window. The program quits
// right after; its processor time is taken when it has ended.
Start startToFirstWindow(const QString& program, const QProcessEnvironment& env,
                         const QStringList& arguments = {}) {
    const double cpuBefore = childCpuMs();
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    QByteArray output;
    Start start;
    while (process.waitForReadyRead(30000)) {
        output += process.readAllStandardOutput();
        if (output.contains("first-window")) {
            start.wallMs = double(timer.nsecsElapsed()) / 1e6;
            break;
        }
    }
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    start.cpuMs = childCpuMs() - cpuBefore;
    return start;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// A home to start in: its folder, kept while a start runs, and the environment naming it.
struct Home {
    std::shared_ptr<QTemporaryDir> folder = std::make_shared<QTemporaryDir>();
    QProcessEnvironment env = environmentIn(*folder);
};

// Alternated starts of the program and its floors, each in the home `homeOf` answers for it
// (one home for every start, or a new one each time); the counters are the medians, and a line
// names `what` with the ratio to the window linking the same libraries.
template <class HomeOf>
void measureStarts(benchmark::State& state, const char* what, HomeOf&& homeOf) {
    const QString program = QStringLiteral(CORVANTA_PROGRAM);
    const QString floor = QStringLiteral(CORVANTA_BARE_WINDOW);
    const QStringList withText{QStringLiteral("--text")};
    const QString linkedFloor = QStringLiteral(CORVANTA_LINKED_WINDOW);
    std::vector<double> programWall, floorWall, programCpu, floorCpu, textWall, linkedWall;
    for (auto _ : state) {
        const Start bare = startToFirstWindow(floor, homeOf().env);
        const Start full = startToFirstWindow(program, homeOf().env);
        const Start text = startToFirstWindow(floor, homeOf().env, withText);
        const Start linked = startToFirstWindow(linkedFloor, homeOf().env, withText);
        if (bare.wallMs < 0 || full.wallMs < 0 || text.wallMs < 0 || linked.wallMs < 0) {
            state.SkipWithError("a program did not show its window");
            return;
        }
        floorWall.push_back(bare.wallMs);
        programWall.push_back(full.wallMs);
        floorCpu.push_back(bare.cpuMs);
        textWall.push_back(text.wallMs);
        linkedWall.push_back(linked.wallMs);
        programCpu.push_back(full.cpuMs);
        state.SetIterationTime(full.wallMs / 1000);
    }
    // Medians. The processor time counts the whole run, shutdown included, so its ratio is the
    // steadier figure on a busy machine while the wall-clock ratio is what a user sees.
    state.counters["program_ms"] = median(programWall);
    state.counters["bare_window_ms"] = median(floorWall);
    state.counters["ratio"] = median(programWall) / median(floorWall);
    state.counters["program_cpu_ms"] = median(programCpu);
    state.counters["bare_cpu_ms"] = median(floorCpu);
    state.counters["cpu_ratio"] = median(programCpu) / median(floorCpu);
    state.counters["text_window_ms"] = median(textWall);
    state.counters["text_ratio"] = median(programWall) / median(textWall);
    state.counters["linked_window_ms"] = median(linkedWall);
    state.counters["linked_ratio"] = median(programWall) / median(linkedWall);
    std::printf("%s: %.1f ms against %.1f ms for the linked window, ratio %.2f\n", what,
                median(programWall), median(linkedWall), median(programWall) / median(linkedWall));
}

// A returning user's start: one home for all, the program's store and settings made by a first
// start that is not measured.
void StartupToFirstWindow(benchmark::State& state) {
    const Home home;
    if (startToFirstWindow(QStringLiteral(CORVANTA_PROGRAM), home.env).wallMs < 0 ||
        startToFirstWindow(QStringLiteral(CORVANTA_BARE_WINDOW), home.env).wallMs < 0) {
        state.SkipWithError("a program did not show its window");
        return;
    }
    measureStarts(state, "returning user", [&home]() -> const Home& { return home; });
}

// A new user's start: every start of the program and of its floors in a new, empty home.
void StartupFreshHome(benchmark::State& state) {
    measureStarts(state, "new user", [] { return Home(); });
}

// A start is some 30 to 60 ms and single starts swing by a third on a virtual machine: the
// medians are of 31 alternated starts of each (a brief run makes 3).
BENCHMARK(StartupToFirstWindow)
    ->Iterations(corvanta::bench::fullOrBrief(31, 3))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(StartupFreshHome)
    ->Iterations(corvanta::bench::fullOrBrief(21, 3))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
