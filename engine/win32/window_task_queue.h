#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "corvanta_engine/linked_messenger.h"

namespace corvanta::engine {

// Runs posted work on the message loop of the thread that made it, through a message-only
// window. Closing drops what waits and everything posted later. Made with std::make_shared:
// while a batch runs the queue keeps itself alive, so work may destroy the queue's owner.
class WindowTaskQueue : public TaskQueue, public std::enable_shared_from_this<WindowTaskQueue> {
public:
    WindowTaskQueue();
    ~WindowTaskQueue() override;
    WindowTaskQueue(const WindowTaskQueue&) = delete;
    WindowTaskQueue& operator=(const WindowTaskQueue&) = delete;

    void post(std::function<void()> task) override;
    void close();

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    void runPending();

    HWND window_ = nullptr;
    std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
    bool closed_ = false;
};

}  // namespace corvanta::engine
