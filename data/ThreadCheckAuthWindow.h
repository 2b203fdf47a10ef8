#pragma once
// The watcher of a transfer: every 10 ms it sends Escape to each of the program's top-level
// windows whose title begins like a credentials prompt, so that no such prompt blocks a
// request. It frees itself when it stops.

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "Thread.h"

class TCheckAuthWindow : public TThread {
    PLATFORM_CLASS(TCheckAuthWindow)
public:
    // Watches from the start unless made suspended; stops when stop turns true (the
    // transfer tells it so without waiting) or when the program ends.
    TCheckAuthWindow(bool createSuspended, std::thread::id watchedThread, std::shared_ptr<std::atomic<bool>> stop);

    // Whether a window of that title is a credentials prompt.
    static bool IsCredentialsPrompt(const std::string& title);

protected:
    void Execute() override;

private:
    std::thread::id watched_;
    std::shared_ptr<std::atomic<bool>> stop_;
};
