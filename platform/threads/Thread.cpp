/*
 * Runs workers on detached threads and lets them hand calls to the user-interface thread. A
 * synchronized call is queued in a shared hub and the event loop is woken; the worker then sleeps
 * until CheckSynchronize has run the call and marked it done. Every thread object shares a state
 * block with its worker, and the worker's own reference lets that block outlive the object.
 * WaitFor serves the queue itself when the user-interface thread calls it, and ShutDown stops the
 * serving and gives workers a bounded time to end.
 */
#include "Thread.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

namespace {

// Taken while statics are initialised, which at a normal program start happens in the thread that
// goes on to run main.
const std::thread::id mainThread = std::this_thread::get_id();

// Shared by the queue or the serving thread and the waiting worker, so it lives until the last of
// them lets go. The done flag is read and written under the hub's lock.
struct Call {
    std::function<void()> method;
    bool done = false;
};

// The calls waiting for the user-interface thread, and the threads that live.
struct Hub {
    std::mutex lock;
    // Waiters with different conditions share this variable, so it is signalled with notify_all
    // and each waiter tests its own condition.
    std::condition_variable changed;
    std::deque<std::shared_ptr<Call>> calls;
    bool shuttingDown = false;
};

Hub& TheHub()
{
    static Hub* hub = new Hub; // kept to the very end: workers may still look at it
    return *hub;
}

void WakeMainThread()
{
    // Queued delivery makes this usable from a worker. When one CheckSynchronize has already
    // served several calls, the wake-ups left over find an empty queue and return.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [] { TThread::CheckSynchronize(); }, Qt::QueuedConnection);
}

std::function<void(TObject*)>& FailureHandler()
{
    static std::function<void(TObject*)> handler;
    return handler;
}

// Called inside a catch block.
void HandleFailure(TObject* sender)
{
    if (FailureHandler()) {
        FailureHandler()(sender);
        return;
    }
    try {
        // Raises the exception being handled once more so that its type can be told apart; with no
        // exception in progress this would end the program.
        throw;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "unhandled exception in a synchronized call: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "unhandled exception in a synchronized call\n");
    }
}

// Needs an exception in progress. Platform exceptions keep their exact class, standard ones become
// an Exception with the same text, and anything else, such as a thrown 42, becomes "Unknown
// exception".
std::exception_ptr AsPlatformException()
{
    try {
        throw;
    } catch (const Exception&) {
        return std::current_exception();
    } catch (const std::exception& e) {
        return std::make_exception_ptr(Exception(e.what()));
    } catch (...) {
        return std::make_exception_ptr(Exception("Unknown exception"));
    }
}

} // namespace

struct TThread::State {
    std::mutex lock;
    std::condition_variable ended;
    bool started = false;
    bool finished = false;
    bool terminated = false;
    bool owned = true; // false once the worker frees the object itself
    std::exception_ptr fatal;
    std::thread::id id;
};

namespace {
std::mutex liveLock;
// Never deleted, so a worker that ends while the program's statics are being destroyed can still
// remove its entry.
std::vector<std::shared_ptr<TThread::State>>* live = new std::vector<std::shared_ptr<TThread::State>>;
}

TThread::TThread(bool createSuspended) : state_(std::make_shared<State>())
{
    if (!createSuspended)
        Start();
}

TThread::~TThread()
{
    bool running;
    {
        std::lock_guard g(state_->lock);
        // A worker that frees its own object clears owned before the delete, so this destructor
        // does not wait for the thread it runs in.
        running = state_->started && !state_->finished && state_->owned;
    }
    if (running && std::this_thread::get_id() != state_->id) {
        Terminate();
        WaitFor();
    }
}

void TThread::Start()
{
    {
        std::lock_guard g(state_->lock);
        if (state_->started)
            return;
        state_->started = true;
    }
    {
        std::lock_guard g(liveLock);
        // Listed before the thread exists; otherwise a quick worker could remove its entry first
        // and leave a stale one behind.
        live->push_back(state_);
    }
    std::thread worker(&TThread::Run, this, state_);
    {
        std::lock_guard g(state_->lock);
        state_->id = worker.get_id();
    }
    // The state, not a join, tells when it has ended, so no thread is ever left joinable.
    worker.detach();
}

void TThread::Run(TThread* self, std::shared_ptr<State> state)
{
    {
        std::lock_guard g(state->lock);
        state->id = std::this_thread::get_id();
    }
    try {
        self->Execute();
    } catch (...) {
        std::lock_guard g(state->lock);
        state->fatal = AsPlatformException();
    }
    // The worker blocks here until the handler has returned, so the object is freed or reported as
    // finished only afterwards.
    if (self->OnTerminate)
        Synchronize([self] {
            try {
                self->OnTerminate(self);
            } catch (...) {
                // Never through the worker: the application's handling reports it.
                HandleFailure(self);
            }
        });
    // Read after the handler, which may still change it, and copied because self is gone after the
    // delete.
    bool freeSelf = self->FreeOnTerminate;
    {
        std::lock_guard g(state->lock);
        if (freeSelf)
            state->owned = false;
    }
    if (freeSelf)
        delete self;
    {
        // Set last, so whoever sees finished knows that the handler and any self-deletion are
        // over. From the delete on, only the shared state is used.
        std::lock_guard g(state->lock);
        state->finished = true;
    }
    state->ended.notify_all();
    {
        std::lock_guard g(liveLock);
        std::erase(*live, state);
    }
    std::lock_guard g(TheHub().lock);
    TheHub().changed.notify_all();
}

void TThread::Terminate()
{
    std::lock_guard g(state_->lock);
    state_->terminated = true;
}

bool TThread::Terminated() const
{
    std::lock_guard g(state_->lock);
    return state_->terminated;
}

bool TThread::Finished() const
{
    std::lock_guard g(state_->lock);
    return state_->finished;
}

Exception* TThread::FatalException() const
{
    std::exception_ptr fatal;
    {
        std::lock_guard g(state_->lock);
        fatal = state_->fatal;
    }
    if (!fatal)
        return nullptr;
    // This handler matches whatever is stored, since AsPlatformException lets through only
    // Exception and its descendants.
    try {
        std::rethrow_exception(fatal);
    } catch (Exception& e) {
        return &e; // kept alive by the stored pointer
    }
}

std::thread::id TThread::ThreadID() const
{
    std::lock_guard g(state_->lock);
    return state_->id;
}

void TThread::WaitFor()
{
    // The copy keeps the state alive when the object frees itself during the wait.
    std::shared_ptr<State> state = state_;
    {
        std::lock_guard g(state->lock);
        // A worker that was never started would never finish, so there is nothing to wait for.
        if (!state->started)
            return;
    }
    // Other threads can simply sleep. The user-interface thread must go on serving calls, because
    // the worker may be blocked in Synchronize and the two would wait for each other for ever.
    if (!InMainThread()) {
        std::unique_lock g(state->lock);
        state->ended.wait(g, [&] { return state->finished; });
        return;
    }
    Hub& hub = TheHub();
    while (true) {
        CheckSynchronize();
        {
            std::lock_guard g(state->lock);
            if (state->finished)
                return;
        }
        std::unique_lock g(hub.lock);
        // A queued call ends this wait early; otherwise the loop looks at finished again after at
        // most 50 ms.
        hub.changed.wait_for(g, std::chrono::milliseconds(50), [&] { return !hub.calls.empty(); });
    }
}

void TThread::SetExceptionHandler(std::function<void(TObject*)> handler) { FailureHandler() = std::move(handler); }

bool TThread::InMainThread() { return std::this_thread::get_id() == mainThread; }

void TThread::Synchronize(const std::function<void()>& method)
{
    // Queueing here would make the thread wait for itself. A direct call also lets exceptions
    // reach the caller, whereas those of a queued call go to HandleFailure.
    if (InMainThread()) {
        method();
        return;
    }
    Hub& hub = TheHub();
    auto call = std::make_shared<Call>();
    call->method = method;
    {
        std::lock_guard g(hub.lock);
        // Tested under the lock that guards the queue, so no call can slip in after ShutDown has
        // cleared it.
        if (hub.shuttingDown)
            return;
        hub.calls.push_back(call);
    }
    hub.changed.notify_all();
    WakeMainThread();
    std::unique_lock g(hub.lock);
    hub.changed.wait(g, [&] { return call->done || hub.shuttingDown; });
}

void TThread::CheckSynchronize()
{
    Hub& hub = TheHub();
    while (true) {
        std::shared_ptr<Call> call;
        {
            // The lock covers only the removal. The method runs without it, so workers can queue
            // further calls meanwhile, and the method may itself end up in CheckSynchronize.
            std::lock_guard g(hub.lock);
            if (hub.calls.empty() || hub.shuttingDown)
                return;
            call = hub.calls.front();
            hub.calls.pop_front();
        }
        try {
            call->method();
        } catch (...) {
            HandleFailure(nullptr);
        }
        {
            // Reached after a failure as well, so the waiting worker wakes even when its call
            // raised.
            std::lock_guard g(hub.lock);
            call->done = true;
        }
        hub.changed.notify_all();
    }
}

void TThread::ShutDown()
{
    Hub& hub = TheHub();
    {
        std::lock_guard g(hub.lock);
        hub.shuttingDown = true;
        hub.calls.clear();
    }
    hub.changed.notify_all();
    std::vector<std::shared_ptr<State>> running;
    {
        std::lock_guard g(liveLock);
        // Working on a copy leaves liveLock free, so workers that end during the wait below can
        // remove themselves.
        running = *live;
    }
    for (auto& s : running) {
        std::lock_guard g(s->lock);
        s->terminated = true;
    }
    // A worker gets a few seconds to notice; what is still running then ends with the process.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The deadline is one instant shared by the whole loop, so several slow workers together cost
    // about five seconds, not five each.
    for (auto& s : running) {
        std::unique_lock g(s->lock);
        s->ended.wait_until(g, deadline, [&] { return s->finished; });
    }
}
