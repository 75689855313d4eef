#include "corvanta_engine/engine_win32.h"

#include <cstdio>
#include <iostream>

#include "corvanta_engine/standard_codec.h"
#include "window_task_queue.h"

namespace corvanta::engine {
namespace {

LRESULT CALLBACK viewWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcW(window, message, wparam, lparam);
}

void registerViewClass() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = viewWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = kEngineViewClass;
    // A second registration fails harmlessly: the class stays as the first one made it.
    RegisterClassExW(&windowClass);
}

template <class Function>
Function procAddress(HMODULE module, const char* name) {
    // Through the generic function pointer type, which converts to any other without a warning.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

}  // namespace

std::wstring modulePath(HMODULE module) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(module, path.data(), DWORD(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        // Cut at the buffer's end: try again with more room (paths reach 32,767 characters).
        if (path.size() >= 32768) return {};
        path.resize(path.size() * 2);
    }
}

std::wstring folderOf(const std::wstring& path) {
    const auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(0, slash);
}

bool isFullyQualifiedPath(const std::wstring& path) {
    const auto separator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
    if (path.size() >= 2 && separator(path[0]) && separator(path[1])) return true;
    return path.size() >= 3 &&
           ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) &&
           path[1] == L':' && separator(path[2]);
}

std::wstring systemErrorText(DWORD error) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = length ? std::wstring(buffer, length) : L"error " + std::to_wstring(error);
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    return text;
}

UINT dpiForMonitor(HMONITOR monitor) {
    using GetDpiForMonitorFunction = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    // Windows 8.1 and later only: looked up at run time, from the system folder alone.
    static const GetDpiForMonitorFunction getDpiForMonitor = [] {
        HMODULE shcore = LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        return shcore ? procAddress<GetDpiForMonitorFunction>(shcore, "GetDpiForMonitor") : nullptr;
    }();
    UINT x = 0;
    UINT y = 0;
    constexpr int kEffectiveDpi = 0;
    if (getDpiForMonitor && monitor && SUCCEEDED(getDpiForMonitor(monitor, kEffectiveDpi, &x, &y)))
        return x;
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen) ReleaseDC(nullptr, screen);
    return dpi > 0 ? UINT(dpi) : USER_DEFAULT_SCREEN_DPI;
}

void restrictLibrarySearch() {
    SetDllDirectoryW(L"");
    // Looked up at run time: Windows 7 has it only with the search-path update.
    using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);
    if (const auto setDefault = procAddress<SetDefaultDllDirectoriesFunction>(
            GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories"))
        setDefault(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
}

void resyncOutputStreams() {
    // Writes made while there was no console left the streams failed; the reopened standard
    // handles work again once the error states are gone.
    std::cout.clear();
    std::cerr.clear();
    std::clog.clear();
    std::fflush(stdout);
}

EngineProject::EngineProject(const std::wstring& dataFolder) {
    dataPath_ = isFullyQualifiedPath(dataFolder)
                    ? dataFolder
                    : folderOf(modulePath(nullptr)) + L"\\" + dataFolder;
}

std::wstring EngineProject::assetsPath() const {
    return dataPath_ + L"\\assets";
}
std::wstring EngineProject::icuDataPath() const {
    return dataPath_ + L"\\icudtl.dat";
}
std::wstring EngineProject::aotLibraryPath() const {
    return dataPath_ + L"\\app.so";
}

class Engine::Registrar : public PluginRegistrarWindows {
public:
    Registrar(Engine& engine) : engine_(engine) {}
    BinaryMessenger* messenger() override { return engine_.platformMessenger(); }
    void addPlugin(std::unique_ptr<Plugin> plugin) override {
        plugins_.push_back(std::move(plugin));
    }
    HWND view() override { return engine_.view(); }
    int registerTopLevelWindowProcDelegate(TopLevelWindowProcDelegate delegate) override {
        const int id = engine_.nextDelegateId_++;
        engine_.delegates_.emplace(id, std::move(delegate));
        return id;
    }
    void unregisterTopLevelWindowProcDelegate(int id) override { engine_.delegates_.erase(id); }

private:
    Engine& engine_;
    std::vector<std::unique_ptr<Plugin>> plugins_;
};

Engine::Engine(EngineProject project)
    : project_(std::move(project)),
      queue_(std::make_shared<WindowTaskQueue>()),
      appMessenger_(std::make_unique<LinkedMessenger>(queue_)),
      platformMessenger_(std::make_unique<LinkedMessenger>(queue_)) {
    LinkedMessenger::link(*appMessenger_, *platformMessenger_);
}

Engine::~Engine() {
    // The application lets go of its services while the plug-ins and the messenger still exist.
    if (shutdown_) shutdown_();
    delegates_.clear();
    registrars_.clear();
    queue_->close();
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
    if (!registrar) registrar = std::make_unique<Registrar>(*this);
    return refFromRegistrar(registrar.get());
}

std::optional<LRESULT> Engine::handleTopLevelWindowProc(HWND window, UINT message, WPARAM wparam,
                                                        LPARAM lparam) {
    // A delegate may remove itself or others while it runs: walk a copy of the ids.
    std::vector<int> ids;
    for (const auto& entry : delegates_) ids.push_back(entry.first);
    for (const int id : ids) {
        auto it = delegates_.find(id);
        if (it == delegates_.end()) continue;
        const TopLevelWindowProcDelegate delegate = it->second;
        if (auto result = delegate(window, message, wparam, lparam)) return result;
    }
    return std::nullopt;
}

void Engine::reloadSystemFonts() {
    EncodableMap notice;
    notice[EncodableValue("type")] = EncodableValue("fontsChange");
    const auto bytes = StandardMessageCodec::encode(EncodableValue(notice));
    platformMessenger_->send("corvanta/system", bytes.data(), bytes.size());
}

bool Engine::run(HWND view, std::wstring* error) {
    view_ = view;
    const std::wstring path = project_.aotLibraryPath();
    if (!isFullyQualifiedPath(path)) {
        if (error) *error = L"the application module's path is not a full path: " + path;
        return false;
    }
    // The module's own dependencies come from its folder and the system's, never from the
    // current folder.
    module_ = LoadLibraryExW(path.c_str(), nullptr,
                             LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (!module_ && GetLastError() == ERROR_INVALID_PARAMETER) {
        // Windows 7 without the search-path update knows only the older flag.
        module_ = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    }
    if (!module_) {
        const DWORD code = GetLastError();
        if (error) *error = L"cannot load " + path + L": " + systemErrorText(code);
        return false;
    }
    const std::string symbol =
        project_.entrypoint.empty() ? std::string(kDefaultEntrypoint) : project_.entrypoint;
    const auto entry = procAddress<AppEntryPoint>(module_, symbol.c_str());
    if (!entry) {
        if (error)
            *error = L"entry point " + std::wstring(symbol.begin(), symbol.end()) + L" not found";
        return false;
    }
    shutdown_ = procAddress<AppShutdown>(module_, kShutdownSymbol);
    queue_->post([this, entry]() { entryResult_ = entry(this); });
    return true;
}

ViewController::ViewController(int width, int height, const EngineProject& project) {
    registerViewClass();
    view_ =
        CreateWindowExW(0, kEngineViewClass, L"", WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0,
                        width, height, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!view_) {
        error_ = L"cannot create the engine's view: " + systemErrorText(GetLastError());
        return;
    }
    engine_ = std::make_unique<Engine>(project);
    if (!engine_->run(view_, &error_)) engine_.reset();
}

ViewController::~ViewController() {
    // The engine goes first: its shutdown may still touch windows inside the view.
    engine_.reset();
    if (view_ && IsWindow(view_)) DestroyWindow(view_);
}

}  // namespace corvanta::engine
