/*
 * Work handed to post() from any thread runs on the thread that made the queue. A task goes into
 * the deque, a message wakes the hidden window, windowProc() finds the queue through the window's
 * user data, and runPending() takes the whole deque as one batch. The mutex guards the deque and
 * the closed flag, and it is not held while a task runs, so a task may post or close.
 */
#include "window_task_queue.h"

namespace corvanta::engine {
namespace {

constexpr wchar_t kClassName[] = L"CORVANTA_ENGINE_TASKS";
constexpr UINT kRunTasks = WM_APP + 1;

}  // namespace

WindowTaskQueue::WindowTaskQueue() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &WindowTaskQueue::windowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kClassName;
    // A second registration fails harmlessly: the class stays as the first one made it.
    RegisterClassExW(&windowClass);
    window_ = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    // Messages sent while the window is being created arrive before this pointer is set;
    // windowProc() passes them on to the default handler.
    if (window_) SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

WindowTaskQueue::~WindowTaskQueue() {
    close();
    if (window_) DestroyWindow(window_);
}

void WindowTaskQueue::close() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        dropped.swap(tasks_);
    }
    // The dropped work is destroyed outside the lock: its captures may post again.
}

void WindowTaskQueue::post(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    if (closed_ || !window_) return;
    // Only a task that enters an empty deque sends a message, which also covers those posted after
    // it until runPending() swaps the deque out. Work posted by a running task finds the deque
    // empty again and so wakes the window anew.
    const bool wake = tasks_.empty();
    tasks_.push_back(std::move(task));
    if (wake) PostMessageW(window_, kRunTasks, 0, 0);
}

void WindowTaskQueue::runPending() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(tasks_);
    }
    while (!batch.empty()) {
        auto task = std::move(batch.front());
        batch.pop_front();
        {
            std::lock_guard lock(mutex_);
            // Looked at before each task, so a task that calls close() also stops the rest of its
            // own batch.
            if (closed_) return;
        }
        task();
    }
}

LRESULT CALLBACK WindowTaskQueue::windowProc(HWND window, UINT message, WPARAM wparam,
                                             LPARAM lparam) {
    if (message == kRunTasks) {
        auto* queue = reinterpret_cast<WindowTaskQueue*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        // The pointer holds the queue until the batch is over; if a task let go of the last other
        // owner, the destructor runs here, after runPending() has returned.
        if (auto alive = queue ? queue->weak_from_this().lock() : nullptr) alive->runPending();
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace corvanta::engine
