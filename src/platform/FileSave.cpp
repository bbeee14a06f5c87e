// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/FileSave.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/Paths.h"

namespace veldran {

namespace {

// The kernel's own limit on links followed in one path walk.
constexpr int kMaxLinkDepth = 40;
// NAME_MAX (255) less the leading dot, the second dot and the six characters after it.
constexpr std::size_t kMaxBaseInHiddenName = 247;
constexpr int kNameAttempts = 100;
constexpr std::size_t kCopyChunk = std::size_t{1} << 20;  // bytes

// ---- names ----

// Follows links one at a time rather than with realpath(), which cannot name a file that does
// not exist yet: a dangling link names the file to create, relative to the link's directory.
[[nodiscard]] std::optional<std::string> resolveTarget(const std::string& name) {
    std::string path = name;
    for (int depth = 0; depth <= kMaxLinkDepth; ++depth) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) {
            if (errno == ENOENT) return path;
            return std::nullopt;
        }
        if (!S_ISLNK(info.st_mode)) return path;
        const auto target = readLink(path);
        if (!target || target->empty()) return std::nullopt;
        if (target->front() == '/') {
            path = *target;
        } else {
            const std::string directory = splitPath(path).directory;
            path = (directory == "/" ? directory : directory + '/') + *target;
        }
    }
    return std::nullopt;
}

// "." + the start of the target's name + "." + six random letters or digits.
[[nodiscard]] std::string hiddenName(const std::string& base) {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::array<unsigned char, 6> raw{};
    if (::getrandom(raw.data(), raw.size(), GRND_NONBLOCK) != static_cast<ssize_t>(raw.size())) {
        static std::atomic<std::uint64_t> counter{0};
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        std::uint64_t mixed = static_cast<std::uint64_t>(now.tv_nsec) ^
                              (counter.fetch_add(1) << 32) ^ static_cast<std::uint64_t>(::getpid());
        for (auto& byte : raw) {
            mixed = mixed * 6364136223846793005ULL + 1442695040888963407ULL;
            byte = static_cast<unsigned char>(mixed >> 56);
        }
    }
    std::string name = '.' + base.substr(0, kMaxBaseInHiddenName) + '.';
    for (const unsigned char byte : raw) name += kLetters[byte % (sizeof kLetters - 1)];
    return name;
}

// A buffer for copying `length` bytes: the whole for a small file, a part for a large one.
[[nodiscard]] std::size_t chunkFor(std::int64_t length) {
    constexpr std::int64_t kSmallest = 64 << 10;
    return static_cast<std::size_t>(
        std::clamp(length, kSmallest, static_cast<std::int64_t>(kCopyChunk)));
}

// ---- calls that may be cut short ----

[[nodiscard]] bool writeAll(int fd, std::span<const std::uint8_t> bytes) {
    const std::uint8_t* next = bytes.data();
    std::size_t left = bytes.size();
    // After a short write the next call reports why: ENOSPC, or EFBIG past RLIMIT_FSIZE. The
    // latter arrives as an error only because the program ignores SIGXFSZ at start; this
    // library leaves that disposition to the program.
    while (left > 0) {
        const ssize_t written = ::write(fd, next, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (written == 0) return false;
        next += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

// `touched` turns true with the first byte that reaches the file.
[[nodiscard]] bool writeAllAt(int fd, std::span<const std::uint8_t> bytes, off_t offset,
                              bool& touched) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                                         offset + static_cast<off_t>(done));
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (written == 0) return false;
        touched = true;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

// Reads up to `count` bytes at `offset`; fewer only at the end. -1 on an error.
[[nodiscard]] ssize_t readAt(int fd, std::uint8_t* destination, std::size_t count, off_t offset) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got =
            ::pread(fd, destination + done, count - done, offset + static_cast<off_t>(done));
        if (got < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

[[nodiscard]] bool syncFile(int fd) {
    int result = 0;
    do {
        result = ::fsync(fd);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

[[nodiscard]] bool truncateTo(int fd, off_t length) {
    int result = 0;
    do {
        result = ::ftruncate(fd, length);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

// A folder open for reading can be flushed; one the user may write but not list is opened only
// as a path, which serves the *at calls but cannot be flushed.
[[nodiscard]] int openFolder(const std::string& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 || errno != EACCES) return fd;
    return ::open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

[[nodiscard]] bool syncFolder(int fd) {
    // EINVAL: a file system that cannot flush a directory; there is nothing more to do there.
    return syncFile(fd) || errno == EINVAL;
}

// ---- extended attributes ----

struct Attribute {
    std::string name;
    std::vector<char> value;
};

// Names of the file's extended attributes; none on a file system without them.
[[nodiscard]] std::optional<std::vector<std::string>> attributeNames(int fd) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0) {
            if (errno == ENOTSUP) return std::vector<std::string>{};
            return std::nullopt;
        }
        std::vector<char> list(static_cast<std::size_t>(size));
        const ssize_t got = size == 0 ? 0 : ::flistxattr(fd, list.data(), list.size());
        if (got < 0) {
            if (errno == ERANGE) continue;  // grew since the size was asked
            return std::nullopt;
        }
        std::vector<std::string> names;
        for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
            names.emplace_back(list.data() + at);
            at += names.back().size() + 1;
        }
        return names;
    }
    return std::nullopt;
}

// Every extended attribute with its value, or nothing if one cannot be read.
[[nodiscard]] std::optional<std::vector<Attribute>> readAttributes(int fd) {
    const auto names = attributeNames(fd);
    if (!names) return std::nullopt;
    std::vector<Attribute> attributes;
    for (const auto& name : *names) {
        bool read = false;
        for (int attempt = 0; attempt < kNameAttempts && !read; ++attempt) {
            const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
            if (size < 0) return std::nullopt;
            std::vector<char> value(static_cast<std::size_t>(size));
            const ssize_t got =
                size == 0 ? 0 : ::fgetxattr(fd, name.c_str(), value.data(), value.size());
            if (got < 0) {
                if (errno == ERANGE) continue;
                return std::nullopt;
            }
            value.resize(static_cast<std::size_t>(got));
            attributes.push_back({name, std::move(value)});
            read = true;
        }
        if (!read) return std::nullopt;
    }
    return attributes;
}

// Makes the file's attributes exactly `attributes`: a new file may have gained some of its own,
// such as an ACL from the folder's default ACL.
[[nodiscard]] bool setAttributes(int fd, const std::vector<Attribute>& attributes) {
    const auto present = attributeNames(fd);
    if (!present) return false;
    for (const auto& name : *present) {
        const bool wanted = std::any_of(attributes.begin(), attributes.end(),
                                        [&name](const Attribute& a) { return a.name == name; });
        if (!wanted && ::fremovexattr(fd, name.c_str()) != 0) return false;
    }
    for (const auto& a : attributes) {
        if (::fsetxattr(fd, a.name.c_str(), a.value.data(), a.value.size(), 0) != 0) {
            return false;
        }
    }
    return true;
}

// ---- signals that end the program ----

constexpr std::array<int, 3> kEndingSignals{SIGTERM, SIGINT, SIGHUP};

// A hidden file that an ending signal must take with it. The handler reads these, so they hold
// nothing that needs a lock or an allocation.
struct HiddenFile {
    std::atomic<bool> taken{false};
    std::atomic<bool> armed{false};  // named, and whoever clears this removes it
    std::atomic<int> folder{-1};
    char name[NAME_MAX + 1] = {};
};
// Only atomics that need no lock may be touched from a signal handler.
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

// One per save under way; more saves at once than this are refused.
constexpr int kHiddenFiles = 8;
HiddenFile gHidden[kHiddenFiles];

std::mutex gHandlerLock;
int gSavesUnderWay = 0;  // under gHandlerLock
struct sigaction gPrevious[kEndingSignals.size()];
bool gInstalled[kEndingSignals.size()] = {};  // under gHandlerLock

void removeHiddenFilesAndEnd(int signal) {
    const int savedErrno = errno;
    for (HiddenFile& file : gHidden) {
        if (file.armed.exchange(false)) ::unlinkat(file.folder.load(), file.name, 0);
    }
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
        if (kEndingSignals[i] == signal) ::sigaction(signal, &gPrevious[i], nullptr);
    }
    // Blocked until this handler returns, then met by the disposition the program had.
    ::raise(signal);
    errno = savedErrno;
}

[[nodiscard]] bool isOurs(const struct sigaction& action) {
    return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == removeHiddenFilesAndEnd;
}

void installHandlers() {
    const std::lock_guard lock(gHandlerLock);
    if (gSavesUnderWay++ > 0) return;
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
        struct sigaction previous {};
        if (::sigaction(kEndingSignals[i], nullptr, &previous) != 0) continue;
        // An ignored signal ends nothing.
        if ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_IGN) continue;
        gPrevious[i] = previous;
        struct sigaction ours {};
        ours.sa_handler = removeHiddenFilesAndEnd;
        sigemptyset(&ours.sa_mask);
        for (const int other : kEndingSignals) sigaddset(&ours.sa_mask, other);
        ours.sa_flags = SA_RESTART;
        gInstalled[i] = ::sigaction(kEndingSignals[i], &ours, nullptr) == 0;
    }
}

void restoreHandlers() {
    const std::lock_guard lock(gHandlerLock);
    if (--gSavesUnderWay > 0) return;
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
        if (!gInstalled[i]) continue;
        gInstalled[i] = false;
        // A handler that has run has put the previous disposition back itself, and the program
        // may have set another since.
        struct sigaction current {};
        if (::sigaction(kEndingSignals[i], nullptr, &current) == 0 && isOurs(current)) {
            ::sigaction(kEndingSignals[i], &gPrevious[i], nullptr);
        }
    }
}

// Holds the ending signals back in this thread for as long as it lives.
class HeldSignals {
public:
    HeldSignals() {
        sigset_t set;
        sigemptyset(&set);
        for (const int signal : kEndingSignals) sigaddset(&set, signal);
        ::pthread_sigmask(SIG_BLOCK, &set, &previous_);
    }
    ~HeldSignals() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;

private:
    sigset_t previous_{};
};

[[nodiscard]] HiddenFile* takeHiddenFile() {
    for (HiddenFile& file : gHidden) {
        bool expected = false;
        if (file.taken.compare_exchange_strong(expected, true)) return &file;
    }
    return nullptr;
}

}  // namespace

// ---- the save ----

class FileSave::State {
public:
    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State();

    [[nodiscard]] bool open(const std::string& name);
    [[nodiscard]] bool write(std::span<const std::uint8_t> bytes) {
        return inPlace_ ? writeInPlace(bytes) : writeAndReplace(bytes);
    }

private:
    [[nodiscard]] bool openTarget(const struct stat& seen);
    [[nodiscard]] bool createWork(mode_t mode);
    [[nodiscard]] bool nameWork();
    void rememberName(const std::string& name);
    [[nodiscard]] bool claimName();
    void removeWork();
    [[nodiscard]] bool adoptMetadata();
    void reapplyMetadata();
    [[nodiscard]] bool backUp();
    [[nodiscard]] bool restore();
    [[nodiscard]] bool writeAndReplace(std::span<const std::uint8_t> bytes);
    [[nodiscard]] bool writeInPlace(std::span<const std::uint8_t> bytes);

    int folder_ = -1;
    int target_ = -1;  // in place only: the file itself
    int work_ = -1;    // the new file, or in place the copy of the old content
    std::string base_;
    bool exists_ = false;
    bool readable_ = true;
    bool inPlace_ = false;
    struct stat old_ {};
    std::vector<Attribute> attributes_;
    std::int64_t copied_ = 0;  // length of the copy, in place
    HiddenFile* hidden_ = nullptr;
    bool handlers_ = false;
    bool named_ = false;    // the work file has the name in hidden_
    bool claimed_ = false;  // named, and no longer the handler's to remove
    bool keep_ = false;     // the copy holds the only old content
};

FileSave::State::~State() {
    if (work_ >= 0) ::close(work_);
    if (!keep_) removeWork();
    if (target_ >= 0) ::close(target_);
    if (folder_ >= 0) ::close(folder_);
    if (hidden_ != nullptr) {
        hidden_->armed.store(false);
        hidden_->taken.store(false);
    }
    if (handlers_) restoreHandlers();
}

bool FileSave::State::open(const std::string& name) {
    if (name.empty() || holdsNul(name)) return false;
    const auto path = resolveTarget(name);
    if (!path) return false;
    auto [directory, base] = splitPath(*path);
    if (base.empty() || base == "." || base == "..") return false;
    base_ = std::move(base);
    folder_ = openFolder(directory);
    if (folder_ < 0) return false;

    struct stat seen {};
    if (::fstatat(folder_, base_.c_str(), &seen, AT_SYMLINK_NOFOLLOW) == 0) {
        // Refused before any open: opening a device or a FIFO for writing has effects of its own.
        if (!S_ISREG(seen.st_mode)) return false;
        if (!openTarget(seen)) return false;
        exists_ = true;
    } else if (errno != ENOENT) {
        return false;
    }

    hidden_ = takeHiddenFile();
    if (hidden_ == nullptr) return false;
    hidden_->folder.store(folder_);
    installHandlers();
    handlers_ = true;

    // The kernel applies the umask, or the folder's default ACL, as to any new file.
    if (!exists_) return createWork(0666);

    auto attributes = readAttributes(target_);
    inPlace_ = old_.st_nlink > 1 || !attributes;
    if (attributes) attributes_ = std::move(*attributes);
    if (!inPlace_) {
        if (!createWork(0600)) return false;
        if (adoptMetadata()) {
            ::close(std::exchange(target_, -1));
            return true;
        }
        ::close(std::exchange(work_, -1));
        removeWork();
        inPlace_ = true;
    }
    return backUp();
}

bool FileSave::State::openTarget(const struct stat& seen) {
    // The open is the real test of what the user may write: permission bits, ACLs, immutable
    // and append-only files, read-only mounts. O_NONBLOCK: a FIFO swapped in meanwhile must not
    // stall it.
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    target_ = ::openat(folder_, base_.c_str(), O_RDWR | kFlags);
    if (target_ < 0 && errno == EACCES) {
        readable_ = false;
        target_ = ::openat(folder_, base_.c_str(), O_WRONLY | kFlags);
    }
    if (target_ < 0) return false;
    return ::fstat(target_, &old_) == 0 && S_ISREG(old_.st_mode) && old_.st_dev == seen.st_dev &&
           old_.st_ino == seen.st_ino;
}

// Unnamed where the file system allows, so that nothing is left however the program ends.
bool FileSave::State::createWork(mode_t mode) {
    work_ = ::openat(folder_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (work_ >= 0) {
        // The name is given at the end through /proc; without /proc there is no way to give it.
        const std::string link = "/proc/self/fd/" + std::to_string(work_);
        if (::access(link.c_str(), F_OK) == 0) return true;
        ::close(std::exchange(work_, -1));
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return false;
    }
    const HeldSignals held;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string name = hiddenName(base_);
        work_ = ::openat(folder_, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                         mode);
        if (work_ >= 0) {
            rememberName(name);
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

// Signals must be held back: a name the handler does not know of would outlive an ending signal.
bool FileSave::State::nameWork() {
    const std::string link = "/proc/self/fd/" + std::to_string(work_);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string name = hiddenName(base_);
        // AT_SYMLINK_FOLLOW on the /proc link needs no privilege, unlike AT_EMPTY_PATH.
        if (::linkat(AT_FDCWD, link.c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            rememberName(name);
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

void FileSave::State::rememberName(const std::string& name) {
    std::memcpy(hidden_->name, name.c_str(), name.size() + 1);
    named_ = true;
    hidden_->armed.store(true);
}

// Takes the name from the handler's care; false if an ending signal has removed the file.
bool FileSave::State::claimName() {
    if (claimed_) return true;
    claimed_ = hidden_->armed.exchange(false);
    return claimed_;
}

void FileSave::State::removeWork() {
    if (!named_) return;
    named_ = false;
    if (hidden_->armed.exchange(false) || std::exchange(claimed_, false)) {
        ::unlinkat(folder_, hidden_->name, 0);
    }
}

// Gives the new file the old one's owner, group, extended attributes and mode; false where the
// system does not let this user do so.
bool FileSave::State::adoptMetadata() {
    struct stat now {};
    if (::fstat(work_, &now) != 0) return false;
    // Before fchmod: a change of owner clears the set-user-ID and set-group-ID bits.
    if ((now.st_uid != old_.st_uid || now.st_gid != old_.st_gid) &&
        ::fchown(work_, old_.st_uid, old_.st_gid) != 0) {
        return false;
    }
    if (!setAttributes(work_, attributes_)) return false;
    if (::fchmod(work_, old_.st_mode & 07777) != 0) return false;
    // fchmod drops the set-group-ID bit for a group the user is not in without saying so.
    if (::fstat(work_, &now) != 0) return false;
    return now.st_uid == old_.st_uid && now.st_gid == old_.st_gid &&
           (now.st_mode & 07777) == (old_.st_mode & 07777);
}

// In place, what writing took away as far as the user may put it back: an unprivileged write
// clears the set-ID bits, and any write drops file capabilities.
void FileSave::State::reapplyMetadata() {
    struct stat now {};
    if (::fstat(target_, &now) == 0 && (now.st_mode & 07777) != (old_.st_mode & 07777)) {
        (void)::fchmod(target_, old_.st_mode & 07777);
    }
    for (const auto& a : attributes_) {
        if (::fgetxattr(target_, a.name.c_str(), nullptr, 0) < 0 && errno == ENODATA) {
            (void)::fsetxattr(target_, a.name.c_str(), a.value.data(), a.value.size(), 0);
        }
    }
}

// A complete copy of the old content, flushed and named, before the file is touched.
bool FileSave::State::backUp() {
    if (!readable_) return false;
    if (!createWork(0600)) return false;
    std::vector<std::uint8_t> buffer(chunkFor(old_.st_size));
    for (;;) {
        const ssize_t got = readAt(target_, buffer.data(), buffer.size(), copied_);
        if (got < 0) return false;
        if (got == 0) break;
        if (!writeAll(work_, {buffer.data(), static_cast<std::size_t>(got)})) return false;
        copied_ += got;
    }
    if (!syncFile(work_)) return false;
    if (!named_) {
        const HeldSignals held;
        if (!nameWork()) return false;
    }
    // The copy's name must last through a crash before the file may be touched.
    return syncFolder(folder_);
}

// Puts the copy back; false leaves the copy as the only old content.
bool FileSave::State::restore() {
    std::vector<std::uint8_t> buffer(chunkFor(copied_));
    bool touched = false;
    for (std::int64_t offset = 0; offset < copied_;) {
        const ssize_t got = readAt(work_, buffer.data(), buffer.size(), offset);
        if (got <= 0) return false;
        if (!writeAllAt(target_, {buffer.data(), static_cast<std::size_t>(got)}, offset, touched)) {
            return false;
        }
        offset += got;
    }
    if (!truncateTo(target_, copied_) || !syncFile(target_)) return false;
    reapplyMetadata();
    return true;
}

bool FileSave::State::writeAndReplace(std::span<const std::uint8_t> bytes) {
    if (!writeAll(work_, bytes)) return false;
    // Again after writing, which clears set-ID bits and drops file capabilities.
    if (exists_ && !adoptMetadata()) return false;
    if (!syncFile(work_)) return false;
    const HeldSignals held;
    if (named_) {
        // A network file system may report a failed write only here.
        if (::close(std::exchange(work_, -1)) != 0) return false;
    } else if (!nameWork()) {
        return false;
    }
    if (!claimName()) return false;
    // Nothing but SIGKILL between the two calls would leave the name behind.
    if (::renameat(folder_, hidden_->name, folder_, base_.c_str()) != 0) return false;
    named_ = claimed_ = false;
    // Unnamed until now, it stays open to the end: fsync has reported what close could.
    if (work_ >= 0) ::close(std::exchange(work_, -1));
    // Past the rename the file holds the new bytes whatever happens next; flushing the folder
    // only makes the rename last through a crash, and its failure does not undo it.
    (void)syncFolder(folder_);
    return true;
}

bool FileSave::State::writeInPlace(std::span<const std::uint8_t> bytes) {
    // Ending signals wait until the file is whole again, new or old: a half-written file with
    // its old content in a hidden copy is worth less than an end a moment later.
    const HeldSignals held;
    // From the first byte written the copy holds the only old content, so no handler removes it.
    if (!claimName()) return false;
    bool touched = false;
    bool written = writeAllAt(target_, bytes, 0, touched);
    if (written) {
        touched = true;  // even a failed truncation may have cut the file
        written = truncateTo(target_, static_cast<off_t>(bytes.size())) && syncFile(target_);
    }
    if (written) reapplyMetadata();
    if (written || !touched || restore()) {
        ::close(std::exchange(work_, -1));
        removeWork();
        (void)syncFolder(folder_);
        return written;
    }
    keep_ = true;
    return false;
}

FileSave::FileSave(std::unique_ptr<State> state) : state_(std::move(state)) {}
FileSave::FileSave(FileSave&& other) noexcept = default;
FileSave& FileSave::operator=(FileSave&& other) noexcept = default;
FileSave::~FileSave() = default;

std::optional<FileSave> FileSave::open(const std::string& name) {
    auto state = std::make_unique<State>();
    if (!state->open(name)) return std::nullopt;
    return FileSave(std::move(state));
}

bool FileSave::write(std::span<const std::uint8_t> bytes) {
    if (!state_) return false;
    const bool written = state_->write(bytes);
    state_.reset();
    return written;
}

bool replaceFileContents(const std::string& name, std::span<const std::uint8_t> bytes) {
    auto save = FileSave::open(name);
    return save && save->write(bytes);
}

}  // namespace veldran
