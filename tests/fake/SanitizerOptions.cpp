// SPDX-License-Identifier: GPL-3.0-or-later

// What the sanitizers' runtimes ask each test program for, built in rather than named in
// ASAN_OPTIONS, LSAN_OPTIONS or TSAN_OPTIONS: their option parser ends a value at a blank, so a
// file named there by its path fails in a checkout whose path holds a space.

#include "TsanSuppressions.h"

// NOLINTBEGIN(bugprone-reserved-identifier): the names the sanitizers' runtimes look for.

// A failed malloc gives null, as it does in the real program, instead of ending the run, so that
// tests can watch the program survive it. (Their operator new still aborts; the program's large
// blocks come from malloc.)
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1";
}
extern "C" const char* __tsan_default_options();
extern "C" const char* __tsan_default_options() {
    return "allocator_may_return_null=1";
}

// ThreadSanitizer's suppressions, tests/tsan.supp as the build read it (each entry's reason is
// there).
extern "C" const char* __tsan_default_suppressions();
extern "C" const char* __tsan_default_suppressions() {
    return kTsanSuppressions;
}

// Allocations that the system libraries under Qt keep for the life of the process; and, in the
// test that throws std::bad_alloc from operator new at each step of the helpers' start, what Qt
// had allocated where one passes through its code (Qt is built without exceptions, so its frames
// free nothing on the way out). Qt's libraries keep no frame pointers, so such a stack may end
// in Qt Core's allocator with no Gui frame left to match.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n"
           "leak:libdbus\n"
           "leak:libX11\n"
           "leak:libxcb\n"
#ifdef VELDRAN_ALLOCATIONS_FAIL_IN_QT
           "leak:libQt6Gui\n"
           "leak:libQt6Core\n"
#endif
        ;
}
// NOLINTEND(bugprone-reserved-identifier)
