// Start-up to the first exposed window: the program `corvanta` against a bare Qt Widgets window
// (the floor), both started as new processes on the offscreen platform in the same folders and
// alternated, so that load on the machine hits both alike. Prints the medians and their ratio.
// With a display, CORVANTA_BENCH_PLATFORM=xcb measures under X (e.g. inside xvfb-run).
#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>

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

// Milliseconds from the start of `program` until it reported its first exposed window; negative
// when it never did.
double millisecondsToFirstWindow(const QString& program, const QProcessEnvironment& env) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(program, {});
    QByteArray output;
    double elapsed = -1;
    while (process.waitForReadyRead(30000)) {
        output += process.readAllStandardOutput();
        if (output.contains("first-window")) {
            elapsed = double(timer.nsecsElapsed()) / 1e6;
            break;
        }
    }
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    return elapsed;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void StartupToFirstWindow(benchmark::State& state) {
    QTemporaryDir home;
    const QProcessEnvironment env = environmentIn(home);
    const QString program = QStringLiteral(CORVANTA_PROGRAM);
    const QString floor = QStringLiteral(CORVANTA_BARE_WINDOW);
    // The first start creates the program's store and settings; the measured ones find them.
    if (millisecondsToFirstWindow(program, env) < 0 || millisecondsToFirstWindow(floor, env) < 0) {
        state.SkipWithError("a program did not show its window");
        return;
    }
    std::vector<double> programTimes;
    std::vector<double> floorTimes;
    for (auto _ : state) {
        const double bare = millisecondsToFirstWindow(floor, env);
        const double full = millisecondsToFirstWindow(program, env);
        if (bare < 0 || full < 0) {
            state.SkipWithError("a program did not show its window");
            return;
        }
        floorTimes.push_back(bare);
        programTimes.push_back(full);
        state.SetIterationTime(full / 1000);
    }
    state.counters["program_ms"] = median(programTimes);
    state.counters["bare_window_ms"] = median(floorTimes);
    state.counters["ratio"] = median(programTimes) / median(floorTimes);
}
BENCHMARK(StartupToFirstWindow)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
