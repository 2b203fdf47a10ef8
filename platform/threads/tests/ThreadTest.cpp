/*
 * Drives TThread with a Worker whose Execute calls a function supplied by the test. The tests act
 * as the user-interface thread and wait in two ways: WaitFor serves synchronized calls itself,
 * while RunUntil pumps the Qt event loop and depends on the worker's wake-up. Together they cover
 * completion, failures, self-deletion and both routes for a call.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>
#include <thread>

#include "Forms.h"
#include "Thread.h"

namespace {

// Made suspended, so that work is set before Execute reads it and a test can fill in OnTerminate
// and FreeOnTerminate before Start.
struct Worker : TThread {
    std::function<void(Worker*)> work;
    explicit Worker(std::function<void(Worker*)> w) : TThread(true), work(std::move(w)) {}
    void Execute() override { work(this); }
};

// Runs the event loop until done or a bound passes.
void RunUntil(const std::function<bool()>& done)
{
    QElapsedTimer t;
    t.start();
    // The bound of ten seconds turns a hang into a failed expectation in the test that follows.
    while (!done() && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

TEST(Thread, OnTerminateRunsInTheUserInterfaceThreadAfterExecute)
{
    std::atomic<bool> executed{false};
    // Needs no atomic, because the handler that writes it runs in this same thread, inside
    // WaitFor.
    std::thread::id terminatedIn;
    bool sawExecuted = false;
    Worker w([&](Worker*) { executed = true; });
    w.OnTerminate = [&](TObject*) {
        terminatedIn = std::this_thread::get_id();
        sawExecuted = executed;
    };
    w.Start();
    w.WaitFor();
    EXPECT_EQ(terminatedIn, std::this_thread::get_id());
    EXPECT_TRUE(sawExecuted);
    EXPECT_TRUE(w.Finished());
    EXPECT_EQ(w.FatalException(), nullptr);
}

TEST(Thread, WhatLeavesExecuteIsTheFatalException)
{
    struct Case {
        const char* what;
        std::function<void()> fail;
        std::string message;
        // Only a platform exception keeps its own class name; the other two arrive wrapped in a
        // plain Exception.
        const char* className;
    } cases[] = {
        {"platform", [] { throw ESOAPHTTPException("Unauthorized (401) - 'x'"); }, "Unauthorized (401) - 'x'",
         "ESOAPHTTPException"},
        {"standard", [] { throw std::runtime_error("boom"); }, "boom", "Exception"},
        {"other", [] { throw 42; }, "Unknown exception", "Exception"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Worker w([&](Worker*) { c.fail(); });
        w.Start();
        w.WaitFor();
        ASSERT_NE(w.FatalException(), nullptr);
        EXPECT_EQ(w.FatalException()->Message, c.message);
        EXPECT_STREQ(w.FatalException()->ClassName(), c.className);
    }
}

TEST(Thread, WaitForInTheUserInterfaceThreadServesSynchronizedCalls)
{
    int steps = 0;
    Worker w([&](Worker*) {
        // Each call blocks the worker until it has run here, so the three increments happen one
        // after another in the test's thread and steps can be a plain int.
        for (int i = 0; i < 3; ++i)
            TThread::Synchronize([&] { ++steps; });
    });
    w.Start();
    w.WaitFor(); // would never end if the calls waited for the message loop
    EXPECT_EQ(steps, 3);
}

TEST(Thread, AFreeOnTerminateThreadFreesItselfAfterItsCompletion)
{
    // Atomic because the destructor that counts runs in the worker's thread.
    std::atomic<int> freed{0};
    struct Counted : Worker {
        std::atomic<int>& freed;
        Counted(std::atomic<int>& f) : Worker([](Worker*) {}), freed(f) {}
        ~Counted() override { ++freed; }
    };
    bool completed = false;
    auto* w = new Counted(freed);
    w->FreeOnTerminate = true;
    w->OnTerminate = [&](TObject*) { completed = true; };
    w->Start();
    // Only the counter is watched: once started, the object may be deleted at any moment, so w
    // must not be used again.
    RunUntil([&] { return freed.load() == 1; });
    EXPECT_TRUE(completed);
    EXPECT_EQ(freed.load(), 1);
}

TEST(Thread, AnExceptionFromOnTerminateGoesToTheApplicationHook)
{
    std::string seen;
    Application->OnException = [&](TObject*, Exception& e) { seen = e.Message; };
    Worker w([](Worker*) {});
    w.OnTerminate = [](TObject*) { throw EConvertError("в обработчике"); };
    w.Start();
    w.WaitFor();
    // The hook refers to the local string, so it is removed before that string goes out of scope.
    Application->OnException = nullptr;
    EXPECT_EQ(seen, "в обработчике");
}

TEST(Thread, AWorkerAsksTheMessageLoopWhenNobodyWaits)
{
    std::atomic<bool> done{false};
    int calls = 0;
    Worker w([&](Worker*) {
        TThread::Synchronize([&] { ++calls; });
        done = true;
    });
    w.Start();
    // Nobody is in WaitFor yet, so the call is served only through the event the worker posted. As
    // done is set after Synchronize returns, calls is already 1 when the loop ends.
    RunUntil([&] { return done.load(); });
    EXPECT_EQ(calls, 1);
    w.WaitFor();
}
