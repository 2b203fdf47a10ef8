#pragma once
// Synchronisation objects in the shape the program's code uses.

#include <mutex>

// Re-entrant for the thread that holds it.
class TCriticalSection {
public:
    void Enter() { m_.lock(); }
    void Leave() { m_.unlock(); }
    void Acquire() { Enter(); }
    void Release() { Leave(); }

private:
    std::recursive_mutex m_;
};
