#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "corvanta_engine/app_entry.h"
#include "corvanta_engine/binary_messenger.h"
#include "corvanta_engine/linked_messenger.h"
#include "corvanta_engine/plugin_registrar_windows.h"

namespace corvanta::engine {

// The full path of a module's file (the program's for null), however long; empty when the
// system cannot tell.
std::wstring modulePath(HMODULE module = nullptr);
// The path without its last part; the path itself when it has no folder part.
std::wstring folderOf(const std::wstring& path);
// A path that names one place whatever the current folder and drive: "C:\..." or "\\...".
bool isFullyQualifiedPath(const std::wstring& path);
// The system's text for an error code, without the line break.
std::wstring systemErrorText(DWORD error);
// A monitor's DPI; the system DPI where the system cannot tell per monitor (before 8.1).
UINT dpiForMonitor(HMONITOR monitor);
// Libraries load from the program's and the system's folders only, never from the current
// folder, which a link handler's start may set to anywhere. Call first thing in the program.
void restrictLibrarySearch();
// Lets the engine's output streams work again after the program attached a console.
void resyncOutputStreams();

// Where the engine finds the application: the folder "data" beside the program, holding the
// application module "app.so", the assets and the ICU data file. Never the current folder:
// a link handler's start folder could hold a planted module.
class EngineProject {
public:
    // `dataFolder` is taken relative to the program's folder unless it is fully qualified.
    explicit EngineProject(const std::wstring& dataFolder = L"data");

    const std::wstring& dataPath() const { return dataPath_; }
    std::wstring assetsPath() const;
    std::wstring icuDataPath() const;
    std::wstring aotLibraryPath() const;

    // Empty: the default entry point.
    std::string entrypoint;
    std::vector<std::string> entrypointArguments;

private:
    std::wstring dataPath_;
};

// What the application module gets from the engine when its entry point is called.
class AppHost {
public:
    virtual ~AppHost() = default;
    virtual const std::vector<std::string>& arguments() const = 0;
    virtual BinaryMessenger* messenger() = 0;
    // The native view the application draws into; its root window is the program's window.
    virtual HWND view() = 0;
};

class WindowTaskQueue;

// Loads the application module and runs it inside a view, on the thread's message loop.
// Plug-ins registered before the loop turns see the application's first calls: the entry
// point runs queued.
class Engine : public AppHost {
public:
    explicit Engine(EngineProject project);
    ~Engine() override;
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Loads the module by its full path and queues the call of its entry point. False with
    // `error` set when the module or its entry point cannot be found.
    bool run(HWND view, std::wstring* error = nullptr);

    const std::vector<std::string>& arguments() const override {
        return project_.entrypointArguments;
    }
    // The application's end of the message link.
    BinaryMessenger* messenger() override;
    // The plug-ins' end: what the program itself answers or sends.
    BinaryMessenger* platformMessenger();
    HWND view() override { return view_; }

    // One registrar per plug-in name, created on first request, owned by the engine.
    CorvantaDesktopPluginRegistrarRef getRegistrarForPlugin(const std::string& pluginName);

    // The top-level window hook: the registered delegates see the message first.
    std::optional<LRESULT> handleTopLevelWindowProc(HWND window, UINT message, WPARAM wparam,
                                                    LPARAM lparam);
    // The system's fonts changed: the application hears it on "corvanta/system".
    void reloadSystemFonts();

    // The entry point's result once it ran.
    int entryResult() const { return entryResult_; }

private:
    class Registrar;
    friend class Registrar;
    EngineProject project_;
    std::shared_ptr<WindowTaskQueue> queue_;
    std::unique_ptr<LinkedMessenger> appMessenger_;
    std::unique_ptr<LinkedMessenger> platformMessenger_;
    std::map<std::string, std::unique_ptr<Registrar>> registrars_;
    std::map<int, TopLevelWindowProcDelegate> delegates_;
    int nextDelegateId_ = 1;
    HMODULE module_ = nullptr;
    HWND view_ = nullptr;
    AppShutdown shutdown_ = nullptr;
    int entryResult_ = 0;
};

// Owns the view window and the engine that draws into it. The view is a child window of the
// engine's own class; it waits as a message-only window until the host attaches it.
class ViewController {
public:
    ViewController(int width, int height, const EngineProject& project);
    ~ViewController();
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    // Null when the application module could not be started.
    Engine* engine() const { return engine_.get(); }
    HWND view() const { return view_; }
    const std::wstring& error() const { return error_; }

private:
    HWND view_ = nullptr;
    std::unique_ptr<Engine> engine_;
    std::wstring error_;
};

inline constexpr wchar_t kEngineViewClass[] = L"CORVANTA_ENGINE_VIEW";

}  // namespace corvanta::engine
