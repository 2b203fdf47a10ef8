// A library the program loads at run time, as a plug-in would be: it must see the
// program's one application object and hand its calls to the program's one queue.
#include <functional>

#include "Forms.h"
#include "Thread.h"

extern "C" {

__attribute__((visibility("default"))) TApplication* ModuleApplication() { return Application; }

// Called in a worker thread: runs method in the user-interface thread through the queue.
__attribute__((visibility("default"))) void ModuleSynchronize(void (*method)(void*), void* context)
{
    TThread::Synchronize([=] { method(context); });
}
}
