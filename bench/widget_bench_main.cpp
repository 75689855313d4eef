// The main of the benchmarks that build widgets: a Qt Widgets application on the offscreen
// platform unless another one is asked for.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "support/own_home.h"
#include "utils/memory_reuse.h"

namespace {

// The offscreen platform reports that it cannot pass size hints to a window manager on every
// shown window; that line says nothing about the figures.
void dropSizeHintWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.contains(QLatin1String("propagateSizeHints"))) return;
    qt_message_output(type, context, text);
}

}  // namespace

int main(int argc, char** argv) {
    qInstallMessageHandler(dropSizeHintWarnings);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("CORVANTA_SOURCE_DIR"))
        qputenv("CORVANTA_SOURCE_DIR", CORVANTA_SOURCE_FOLDER);
    if (qEnvironmentVariableIsEmpty("CORVANTA_BUILD_DIR"))
        qputenv("CORVANTA_BUILD_DIR", CORVANTA_BUILD_FOLDER);
    // The allocator set up as the program sets it.
    corvanta::keepFreedMemoryForReuse();
    const corvanta::test::OwnHome home;
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
