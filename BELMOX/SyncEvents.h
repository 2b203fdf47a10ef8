#pragma once
// The camera object's events: manual-reset, waited for with a bound or without one.

#include <chrono>
#include <condition_variable>
#include <mutex>

class TManualEvent {
public:
    void SetEvent()
    {
        std::lock_guard lock(m_);
        set_ = true;
        cv_.notify_all();
    }
    void ResetEvent()
    {
        std::lock_guard lock(m_);
        set_ = false;
    }
    // True when the event was signalled within the time.
    bool WaitFor(unsigned milliseconds)
    {
        std::unique_lock lock(m_);
        return cv_.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return set_; });
    }
    void WaitFor()
    {
        std::unique_lock lock(m_);
        cv_.wait(lock, [&] { return set_; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool set_ = false;
};
