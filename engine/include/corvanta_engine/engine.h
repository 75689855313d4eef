#pragma once

#include <QLibrary>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "corvanta_engine/app_entry.h"
#include "corvanta_engine/binary_messenger.h"
#include "corvanta_engine/plugin_registrar.h"

namespace corvanta::engine {

// Where the engine finds the application: the folder "data" beside the program, holding the
// application module "app.so", the assets and the ICU data file.
class EngineProject {
public:
    // `dataFolder` is taken relative to the program's folder unless it is absolute.
    explicit EngineProject(const QString& dataFolder = QStringLiteral("data"));

    QString dataPath() const { return dataPath_; }
    QString assetsPath() const;
    QString icuDataPath() const;
    QString aotLibraryPath() const;

    // Empty: the default entry point.
    std::string entrypoint;
    std::vector<std::string> entrypointArguments;

private:
    QString dataPath_;
};

// What the application module gets from the engine when its entry point is called.
class AppHost {
public:
    virtual ~AppHost() = default;
    virtual const std::vector<std::string>& arguments() const = 0;
    virtual BinaryMessenger* messenger() = 0;
    // The view the application draws into; its top-level window is the program's window.
    virtual QWidget* view() = 0;
};

class EngineMessenger;

// Loads the application module and runs it inside a view. Plug-ins registered before the
// event loop turns see the application's first calls: the entry point runs queued.
class Engine : public QObject, public AppHost {
    Q_OBJECT
public:
    explicit Engine(EngineProject project);
    ~Engine() override;

    // Loads the module and queues the call of its entry point. False with `error` set when
    // the module or its entry point cannot be found.
    bool run(QWidget* view, QString* error = nullptr);

    const std::vector<std::string>& arguments() const override {
        return project_.entrypointArguments;
    }
    // The application's end of the message link.
    BinaryMessenger* messenger() override;
    // The plug-ins' end: what the program itself answers or sends.
    BinaryMessenger* platformMessenger();
    QWidget* view() override { return view_; }

    // One registrar per plug-in name, created on first request, owned by the engine.
    CorvantaDesktopPluginRegistrarRef getRegistrarForPlugin(const std::string& pluginName);

    // The entry point's result once it ran.
    int entryResult() const { return entryResult_; }

private:
    class Registrar;
    EngineProject project_;
    std::unique_ptr<EngineMessenger> appMessenger_;
    std::unique_ptr<EngineMessenger> platformMessenger_;
    std::map<std::string, std::unique_ptr<Registrar>> registrars_;
    QLibrary module_;
    QPointer<QWidget> view_;
    AppShutdown shutdown_ = nullptr;
    int entryResult_ = 0;
};

// Owns the view and the engine that draws into it.
class ViewController {
public:
    ViewController(int width, int height, const EngineProject& project);
    ~ViewController();

    // Null when the application module could not be started.
    Engine* engine() const { return engine_.get(); }
    QWidget* view() const { return view_.get(); }
    QString error() const { return error_; }

private:
    std::unique_ptr<QWidget> view_;
    std::unique_ptr<Engine> engine_;
    QString error_;
};

}  // namespace corvanta::engine
