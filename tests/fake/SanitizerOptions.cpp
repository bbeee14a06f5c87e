// SPDX-License-Identifier: GPL-3.0-or-later

// Under AddressSanitizer a failed malloc gives null, as it does in the real program, instead of
// ending the run, so that tests can watch the program survive it. (Its operator new still aborts;
// the program's large blocks come from malloc.)
// NOLINTBEGIN(bugprone-reserved-identifier): the name the sanitizer's runtime looks for.
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1";
}
// NOLINTEND(bugprone-reserved-identifier)
