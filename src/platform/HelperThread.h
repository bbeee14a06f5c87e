// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The one owner of each of the program's own threads (the loader's reader, the page faulters,
// the glyph painter's preparer). Its body gets a stop token; the owner's destructor asks it to
// stop and waits for it. An owner declares it as its last member and starts it last in its
// constructor, so that everything the body uses exists before the thread runs and lives until
// it has ended, and an exception thrown while starting (std::bad_alloc for the thread's state,
// std::system_error where no thread can start) leaves no thread behind: the members already
// made unwind as for any other failed constructor.

#include <stop_token>
#include <thread>
#include <utility>

namespace veldran {

class HelperThread {
public:
    HelperThread() = default;
    // Starts body(stop_token) on a thread named `name` (at most 15 characters, as the kernel
    // shows it in /proc/PID/task/*/comm).
    template <class Body>
    HelperThread(const char* name, Body&& body)
        : thread_([name, body = std::forward<Body>(body)](std::stop_token stop) mutable {
              nameThisThread(name);
              body(std::move(stop));
          }) {}
    // Asks the thread to stop and waits until it has.
    ~HelperThread() = default;
    HelperThread(HelperThread&&) noexcept = default;
    // A running thread is stopped and waited for first.
    HelperThread& operator=(HelperThread&&) noexcept = default;

    [[nodiscard]] bool running() const { return thread_.joinable(); }
    void requestStop() { thread_.request_stop(); }
    // Asks the thread to stop and waits until it has, as the destructor does.
    void stop() {
        thread_.request_stop();
        if (thread_.joinable()) thread_.join();
    }
    // Asks the thread to stop and lets it end by itself, without waiting: for a body that owns
    // a share of everything it touches and may be held up in a system call (a read from a slow
    // disk). At the program's exit such a thread ends with the process.
    void release();

private:
    static void nameThisThread(const char* name);

    std::jthread thread_;
};

}  // namespace veldran
