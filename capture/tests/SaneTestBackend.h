#pragma once
// SANE's own test scanners (test:0 and test:1) for a test program. Include it in one source
// of the program only: it defines the program's leak suppressions.

#include <dlfcn.h>

#include "SaneConfig.h"

// The test backend's reader thread can be cancelled after its last bytes and before it frees
// its buffer; the backend is kept loaded so that its leak is named and only its own is let go.
extern "C" const char* __lsan_default_suppressions() { return "leak:libsane-test.so\n"; }
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

namespace {
[[maybe_unused]] void* const SaneTestBackend =
    dlopen(SANE_BACKEND_DIR "/libsane-test.so.1", RTLD_LAZY | RTLD_NODELETE);
const TSaneConfig SaneConfig("test\n");
} // namespace
