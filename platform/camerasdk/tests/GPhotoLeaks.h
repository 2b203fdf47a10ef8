#pragma once
// For a test program that asks libgphoto2 for cameras; include it in one source of the
// program only: it defines the program's leak suppressions.
//
// libgphoto2's USB port module leaks what each look for a camera finds and is unloaded
// before the leak check, so its stacks reach libgphoto2 only when unwound the slow way.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libgphoto2_port.so\nleak:libgphoto2.so\n";
}
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
