// Test helper: claims the single instance like the program does. The first process prints what
// later ones hand over and ends after the first hand-over (exit 0) or a time-out (exit 3);
// a later process ends with exit code 1 once it handed over.
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

#include "arguments.h"
#include "single_instance.h"

int main(int argc, char** argv) {
    const auto arguments = corvanta::runner::collectArguments(argc, argv);
    corvanta::runner::SingleInstance instance(qEnvironmentVariable("PROBE_FOLDER"));
    const auto role = instance.claim(arguments);
    if (role == corvanta::runner::SingleInstance::Role::HandedOver) return 1;
    if (role == corvanta::runner::SingleInstance::Role::Unreachable) return 2;
    QCoreApplication app(argc, argv);
    if (!instance.listen()) return 4;
    std::printf("primary\n");
    std::fflush(stdout);
    QObject::connect(&instance, &corvanta::runner::SingleInstance::commandLineReceived, &app,
                     [](const std::vector<std::string>& received) {
                         for (const auto& a : received) std::printf("arg:%s\n", a.c_str());
                         std::fflush(stdout);
                         QCoreApplication::exit(0);
                     });
    QTimer::singleShot(15000, &app, [] { QCoreApplication::exit(3); });
    return app.exec();
}
