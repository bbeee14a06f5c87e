// SPDX-License-Identifier: GPL-3.0-or-later

// Preloaded into the save helper: makes chosen calls of the C library fail, come up short or
// raise a signal, as VELDRAN_FAULTS says. Rules are separated by commas, each CALL:WHEN:WHAT.
//   CALL  write pwrite pread fsync close rename linkat ftruncate open fsetxattr fchown fchmod
//         pthread_create read
//         (rename stands for renameat and renameat2 too, open for openat and the 64 variants)
//   WHEN  N: the Nth call of that kind in the process; N+: the Nth and every later one;
//         dir: every fsync of a directory; tmpfile: every open with O_TMPFILE; slow: every call
//         on the file VELDRAN_SLOW_FILE names (a disk that takes its time)
//   WHAT  an errno number (pthread_create returns it); short: half of the bytes (write, pwrite);
//         sigN: send signal N to the process, tsigN: to the calling thread, osigN: to another
//         thread (one named helper-idle; the calling one where there is none), waiting until
//         that thread has taken it, then make the call as usual; delayN: wait N ms, then make the
//         call
// Every rule that fires appends itself as a line to the file VELDRAN_FAULT_LOG, so that a test
// knows that it has reached a call. The real calls are made as raw system calls.

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <stdio.h>  // rename and renameat, which the shim stands in for

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

enum Call {
    Write,
    Pwrite,
    Pread,
    Fsync,
    Close,
    Rename,
    Linkat,
    Ftruncate,
    Open,
    Fsetxattr,
    Fchown,
    Fchmod,
    PthreadCreate,
    Read,
    kCalls
};
constexpr const char* kCallNames[kCalls] = {
    "write",     "pwrite", "pread",     "fsync",  "close",  "rename",         "linkat",
    "ftruncate", "open",   "fsetxattr", "fchown", "fchmod", "pthread_create", "read"};

enum class When { Nth, Onward, Directory, TmpFile, SlowFile };
enum class What { Fail, Short, Signal, ThreadSignal, OtherThreadSignal, Delay };

struct Rule {
    Call call = Write;
    When when = When::Nth;
    long n = 0;
    What what = What::Fail;
    int value = 0;  // errno or signal number
    char text[64] = {};
};

constexpr int kMaxRules = 16;
Rule rules[kMaxRules];
int ruleCount = 0;
long counts[kCalls] = {};
const char* logPath = nullptr;

// The file VELDRAN_SLOW_FILE names, by device and inode, read at start.
dev_t slowDevice = 0;
ino_t slowInode = 0;
bool haveSlowFile = false;

bool parseRule(const char* text, std::size_t length, Rule& rule) {
    char buffer[128];
    if (length >= sizeof buffer) return false;
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    if (length >= sizeof rule.text) return false;
    std::memcpy(rule.text, text, length);
    char* when = std::strchr(buffer, ':');
    if (when == nullptr) return false;
    *when++ = '\0';
    char* what = std::strchr(when, ':');
    if (what == nullptr) return false;
    *what++ = '\0';
    int call = 0;
    while (call < kCalls && std::strcmp(kCallNames[call], buffer) != 0) ++call;
    if (call == kCalls) return false;
    rule.call = static_cast<Call>(call);
    if (std::strcmp(when, "dir") == 0) {
        rule.when = When::Directory;
    } else if (std::strcmp(when, "tmpfile") == 0) {
        rule.when = When::TmpFile;
    } else if (std::strcmp(when, "slow") == 0) {
        rule.when = When::SlowFile;
    } else {
        char* end = nullptr;
        rule.n = std::strtol(when, &end, 10);
        if (end == when || rule.n < 1) return false;
        rule.when = *end == '+' ? When::Onward : When::Nth;
    }
    if (std::strcmp(what, "short") == 0) {
        rule.what = What::Short;
    } else if (std::strncmp(what, "sig", 3) == 0) {
        rule.what = What::Signal;
        rule.value = std::atoi(what + 3);
    } else if (std::strncmp(what, "delay", 5) == 0) {
        rule.what = What::Delay;
        rule.value = std::atoi(what + 5);
    } else if (std::strncmp(what, "tsig", 4) == 0) {
        rule.what = What::ThreadSignal;
        rule.value = std::atoi(what + 4);
    } else if (std::strncmp(what, "osig", 4) == 0) {
        rule.what = What::OtherThreadSignal;
        rule.value = std::atoi(what + 4);
    } else {
        rule.what = What::Fail;
        rule.value = std::atoi(what);
    }
    return true;
}

__attribute__((constructor)) void loadRules() {
    logPath = std::getenv("VELDRAN_FAULT_LOG");
    if (const char* slow = std::getenv("VELDRAN_SLOW_FILE")) {
        struct stat info {};
        if (::stat(slow, &info) == 0) {
            slowDevice = info.st_dev;
            slowInode = info.st_ino;
            haveSlowFile = true;
        }
    }
    const char* schedule = std::getenv("VELDRAN_FAULTS");
    if (schedule == nullptr) return;
    while (*schedule != '\0' && ruleCount < kMaxRules) {
        const char* end = std::strchr(schedule, ',');
        const std::size_t length =
            end != nullptr ? static_cast<std::size_t>(end - schedule) : std::strlen(schedule);
        if (!parseRule(schedule, length, rules[ruleCount])) std::abort();
        ++ruleCount;
        schedule += length;
        if (*schedule == ',') ++schedule;
    }
}

void logFired(const Rule& rule) {
    if (logPath == nullptr) return;
    const int fd = static_cast<int>(
        ::syscall(SYS_openat, AT_FDCWD, logPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
    if (fd < 0) return;
    (void)::syscall(SYS_write, fd, rule.text, std::strlen(rule.text));
    (void)::syscall(SYS_write, fd, "\n", 1);
    ::syscall(SYS_close, fd);
}

// Whether thread `tid`'s name is `wanted`.
bool threadNamed(long tid, const char* wanted) {
    char name[64];
    std::snprintf(name, sizeof name, "/proc/self/task/%ld/comm", tid);
    const int fd = static_cast<int>(::syscall(SYS_openat, AT_FDCWD, name, O_RDONLY | O_CLOEXEC));
    if (fd < 0) return false;
    char text[32] = {};
    const long got = ::syscall(SYS_read, fd, text, sizeof text - 1);
    ::syscall(SYS_close, fd);
    const std::size_t length = std::strlen(wanted);
    return got > static_cast<long>(length) && std::strncmp(text, wanted, length) == 0 &&
           text[length] == '\n';
}

// A thread of the process other than the calling one, read from /proc with raw calls (an open
// through the shim would count as one of the save's): the helper's idle thread, not one a
// sanitizer runs; the calling one where there is none.
long otherThread() {
    const long self = ::syscall(SYS_gettid);
    const int fd = static_cast<int>(
        ::syscall(SYS_openat, AT_FDCWD, "/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd < 0) return self;
    long found = self;
    alignas(8) char buffer[4096];
    for (long got;
         found == self && (got = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer)) > 0;) {
        for (long at = 0; at < got;) {
            // struct linux_dirent64: inode, offset, record length, type, name.
            unsigned short length = 0;
            std::memcpy(&length, buffer + at + 16, sizeof length);
            const char* name = buffer + at + 19;
            const long tid = std::atol(name);
            if (tid > 0 && tid != self && threadNamed(tid, "helper-idle")) {
                found = tid;
                break;
            }
            at += length;
        }
    }
    ::syscall(SYS_close, fd);
    return found;
}

// Whether signal `signal` still waits on thread `tid`, as /proc shows it.
bool stillPending(long tid, int signal) {
    char name[64];
    std::snprintf(name, sizeof name, "/proc/self/task/%ld/status", tid);
    const int fd = static_cast<int>(::syscall(SYS_openat, AT_FDCWD, name, O_RDONLY | O_CLOEXEC));
    if (fd < 0) return false;
    char text[4096];
    const long got = ::syscall(SYS_read, fd, text, sizeof text - 1);
    ::syscall(SYS_close, fd);
    if (got <= 0) return false;
    text[got] = '\0';
    const char* line = std::strstr(text, "\nSigPnd:");
    return line != nullptr && ((std::strtoull(line + 8, nullptr, 16) >> (signal - 1)) & 1) != 0;
}

bool isSlowFile(int fd) {
    struct stat info {};
    return haveSlowFile && ::fstat(fd, &info) == 0 && info.st_dev == slowDevice &&
           info.st_ino == slowInode;
}

bool isDirectory(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
}

// Counts the call and returns the rule that applies to it, if any.
const Rule* match(Call call, int fd = -1, int flags = 0) {
    const long n = ++counts[call];
    for (int i = 0; i < ruleCount; ++i) {
        const Rule& rule = rules[i];
        if (rule.call != call) continue;
        bool applies = false;
        switch (rule.when) {
            case When::Nth:
                applies = n == rule.n;
                break;
            case When::Onward:
                applies = n >= rule.n;
                break;
            case When::Directory:
                applies = fd >= 0 && isDirectory(fd);
                break;
            case When::TmpFile:
                applies = (flags & O_TMPFILE) == O_TMPFILE;
                break;
            case When::SlowFile:
                applies = fd >= 0 && isSlowFile(fd);
                break;
        }
        if (!applies) continue;
        logFired(rule);
        if (rule.what == What::Signal) {
            // To the process, as kill(1) sends it, not to the calling thread.
            ::kill(::getpid(), rule.value);
            continue;  // the call itself goes ahead
        }
        if (rule.what == What::Delay) {
            ::usleep(static_cast<useconds_t>(rule.value) * 1000);
            continue;
        }
        if (rule.what == What::ThreadSignal || rule.what == What::OtherThreadSignal) {
            const long tid =
                rule.what == What::ThreadSignal ? ::syscall(SYS_gettid) : otherThread();
            ::syscall(SYS_tgkill, ::getpid(), tid, rule.value);
            // So that signals sent one after the other are taken in that order.
            for (int wait = 0;
                 wait < 2000 && tid != ::syscall(SYS_gettid) && stillPending(tid, rule.value);
                 ++wait)
                ::usleep(1000);
            continue;
        }
        return &rule;
    }
    return nullptr;
}

int failWith(int error) {
    errno = error;
    return -1;
}

// False when the call is to fail; a rule for short writes cuts `count` instead.
bool goesAhead(const Rule* rule, std::size_t& count) {
    if (rule == nullptr) return true;
    if (rule->what != What::Short) return false;
    if (count > 1) count /= 2;
    return true;
}

int openLike(int dirfd, const char* path, int flags, mode_t mode) {
    if (const Rule* rule = match(Open, -1, flags)) return failWith(rule->value);
    return static_cast<int>(::syscall(SYS_openat, dirfd, path, flags, mode));
}

mode_t modeArgument(int flags, va_list arguments) {
    if ((flags & O_CREAT) == 0 && (flags & O_TMPFILE) != O_TMPFILE) return 0;
    return static_cast<mode_t>(va_arg(arguments, int));
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* data, std::size_t count) {
    const Rule* rule = match(Write, fd);
    if (!goesAhead(rule, count)) return failWith(rule->value);
    return ::syscall(SYS_write, fd, data, count);
}

ssize_t pwrite(int fd, const void* data, std::size_t count, off_t offset) {
    const Rule* rule = match(Pwrite, fd);
    if (!goesAhead(rule, count)) return failWith(rule->value);
    return ::syscall(SYS_pwrite64, fd, data, count, offset);
}
ssize_t pwrite64(int fd, const void* data, std::size_t count, off_t offset) {
    return pwrite(fd, data, count, offset);
}

ssize_t read(int fd, void* data, std::size_t count) {
    if (const Rule* rule = match(Read, fd)) return failWith(rule->value);
    return ::syscall(SYS_read, fd, data, count);
}

ssize_t pread(int fd, void* data, std::size_t count, off_t offset) {
    if (const Rule* rule = match(Pread, fd)) return failWith(rule->value);
    return ::syscall(SYS_pread64, fd, data, count, offset);
}
ssize_t pread64(int fd, void* data, std::size_t count, off_t offset) {
    return pread(fd, data, count, offset);
}

int fsync(int fd) {
    if (const Rule* rule = match(Fsync, fd)) return failWith(rule->value);
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

// Linux closes the descriptor even when close reports an error.
int close(int fd) {
    const Rule* rule = match(Close, fd);
    const int result = static_cast<int>(::syscall(SYS_close, fd));
    return rule != nullptr ? failWith(rule->value) : result;
}

int rename(const char* from, const char* to) {
    if (const Rule* rule = match(Rename)) return failWith(rule->value);
    return static_cast<int>(::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, 0));
}
int renameat(int fromDir, const char* from, int toDir, const char* to) {
    if (const Rule* rule = match(Rename)) return failWith(rule->value);
    return static_cast<int>(::syscall(SYS_renameat2, fromDir, from, toDir, to, 0));
}
int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
    if (const Rule* rule = match(Rename)) return failWith(rule->value);
    return static_cast<int>(::syscall(SYS_renameat2, fromDir, from, toDir, to, flags));
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
    if (const Rule* rule = match(Linkat)) return failWith(rule->value);
    return static_cast<int>(::syscall(SYS_linkat, fromDir, from, toDir, to, flags));
}

int ftruncate(int fd, off_t length) {
    if (const Rule* rule = match(Ftruncate, fd)) return failWith(rule->value);
    return static_cast<int>(::syscall(SYS_ftruncate, fd, length));
}
int ftruncate64(int fd, off_t length) {
    return ftruncate(fd, length);
}

int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return openLike(AT_FDCWD, path, flags, mode);
}
int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return openLike(AT_FDCWD, path, flags, mode);
}
int openat(int dirfd, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return openLike(dirfd, path, flags, mode);
}
int openat64(int dirfd, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return openLike(dirfd, path, flags, mode);
}

int fsetxattr(int fd, const char* name, const void* value, std::size_t size, int flags) {
    if (const Rule* rule = match(Fsetxattr, fd)) return failWith(rule->value);
    return static_cast<int>(::syscall(SYS_fsetxattr, fd, name, value, size, flags));
}

int fchown(int fd, uid_t owner, gid_t group) {
    if (const Rule* rule = match(Fchown, fd)) return failWith(rule->value);
    return static_cast<int>(::syscall(SYS_fchown, fd, owner, group));
}

int fchmod(int fd, mode_t mode) {
    if (const Rule* rule = match(Fchmod, fd)) return failWith(rule->value);
    return static_cast<int>(::syscall(SYS_fchmod, fd, mode));
}

// As under a process limit that lets no more threads start: the error is returned, not set.
int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                   void* argument) {
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto real = reinterpret_cast<Create>(::dlsym(RTLD_NEXT, "pthread_create"));
    if (const Rule* rule = match(PthreadCreate)) return rule->value;
    return real(thread, attributes, start, argument);
}

}  // extern "C"
