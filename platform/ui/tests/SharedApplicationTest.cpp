/*
 * Loads a shared module with dlopen and checks that it returns the program's own Application and
 * that a call it synchronizes from a worker runs in the test's thread. Functions are looked up by
 * their unmangled names. In the second test the worker waits inside the module while the test's
 * thread keeps calling CheckSynchronize, so the two must run side by side until the call is seen.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "Forms.h"
#include "Thread.h"

namespace {

struct ModuleCloser {
    void operator()(void* handle) const { dlclose(handle); }
};
using TModule = std::unique_ptr<void, ModuleCloser>;

template <class F> F* Entry(const TModule& module, const char* name)
{
    // F must match the exported signature, as nothing checks the cast; an unknown name gives null,
    // which both tests assert against before calling.
    return reinterpret_cast<F*>(dlsym(module.get(), name));
}

} // namespace

TEST(SharedLibraries, ALoadedModuleSeesTheProgramsApplication)
{
    TModule module(dlopen(SHARED_APPLICATION_MODULE, RTLD_NOW | RTLD_LOCAL));
    ASSERT_TRUE(module) << dlerror();
    auto* application = Entry<TApplication*()>(module, "ModuleApplication");
    ASSERT_NE(application, nullptr);
    ASSERT_NE(Application, nullptr);
    EXPECT_EQ(application(), Application);
}

TEST(SharedLibraries, ALoadedModulesSynchronizedCallRunsFromTheProgramsQueue)
{
    TModule module(dlopen(SHARED_APPLICATION_MODULE, RTLD_NOW | RTLD_LOCAL));
    ASSERT_TRUE(module) << dlerror();
    auto* synchronize = Entry<void(void (*)(void*), void*)>(module, "ModuleSynchronize");
    ASSERT_NE(synchronize, nullptr);

    struct Seen {
        std::atomic<bool> ran{false};
        std::thread::id in;
    } seen;
    std::thread worker([&] {
        synchronize(
            [](void* context) {
                auto* s = static_cast<Seen*>(context);
                // The id is stored before ran is set, so a thread that sees ran true also sees the
                // finished id.
                s->in = std::this_thread::get_id();
                s->ran = true;
            },
            &seen);
    });
    // The program serves its own queue; a module with a queue of its own would never be served.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!seen.ran && std::chrono::steady_clock::now() < until) {
        TThread::CheckSynchronize();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!seen.ran) {
        worker.detach(); // it waits for ever on a queue nobody serves
        FAIL() << "the module's call never reached the program's queue";
    }
    worker.join();
    EXPECT_EQ(seen.in, std::this_thread::get_id());
}
