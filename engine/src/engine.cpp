#include "corvanta_engine/engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>

#include "corvanta_engine/engine_messenger.h"

namespace corvanta::engine {

EngineProject::EngineProject(const QString& dataFolder) {
    QFileInfo info(dataFolder);
    dataPath_ = info.isAbsolute()
                    ? dataFolder
                    : QDir(QCoreApplication::applicationDirPath()).filePath(dataFolder);
}

QString EngineProject::assetsPath() const {
    return QDir(dataPath_).filePath("assets");
}
QString EngineProject::icuDataPath() const {
    return QDir(dataPath_).filePath("icudtl.dat");
}
QString EngineProject::aotLibraryPath() const {
    return QDir(dataPath_).filePath("app.so");
}

class Engine::Registrar : public PluginRegistrar {
public:
    explicit Registrar(BinaryMessenger* messenger) : messenger_(messenger) {}
    BinaryMessenger* messenger() override { return messenger_; }
    void addPlugin(std::unique_ptr<Plugin> plugin) override {
        plugins_.push_back(std::move(plugin));
    }

private:
    BinaryMessenger* messenger_;
    std::vector<std::unique_ptr<Plugin>> plugins_;
};

Engine::Engine(EngineProject project)
    : project_(std::move(project)),
      appMessenger_(std::make_unique<EngineMessenger>(this)),
      platformMessenger_(std::make_unique<EngineMessenger>(this)) {
    EngineMessenger::link(*appMessenger_, *platformMessenger_);
}

Engine::~Engine() {
    // The application lets go of its services while the plug-ins and the messenger still exist.
    if (shutdown_) shutdown_();
    registrars_.clear();
    // The module stays mapped: objects it made may outlive the engine until the process ends.
}

BinaryMessenger* Engine::messenger() {
    return appMessenger_.get();
}
BinaryMessenger* Engine::platformMessenger() {
    return platformMessenger_.get();
}

CorvantaDesktopPluginRegistrarRef Engine::getRegistrarForPlugin(const std::string& pluginName) {
    auto& registrar = registrars_[pluginName];
    if (!registrar) registrar = std::make_unique<Registrar>(platformMessenger_.get());
    return refFromRegistrar(registrar.get());
}

bool Engine::run(QWidget* view, QString* error) {
    view_ = view;
    module_.setFileName(project_.aotLibraryPath());
    // Functions bind on their first call: most of the module's are not called before the first
    // window, and binding them all first would delay it.
    module_.setLoadHints({});
    if (!module_.load()) {
        if (error) *error = module_.errorString();
        return false;
    }
    const std::string symbol =
        project_.entrypoint.empty() ? std::string(kDefaultEntrypoint) : project_.entrypoint;
    auto entry = reinterpret_cast<AppEntryPoint>(module_.resolve(symbol.c_str()));
    if (!entry) {
        if (error)
            *error = QStringLiteral("entry point %1 not found").arg(QString::fromStdString(symbol));
        return false;
    }
    shutdown_ = reinterpret_cast<AppShutdown>(module_.resolve(kShutdownSymbol));
    QMetaObject::invokeMethod(
        this, [this, entry]() { entryResult_ = entry(this); }, Qt::QueuedConnection);
    return true;
}

ViewController::ViewController(int width, int height, const EngineProject& project)
    : view_(std::make_unique<QWidget>()), engine_(std::make_unique<Engine>(project)) {
    view_->resize(width, height);
    if (!engine_->run(view_.get(), &error_)) engine_.reset();
}

ViewController::~ViewController() {
    // The engine goes first: its shutdown may still touch widgets inside the view.
    engine_.reset();
    view_.reset();
}

}  // namespace corvanta::engine
