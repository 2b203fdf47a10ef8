#pragma once
// SDK calls that may hang with a tired or unplugged camera run on a worker thread under a
// time limit. A worker that overstays is abandoned, not killed: it writes only into the
// state it shares with its waiter, and the waiter answers 98.

#include <cstdint>
#include <memory>

#include "PRSDK.h"

constexpr prResponse prGUARD_TIMEOUT = 98;

// The time limits, in milliseconds; tests make them short.
struct TGuardLimits {
    unsigned guardedCall = 3000;
    unsigned terminateReleaseControl = 10000;
    unsigned release = 20000;
    unsigned download = 10000;      // the capture's wait for the download
    unsigned photoDone = 10000;     // the download's wait for the end message
    unsigned releaseEvent = 10000;  // the wait for the released picture's handle
    unsigned viewFinderStop = 20000; // the wait for the notification thread
};
TGuardLimits& GuardLimits();

// The library's threads that may outlive their waiter (guarded calls, downloads, viewfinder
// notifications) are counted while they run, so the end of the library can wait for them.
class TLibraryThread {
public:
    TLibraryThread();
    ~TLibraryThread();
    TLibraryThread(const TLibraryThread&) = delete;
    TLibraryThread& operator=(const TLibraryThread&) = delete;
    // True when none runs any more within the time.
    static bool WaitForAll(unsigned milliseconds);
};

// The calls a worker can run, by type code.
enum TGuardedCall : uint8_t {
    gcInitiateReleaseControl = 0,
    gcTerminateReleaseControl = 1,
    gcDisconnectCamera = 2,
    gcTermViewFinder = 3,
    gcRelease = 4,
    gcFocusLock = 5,
    gcClearEventCallBack = 6,
    gcDestroyCameraObject = 7,
    gcFinishSDK = 8,
};

// Runs one SDK call chosen by type on a thread of its own and signals when it is done;
// any other type stores nothing and signals at once.
class TWaitThread {
public:
    struct State;
    TWaitThread(uint8_t type, prHandle camera);
    // Joins a worker that ended; leaves one that did not to end by itself.
    ~TWaitThread();
    TWaitThread(const TWaitThread&) = delete;
    TWaitThread& operator=(const TWaitThread&) = delete;

    // True and the answer (when the type stores one) when the call ended within the time.
    bool WaitFor(unsigned milliseconds, prResponse* result);

private:
    std::shared_ptr<State> state_;
};

// Does the whole guarded call in its constructor: START line, worker, wait, 98 on time-out,
// STOP line.
class TPrThread {
public:
    TPrThread(uint8_t type, prResponse* result, prHandle camera);
    TPrThread(const TPrThread&) = delete;
    TPrThread& operator=(const TPrThread&) = delete;

    bool TimedOut() const { return timedOut_; }
    static unsigned TimeLimit(uint8_t type);

private:
    bool timedOut_ = false;
};
