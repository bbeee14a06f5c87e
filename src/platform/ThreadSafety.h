// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Clang's thread-safety annotations: a field shared with a helper thread names the lock that
// guards it, and clang's -Wthread-safety (an error in the clang build) refuses any access that
// does not hold it. Other compilers see none of it.

#include <condition_variable>
#include <mutex>

#if defined(__clang__)
#define VELDRAN_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define VELDRAN_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) VELDRAN_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY VELDRAN_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) VELDRAN_THREAD_ANNOTATION(guarded_by(x))
#define ACQUIRE(...) VELDRAN_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) VELDRAN_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define REQUIRES(...) VELDRAN_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) VELDRAN_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))

namespace veldran {

// std::mutex, as a capability the analysis knows.
class CAPABILITY("mutex") Mutex {
public:
    void lock() ACQUIRE() { mutex_.lock(); }
    void unlock() RELEASE() { mutex_.unlock(); }

private:
    friend class MutexLock;
    std::mutex mutex_;
};

// Holds a Mutex for its scope.
class SCOPED_CAPABILITY MutexLock {
public:
    explicit MutexLock(Mutex& mutex) ACQUIRE(mutex) : lock_(mutex.mutex_) {}
    ~MutexLock() RELEASE() = default;
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

    // Waits for a notification, with the lock let go meanwhile and held again on return. A
    // wake may come without one: the caller tests its condition in a loop.
    void wait(std::condition_variable& changed) { changed.wait(lock_); }

private:
    std::unique_lock<std::mutex> lock_;
};

}  // namespace veldran
