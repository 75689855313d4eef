// The main of the benchmarks that build widgets: a Qt Widgets application on the offscreen
// platform unless another one is asked for.
#include <QApplication>

#include "bench_run.h"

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
    return corvanta::bench::runBenchmarks<QApplication>(argc, argv);
}
