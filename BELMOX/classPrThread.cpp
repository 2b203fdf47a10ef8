/*
 * Runs a blocking SDK call on a worker thread and stops waiting after a limit chosen by call type.
 * TPrThread builds a TWaitThread, whose worker puts the answer into a shared State and signals;
 * WaitFor picks it up or times out. The TWaitThread destructor then joins a finished worker or
 * detaches a late one. Alongside, TLibraryThread objects keep one process-wide count under a
 * mutex, which WaitForAll watches until it reaches zero.
 */
#include "classPrThread.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "BelmoxLog.h"
#include "SysUtils.h"

TGuardLimits& GuardLimits()
{
    static TGuardLimits limits;
    return limits;
}

namespace {

struct TRunning {
    std::mutex m;
    std::condition_variable cv;
    int count = 0;
};

TRunning& Running()
{
    static TRunning running;
    return running;
}

} // namespace

TLibraryThread::TLibraryThread()
{
    std::lock_guard lock(Running().m);
    ++Running().count;
}

TLibraryThread::~TLibraryThread()
{
    std::lock_guard lock(Running().m);
    --Running().count;
    Running().cv.notify_all();
}

bool TLibraryThread::WaitForAll(unsigned milliseconds)
{
    std::unique_lock lock(Running().m);
    // The predicate is tested before any sleep and again at the deadline, so 0 milliseconds makes
    // this a plain check of the count.
    return Running().cv.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                 [] { return Running().count == 0; });
}

struct TWaitThread::State {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    bool stored = false;
    prResponse answer = 0;
    std::thread worker;
};

namespace {

bool RunCall(uint8_t type, prHandle camera, prResponse& answer)
{
    switch (type) {
    case gcInitiateReleaseControl: answer = PR_InitiateReleaseControl(camera); return true;
    case gcTerminateReleaseControl: answer = PR_TerminateReleaseControl(camera); return true;
    case gcDisconnectCamera: answer = PR_DisconnectCamera(camera); return true;
    case gcTermViewFinder: answer = PR_RC_TermViewFinder(camera); return true;
    case gcRelease: answer = PR_RC_Release(camera); return true;
    case gcFocusLock: answer = PR_RC_FocusLock(camera); return true;
    case gcClearEventCallBack: answer = PR_ClearEventCallBack(camera); return true;
    case gcDestroyCameraObject: answer = PR_DestroyCameraObject(camera); return true;
    case gcFinishSDK: answer = PR_FinishSDK(); return true;
    default: return false;
    }
}

} // namespace

TWaitThread::TWaitThread(uint8_t type, prHandle camera) : state_(std::make_shared<State>())
{
    // The worker holds its own reference: an abandoned one outlives its waiter harmlessly.
    auto running = std::make_shared<TLibraryThread>();
    // running was counted before the thread starts, so WaitForAll cannot see zero between the
    // start and the worker's first step. The captured copy keeps the count up until the lambda is
    // destroyed.
    state_->worker = std::thread([state = state_, type, camera, running] {
        prResponse answer = 0;
        const bool stored = RunCall(type, camera, answer);
        // Locked only after the SDK call has returned, so a hanging call does not hold the mutex
        // its waiter needs to time out.
        std::lock_guard lock(state->m);
        state->answer = answer;
        state->stored = stored;
        state->done = true;
        state->cv.notify_all();
    });
}

TWaitThread::~TWaitThread()
{
    bool done;
    {
        std::lock_guard lock(state_->m);
        done = state_->done;
    }
    // A std::thread destroyed while joinable ends the program, so one of the two must happen. Once
    // done is set the worker has no SDK call left, and the join is short.
    if (done)
        state_->worker.join();
    else
        state_->worker.detach();
}

bool TWaitThread::WaitFor(unsigned milliseconds, prResponse* result)
{
    std::unique_lock lock(state_->m);
    if (!state_->cv.wait_for(lock, std::chrono::milliseconds(milliseconds),
                             [&] { return state_->done; }))
        return false;
    // An unknown type, such as 9, still returns true but leaves *result as the caller set it.
    if (state_->stored && result)
        *result = state_->answer;
    return true;
}

unsigned TPrThread::TimeLimit(uint8_t type)
{
    const TGuardLimits& limits = GuardLimits();
    return type == gcTerminateReleaseControl ? limits.terminateReleaseControl
           : type == gcRelease               ? limits.release
                                             : limits.guardedCall;
}

TPrThread::TPrThread(uint8_t type, prResponse* result, prHandle camera)
{
    LogLine(true, Format("(%lu) %lu", 49ul, static_cast<unsigned long>(type)));
    {
        // The inner block destroys the worker object before the second log line is written. Unlike
        // WaitFor, this constructor needs a non-null result: it is written on time-out and read
        // for the log.
        TWaitThread worker(type, camera);
        if (!worker.WaitFor(TimeLimit(type), result)) {
            timedOut_ = true;
            *result = prGUARD_TIMEOUT;
        }
    }
    LogLine(false, Format("(%lu) %lu %08X", 72ul, static_cast<unsigned long>(type),
                          static_cast<unsigned>(*result)));
}
