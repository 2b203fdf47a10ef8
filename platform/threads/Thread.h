#pragma once
// Worker threads in the original framework's shape: made suspended, Execute in
// the worker, OnTerminate back in the user-interface thread, synchronized calls.

#include <exception>
#include <functional>
#include <memory>
#include <thread>

#include "System.h"

class TThread : public TObject {
    PLATFORM_CLASS(TThread)
public:
    explicit TThread(bool createSuspended);
    // Asks a running worker to stop and waits for it.
    ~TThread() override;
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    // Starts a thread made suspended; once only.
    void Start();
    void Terminate();
    bool Terminated() const;
    bool Finished() const;

    // Waits until the worker has ended, OnTerminate included. In the user-interface
    // thread it keeps serving the synchronized calls of every worker meanwhile.
    void WaitFor();

    // Frees the object after OnTerminate; then nobody else may free it.
    bool FreeOnTerminate = false;
    // Runs in the user-interface thread after Execute; what it raises goes to the
    // application's exception handling.
    std::function<void(TObject* sender)> OnTerminate;
    // What left Execute; null when it ended normally.
    Exception* FatalException() const;

    std::thread::id ThreadID() const;

    // Runs method in the user-interface thread and waits for it; in that thread it runs at once.
    // At program end, when the user-interface thread no longer serves calls, nothing runs.
    static void Synchronize(const std::function<void()>& method);
    static bool InMainThread();
    // Serves the synchronized calls waiting now; the user-interface thread's loop does it by itself.
    static void CheckSynchronize();
    // At program end: stops serving calls, asks every worker to stop and waits (bounded) for them.
    static void ShutDown();
    // Where failures of synchronized calls and of OnTerminate go (called inside a catch block).
    static void SetExceptionHandler(std::function<void(TObject* sender)> handler);

protected:
    virtual void Execute() = 0;

public:
    struct State; // internal: what the worker and its waiters share

private:
    std::shared_ptr<State> state_;
    static void Run(TThread* self, std::shared_ptr<State> state);
};
