// SPDX-License-Identifier: GPL-3.0-or-later

// The save against a file layer that fails on a schedule taken from the input. Built with
// -Wl,--wrap for each call below, so that the calls of FileSave.cpp come here first; a call
// fails only while a save runs.
//
// The input chooses the old file (absent, its size, mode, a second hard link, an extended
// attribute), the new content (another of any size, or the old with a few bytes changed and its
// end cut or grown), whether O_TMPFILE is refused, and up to four faults: which call of a kind
// fails, and how (an errno, EINTR, a short transfer). After each save the folder must show the
// new bytes and a reported success, or the old bytes and a reported failure, or, after a failed
// rewrite in place, one backup of old pages, hidden beside the file or in the state folder (a
// scratch one: XDG_STATE_HOME is set before the first save), from which the next open leaves the
// file wholly old or wholly new and nothing beside it; nothing else may be left, and no
// descriptor or signal handler may outlive the save.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/FileSave.h"
#include "platform/PieceBackup.h"

// NOLINTBEGIN(bugprone-reserved-identifier): the names that -Wl,--wrap gives the calls.
extern "C" {
ssize_t __real_write(int fd, const void* data, std::size_t count);
ssize_t __real_pwrite(int fd, const void* data, std::size_t count, off_t offset);
ssize_t __real_pread(int fd, void* data, std::size_t count, off_t offset);
int __real_fsync(int fd);
int __real_close(int fd);
int __real_renameat(int fromDir, const char* from, int toDir, const char* to);
int __real_linkat(int fromDir, const char* from, int toDir, const char* to, int flags);
int __real_ftruncate(int fd, off_t length);
int __real_open(const char* path, int flags, ...);
int __real_openat(int dirfd, const char* path, int flags, ...);
int __real_fsetxattr(int fd, const char* name, const void* value, std::size_t size, int flags);
int __real_fchmod(int fd, mode_t mode);
int __real_fchown(int fd, uid_t owner, gid_t group);
}
// NOLINTEND(bugprone-reserved-identifier)

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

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
    Fchmod,
    Fchown,
    kCalls
};
enum class How { Errno, Interrupted, Short };

struct Fault {
    Call call = Write;
    int nth = 1;
    How how = How::Errno;
    int error = EIO;
};

constexpr int kErrors[] = {EIO,   ENOSPC, EDQUOT, EFBIG,  EPERM,      EACCES,
                           EROFS, EEXIST, EINVAL, ENOENT, EOPNOTSUPP, ENODATA};
constexpr int kTmpFileRefusals[] = {EOPNOTSUPP, EISDIR, EINVAL};
constexpr mode_t kModes[] = {0644, 0600, 0640, 0755, 04755, 02750, 0444, 0666};

bool armed = false;
int counts[kCalls];
std::vector<Fault> faults;
int refuseTmpFile = 0;  // errno for an open with O_TMPFILE, or 0

void check(bool condition) {
    if (!condition) __builtin_trap();
}

// The fault due at this call, if any; counts the call.
const Fault* due(Call call) {
    if (!armed) return nullptr;
    const int n = ++counts[call];
    for (const Fault& f : faults) {
        if (f.call == call && f.nth == n) return &f;
    }
    return nullptr;
}

int failWith(int error) {
    errno = error;
    return -1;
}

// -1 when the call is to fail; a short transfer cuts `count`.
int apply(const Fault* fault, std::size_t& count) {
    if (fault == nullptr) return 0;
    switch (fault->how) {
        case How::Errno:
            return failWith(fault->error);
        case How::Interrupted:
            return failWith(EINTR);
        case How::Short:
            if (count > 1) count /= 2;
            return 0;
    }
    return 0;
}

int failOrZero(const Fault* fault) {
    std::size_t ignored = 0;
    return apply(fault, ignored) < 0 ? -1 : 0;
}

mode_t modeArgument(int flags, va_list arguments) {
    if ((flags & O_CREAT) == 0 && (flags & O_TMPFILE) != O_TMPFILE) return 0;
    return static_cast<mode_t>(va_arg(arguments, int));
}

int openFault(int flags) {
    if (armed && refuseTmpFile != 0 && (flags & O_TMPFILE) == O_TMPFILE) return refuseTmpFile;
    const Fault* fault = due(Open);
    if (fault == nullptr) return 0;
    return fault->how == How::Errno ? fault->error : EINTR;
}

}  // namespace

// NOLINTBEGIN(bugprone-reserved-identifier): the names that -Wl,--wrap gives the calls.
extern "C" {

ssize_t __wrap_write(int fd, const void* data, std::size_t count) {
    if (apply(due(Write), count) < 0) return -1;
    return __real_write(fd, data, count);
}

ssize_t __wrap_pwrite(int fd, const void* data, std::size_t count, off_t offset) {
    if (apply(due(Pwrite), count) < 0) return -1;
    return __real_pwrite(fd, data, count, offset);
}

ssize_t __wrap_pread(int fd, void* data, std::size_t count, off_t offset) {
    if (apply(due(Pread), count) < 0) return -1;
    return __real_pread(fd, data, count, offset);
}

int __wrap_fsync(int fd) {
    if (failOrZero(due(Fsync)) < 0) return -1;
    return __real_fsync(fd);
}

// Linux closes the descriptor even when close reports an error.
int __wrap_close(int fd) {
    const int injected = failOrZero(due(Close));
    const int error = errno;
    const int result = __real_close(fd);
    if (injected < 0) return failWith(error);
    return result;
}

int __wrap_renameat(int fromDir, const char* from, int toDir, const char* to) {
    if (failOrZero(due(Rename)) < 0) return -1;
    return __real_renameat(fromDir, from, toDir, to);
}

int __wrap_linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
    if (failOrZero(due(Linkat)) < 0) return -1;
    return __real_linkat(fromDir, from, toDir, to, flags);
}

int __wrap_ftruncate(int fd, off_t length) {
    if (failOrZero(due(Ftruncate)) < 0) return -1;
    return __real_ftruncate(fd, length);
}

int __wrap_open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    if (const int error = openFault(flags)) return failWith(error);
    return __real_open(path, flags, mode);
}

int __wrap_openat(int dirfd, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    if (const int error = openFault(flags)) return failWith(error);
    return __real_openat(dirfd, path, flags, mode);
}

int __wrap_fsetxattr(int fd, const char* name, const void* value, std::size_t size, int flags) {
    if (failOrZero(due(Fsetxattr)) < 0) return -1;
    return __real_fsetxattr(fd, name, value, size, flags);
}

int __wrap_fchmod(int fd, mode_t mode) {
    if (failOrZero(due(Fchmod)) < 0) return -1;
    return __real_fchmod(fd, mode);
}

int __wrap_fchown(int fd, uid_t owner, gid_t group) {
    if (failOrZero(due(Fchown)) < 0) return -1;
    return __real_fchown(fd, owner, group);
}

}  // extern "C"
// NOLINTEND(bugprone-reserved-identifier)

namespace {

std::string root;    // the scratch folder, which holds the two below
std::string folder;  // the file's folder
std::string state;   // the state folder's copies: $XDG_STATE_HOME/veldran

void removeRoot() {
    std::error_code ec;
    fs::remove_all(root, ec);
}

// On tmpfs where there is one: flushing costs nothing there, and it has O_TMPFILE and user
// attributes. The state folder is a scratch one too, so that no run writes into the user's.
const std::string& scratchFolder() {
    if (root.empty()) {
        const char* base = fs::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
        root = std::string(base) + "/veldran-fuzz-save-XXXXXX";
        if (::mkdtemp(root.data()) == nullptr) std::abort();
        std::atexit(removeRoot);
        folder = root + "/files";
        state = root + "/state/veldran";
        if (::mkdir(folder.c_str(), 0700) != 0) std::abort();
        if (::setenv("XDG_STATE_HOME", (root + "/state").c_str(), 1) != 0) std::abort();
    }
    return folder;
}

// A block of a length prime to the save's chunks, repeated: a byte in the wrong place shows.
Bytes pattern(std::size_t size, std::uint8_t seed) {
    constexpr std::size_t kBlock = 4099;
    Bytes block(kBlock);
    for (std::size_t i = 0; i < kBlock; ++i) block[i] = static_cast<std::uint8_t>(seed + i * 13);
    Bytes bytes(size);
    for (std::size_t at = 0; at < size; at += kBlock) {
        std::copy_n(block.begin(), std::min(kBlock, size - at),
                    bytes.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return bytes;
}

Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    check(in.good());
    Bytes bytes(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    check(in.good() || bytes.empty());
    return bytes;
}

std::vector<std::string> entries(const std::string& in) {
    std::vector<std::string> names;
    if (!fs::is_directory(in)) return names;
    for (const auto& entry : fs::directory_iterator(in)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::size_t openDescriptors() {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

std::size_t chooseSize(FuzzedDataProvider& input) {
    const auto size = input.ConsumeIntegralInRange<std::size_t>(0, 5000);
    // Past 1 MiB the copy of the old content and its restore take more than one chunk.
    const bool large = input.ConsumeIntegralInRange(0, 7) == 7;
    return large ? size + (std::size_t{1} << 20) : size;
}

mode_t modeOf(const std::string& path) {
    struct stat info {};
    check(::stat(path.c_str(), &info) == 0);
    return info.st_mode & 07777;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string& dir = scratchFolder();
    for (const auto& name : entries(dir)) fs::remove(dir + "/" + name);
    for (const auto& name : entries(state)) fs::remove(state + "/" + name);

    const bool exists = input.ConsumeBool();
    const bool linked = exists && input.ConsumeBool();
    const bool attribute = exists && input.ConsumeBool();
    const mode_t mode = input.PickValueInArray(kModes);
    const Bytes old = pattern(exists ? chooseSize(input) : 0, 1);
    Bytes fresh;
    if (exists && input.ConsumeBool()) {
        // A few bytes of the old changed, its end cut or grown: a rewrite in place of a few pages.
        fresh = old;
        const int edits = input.ConsumeIntegralInRange(0, 3);
        for (int i = 0; i < edits && !fresh.empty(); ++i) {
            std::uint8_t& byte =
                fresh[input.ConsumeIntegralInRange<std::size_t>(0, fresh.size() - 1)];
            byte = static_cast<std::uint8_t>(byte ^ 0x81);
        }
        const auto end = input.ConsumeIntegralInRange<std::size_t>(0, 2);
        if (end == 1) fresh.resize(input.ConsumeIntegralInRange<std::size_t>(0, fresh.size()));
        if (end == 2) {
            fresh.resize(fresh.size() + input.ConsumeIntegralInRange<std::size_t>(1, 9000), 0x3C);
        }
    } else {
        fresh = pattern(chooseSize(input), 2);
    }
    refuseTmpFile = input.ConsumeBool() ? input.PickValueInArray(kTmpFileRefusals) : 0;
    faults.clear();
    const int faultCount = input.ConsumeIntegralInRange(0, 4);
    for (int i = 0; i < faultCount; ++i) {
        Fault f;
        f.call = static_cast<Call>(input.ConsumeIntegralInRange(0, kCalls - 1));
        f.nth = input.ConsumeIntegralInRange(1, 8);
        f.how = static_cast<How>(input.ConsumeIntegralInRange(0, 2));
        f.error = input.PickValueInArray(kErrors);
        faults.push_back(f);
    }

    const std::string target = dir + "/file";
    if (exists) {
        std::ofstream(target, std::ios::binary)
            .write(reinterpret_cast<const char*>(old.data()),
                   static_cast<std::streamsize>(old.size()));
        check(::chmod(target.c_str(), mode) == 0);
        if (linked) fs::create_hard_link(target, dir + "/second");
        if (attribute) check(::setxattr(target.c_str(), "user.fuzz", "kept", 4, 0) == 0);
    }
    std::vector<std::string> expected = entries(dir);
    const std::size_t descriptors = openDescriptors();
    struct sigaction termBefore {};
    check(::sigaction(SIGTERM, nullptr, &termBefore) == 0);

    std::fill(std::begin(counts), std::end(counts), 0);
    armed = true;
    bool saved = false;
    if (auto save = veldran::FileSave::open(target)) saved = save->write(fresh);
    armed = false;

    check(openDescriptors() == descriptors);
    struct sigaction term {};
    check(::sigaction(SIGTERM, nullptr, &term) == 0 && term.sa_handler == termBefore.sa_handler);

    if (!exists && saved) expected.push_back("file");
    std::sort(expected.begin(), expected.end());
    const std::vector<std::string> now = entries(dir);
    std::vector<std::string> added;
    std::set_difference(now.begin(), now.end(), expected.begin(), expected.end(),
                        std::back_inserter(added));
    check(now.size() == expected.size() + added.size());
    std::vector<std::string> left;  // full names of what the save added, here or in the state
    for (const auto& name : added) left.push_back(dir + "/" + name);
    for (const auto& name : entries(state)) left.push_back(state + "/" + name);

    if (saved) {
        check(left.empty());
        check(readFile(target) == fresh);
        if (linked) check(readFile(dir + "/second") == fresh);
        if (exists) check(modeOf(target) == mode);
        if (attribute) {
            char value[8] = {};
            check(::getxattr(target.c_str(), "user.fuzz", value, sizeof value) == 4);
            check(std::string(value) == "kept");
        }
    } else if (left.empty()) {
        check(exists ? readFile(target) == old : !fs::exists(target));
        if (linked) check(readFile(dir + "/second") == old);
        if (exists) check(modeOf(target) == mode);
    } else {
        // Only a rewrite in place whose restore failed keeps its backup: hidden beside the file,
        // or in the state folder, named for what it holds. The next open leaves the file wholly
        // old or wholly new (a page a short write tore is put back on the user's word).
        check(exists && left.size() == 1);
        check(added.empty() || added[0].front() == '.');
        check(left[0].find("veldran-pieces-") != std::string::npos);
        const auto done = veldran::finishInterruptedSaves(
            target, [](const std::string&) { return veldran::UnsureChoice::PutBack; });
        check(done.size() == 1 && (done[0].outcome == veldran::InterruptedSave::Outcome::PutBack ||
                                   done[0].outcome == veldran::InterruptedSave::Outcome::Finished));
        const Bytes after = readFile(target);
        check(after == old || after == fresh);
        if (linked) check(readFile(dir + "/second") == after);
        check(entries(dir) == expected && entries(state).empty());
        check(openDescriptors() == descriptors);
    }
    return 0;
}
