// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/FileSave.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/EndingSignals.h"
#include "platform/ExtendedAttributes.h"
#include "platform/FailureReason.h"
#include "platform/FileIdentity.h"
#include "platform/OldCopies.h"
#include "platform/Paths.h"
#include "platform/PieceBackup.h"
#include "platform/RetryingIo.h"

namespace veldran {

namespace {

constexpr int kNameAttempts = 100;
constexpr std::size_t kCopyChunk = std::size_t{1} << 20;

// A buffer for copying `length` bytes: the whole for a small file, a part for a large one.
[[nodiscard]] std::size_t chunkFor(std::int64_t length) {
    constexpr std::int64_t kSmallest = 64 << 10;
    return static_cast<std::size_t>(
        std::clamp(length, kSmallest, static_cast<std::int64_t>(kCopyChunk)));
}

// Whether a folder refused a new entry for want of a right, not for want of room: an
// unwritable or immutable folder, which an in-place rewrite does without.
[[nodiscard]] bool takesNoNewEntry(int error) {
    return error == EACCES || error == EPERM;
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

}  // namespace

class FileSave::State {
public:
    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State();

    [[nodiscard]] bool open(const std::string& name);
    [[nodiscard]] bool write(std::span<const std::uint8_t> bytes, const KnownChanges* known);
    // The backup of the old bytes that a failed rewrite left, by its full name.
    [[nodiscard]] std::string keptBackup() const;
    // After a failure: the system's error, unless one of the program's own checks gave a reason.
    void noteError(int error) {
        if (error_ == 0) error_ = error;
    }
    [[nodiscard]] std::string failure() const {
        return !refusal_.empty() ? refusal_ : reason::forError(error_);
    }

private:
    [[nodiscard]] bool refuse(const char* why) {
        refusal_ = why;
        return false;
    }
    [[nodiscard]] bool openTarget(const struct stat& seen);
    // A new file in `folder`, unnamed where the file system allows, so that nothing is left
    // however the program ends; otherwise under a name from `nameFor`.
    template <class NameFor>
    [[nodiscard]] bool createWork(int folder, mode_t mode, NameFor&& nameFor);
    template <class NameFor>
    [[nodiscard]] bool nameWork(NameFor&& nameFor);
    // The backup of the old bytes in `folder`, locked against the open of another process that
    // would take it for one an interrupted save left.
    [[nodiscard]] bool createBackup(int folder);
    [[nodiscard]] bool createBackupInStateFolder();
    // A new name for the backup of the old bytes, for the folder it is in.
    [[nodiscard]] std::string backupName() const;
    // Whether a name was removed.
    bool removeWork();
    [[nodiscard]] bool adoptMetadata();
    void reapplyMetadata();
    [[nodiscard]] bool prepareBackup();
    // The parts of the file that may differ from `bytes`: what `known` names where it holds.
    [[nodiscard]] std::vector<FileRange> mayDiffer(std::int64_t newSize,
                                                   const KnownChanges* known) const;
    [[nodiscard]] bool backUp(std::span<const std::uint8_t> bytes, PieceBackupWriter& backup,
                              std::span<const FileRange> regions);
    [[nodiscard]] bool restore(const PieceBackupWriter& backup);
    [[nodiscard]] bool writeAndReplace(std::span<const std::uint8_t> bytes);
    [[nodiscard]] bool writeChangedPieces(std::span<const std::uint8_t> bytes,
                                          std::span<const BackedPiece> pieces, bool& touched);
    [[nodiscard]] bool writeInPlace(std::span<const std::uint8_t> bytes, const KnownChanges* known);

    // First, so that it goes last: an ending signal waits until every file below is dealt with.
    EndingSignalsHeld held_;
    int folder_ = -1;
    int target_ = -1;       // in place only: the file itself
    int work_ = -1;         // the new file, or in place the backup of the old bytes
    int workFolder_ = -1;   // where the work file is: folder_, or the state folder
    std::string workName_;  // empty while the work file has no name
    std::string workFolderName_;
    std::string fileFolderName_;  // the file's folder, absolute; empty where it cannot be learnt
    std::string base_;
    bool exists_ = false;
    bool readable_ = true;
    bool inPlace_ = false;
    struct stat old_ {};
    std::vector<Attribute> attributes_;
    bool keep_ = false;    // the backup holds the only old bytes
    int error_ = 0;        // the errno of the failure
    std::string refusal_;  // or the program's own reason
};

FileSave::State::~State() {
    if (work_ >= 0) ::close(work_);
    if (!keep_) removeWork();
    if (target_ >= 0) ::close(target_);
    if (workFolder_ >= 0 && workFolder_ != folder_) ::close(workFolder_);
    if (folder_ >= 0) ::close(folder_);
}

bool FileSave::State::open(const std::string& name) {
    auto file = fileInFolder(name);
    if (!file) return refuse(reason::kNotAName);
    const std::string& directory = file->directory;
    base_ = std::move(file->base);
    folder_ = openFolder(directory);
    if (folder_ < 0) return errno == ENOENT ? refuse(reason::kFolderNotFound) : false;
    fileFolderName_ = folderPath(folder_).value_or("");
    workFolderName_ = fileFolderName_.empty() ? directory : fileFolderName_;

    struct stat seen {};
    if (::fstatat(folder_, base_.c_str(), &seen, AT_SYMLINK_NOFOLLOW) == 0) {
        // Refused before any open: opening a device or a FIFO for writing has effects of its own.
        if (!S_ISREG(seen.st_mode)) return refuse(reason::kNotRegular);
        if (!openTarget(seen)) return false;
        exists_ = true;
    } else if (errno != ENOENT) {
        return false;
    }

    const auto newName = [this] { return besideName(base_, CopyKind::NewBytes, uniqueLetters()); };
    // The kernel applies the umask, or the folder's default ACL, as to any new file.
    if (!exists_) return createWork(folder_, 0666, newName);

    auto attributes = readAttributes(target_);
    inPlace_ = old_.st_nlink > 1 || !attributes;
    if (attributes) attributes_ = std::move(*attributes);
    if (!inPlace_) {
        if (createWork(folder_, 0600, newName)) {
            if (adoptMetadata()) {
                // The program holds the bytes; the old file's cached pages, clean, are only in
                // the way: dropped, they serve the new content, where fresh ones may cost a fault
                // of the machine below each (on a virtual machine here, a save after a load took
                // 2 to 4 times as long as dd).
                (void)::posix_fadvise(target_, 0, 0, POSIX_FADV_DONTNEED);
                ::close(std::exchange(target_, -1));
                return true;
            }
            ::close(std::exchange(work_, -1));
            removeWork();
        } else if (!takesNoNewEntry(errno)) {
            return false;
        }
        inPlace_ = true;
    }
    return prepareBackup();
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
    if (::fstat(target_, &old_) == 0 && S_ISREG(old_.st_mode) && old_.st_dev == seen.st_dev &&
        old_.st_ino == seen.st_ino) {
        return true;
    }
    return refuse(reason::kReplacedMeanwhile);
}

template <class NameFor>
bool FileSave::State::createWork(int folder, mode_t mode, NameFor&& nameFor) {
    workFolder_ = folder;
    work_ = ::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (work_ >= 0) {
        // The name is given at the end through /proc; without /proc there is no way to give it.
        const std::string link = "/proc/self/fd/" + std::to_string(work_);
        if (::access(link.c_str(), F_OK) == 0) return true;
        ::close(std::exchange(work_, -1));
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return false;
    }
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string name = nameFor();
        work_ = ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                         mode);
        if (work_ >= 0) {
            workName_ = name;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

template <class NameFor>
bool FileSave::State::nameWork(NameFor&& nameFor) {
    const std::string link = "/proc/self/fd/" + std::to_string(work_);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string name = nameFor();
        // AT_SYMLINK_FOLLOW on the /proc link needs no privilege, unlike AT_EMPTY_PATH.
        if (::linkat(AT_FDCWD, link.c_str(), workFolder_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            workName_ = name;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

bool FileSave::State::createBackup(int folder) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        if (!createWork(folder, kCopyMode, [this] { return backupName(); })) return false;
        // A named one could have been taken, between its making and this lock, by an open that
        // found it empty and removed it: then it is made again.
        struct stat open {};
        struct stat named {};
        if (::flock(work_, LOCK_EX | LOCK_NB) == 0 &&
            (workName_.empty() ||
             (::fstat(work_, &open) == 0 &&
              ::fstatat(workFolder_, workName_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
              open.st_dev == named.st_dev && open.st_ino == named.st_ino))) {
            return true;
        }
        ::close(std::exchange(work_, -1));
        workName_.clear();
    }
    errno = EEXIST;
    return false;
}

// The backup of the old bytes where the file's own folder takes no new entry.
bool FileSave::State::createBackupInStateFolder() {
    const auto state = stateFolder(true);
    if (!state) return refuse(reason::kNoPlaceForCopy);
    const int folder = openFolder(*state);
    if (folder < 0) return false;
    // The copy's name holds a digest of the file's folder, by its absolute name.
    if (fileFolderName_.empty()) {
        ::close(folder);
        return refuse(reason::kNoPlaceForCopy);
    }
    workFolderName_ = folderPath(folder).value_or(*state);
    const bool created = createBackup(folder);
    if (!created) {
        ::close(folder);
        workFolder_ = -1;
    }
    return created;
}

std::string FileSave::State::backupName() const {
    if (workFolder_ == folder_) return besideName(base_, CopyKind::OldPieces, uniqueLetters());
    return stateName(fileFolderName_, base_, uniqueLetters(), CopyKind::OldPieces);
}

bool FileSave::State::removeWork() {
    if (workName_.empty()) return false;
    ::unlinkat(workFolder_, workName_.c_str(), 0);
    workName_.clear();
    return true;
}

std::string FileSave::State::keptBackup() const {
    if (!keep_ || workName_.empty()) return {};
    return (workFolderName_ == "/" ? workFolderName_ : workFolderName_ + '/') + workName_;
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
    putBackMissingAttributes(target_, attributes_);
}

// Where the backup of the old bytes will go, made before anything is written: beside the
// file, or in the state folder where its own folder takes no new entry.
bool FileSave::State::prepareBackup() {
    if (!readable_) return refuse(reason::kOldBytesUnreadable);
    if (createBackup(folder_)) return true;
    return takesNoNewEntry(errno) && createBackupInStateFolder();
}

std::vector<FileRange> FileSave::State::mayDiffer(std::int64_t newSize,
                                                  const KnownChanges* known) const {
    const std::int64_t oldSize = old_.st_size;
    if (known != nullptr && newSize == oldSize) {
        // Read again: the file as it stands now, just before its pages are read.
        const auto now = identityOf(target_);
        if (now && *now == known->file && now->size == oldSize) {
            std::vector<FileRange> regions;
            for (const FileRange& r : known->written) {
                const std::int64_t end = std::min(r.end, oldSize);
                if (r.first < end) regions.push_back({r.first, end});
            }
            return regions;
        }
    }
    return {FileRange{0, oldSize}};
}

// Backs up the old bytes of every page of `regions` (in order, apart) that `bytes` change and of
// the end they cut off, and puts the backup on disk under its name before the file is touched.
// The file's pages are compared in chunks, and within a chunk that differs page by page.
bool FileSave::State::backUp(std::span<const std::uint8_t> bytes, PieceBackupWriter& backup,
                             std::span<const FileRange> regions) {
    const std::int64_t oldSize = old_.st_size;
    const auto newSize = static_cast<std::int64_t>(bytes.size());
    PieceBackupHeader header;
    header.device = old_.st_dev;
    header.inode = old_.st_ino;
    header.oldSize = oldSize;
    header.mode = old_.st_mode & 07777;
    header.modifiedSeconds = old_.st_mtim.tv_sec;
    header.modifiedNanoseconds = old_.st_mtim.tv_nsec;
    header.madeNanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    if (!backup.begin(header)) return false;
    std::int64_t largest = 0;
    for (const FileRange& r : regions) largest = std::max(largest, r.end - r.first);
    std::vector<std::uint8_t> old(chunkFor(largest));
    const auto chunk = static_cast<std::int64_t>(old.size());
    const std::int64_t common = std::min(oldSize, newSize);
    for (const FileRange& region : regions) {
        for (std::int64_t at = region.first; at < region.end;) {
            // A chunk lies wholly in its region, and in what both hold or in the old end that goes.
            const std::int64_t end =
                std::min({at + chunk, region.end, at < common ? common : oldSize});
            const auto n = static_cast<std::size_t>(end - at);
            const ssize_t got = readFullyAt(target_, old.data(), n, static_cast<off_t>(at));
            if (got < 0) return false;
            if (static_cast<std::size_t>(got) != n) return refuse(reason::kCutShort);
            const auto oldAt = [&](std::int64_t from, std::int64_t to) {
                return std::span<const std::uint8_t>(old).subspan(
                    static_cast<std::size_t>(from - at), static_cast<std::size_t>(to - from));
            };
            if (at >= common) {
                if (!backup.add(at, oldAt(at, end))) return false;
            } else if (std::memcmp(old.data(), bytes.data() + at, n) != 0) {
                std::int64_t run = -1;  // where the pages that differ start
                for (std::int64_t page = at; page < end;) {
                    const std::int64_t next = std::min(end, (page / kBackupPage + 1) * kBackupPage);
                    const bool differs = std::memcmp(old.data() + (page - at), bytes.data() + page,
                                                     static_cast<std::size_t>(next - page)) != 0;
                    if (differs && run < 0) run = page;
                    if (!differs && run >= 0) {
                        if (!backup.add(run, oldAt(run, page))) return false;
                        run = -1;
                    }
                    page = next;
                }
                if (run >= 0 && !backup.add(run, oldAt(run, end))) return false;
            }
            at = end;
        }
    }
    // Nothing differs: there is nothing to keep.
    if (backup.pieces().empty() && newSize == oldSize) return true;
    if (!backup.finish() || !syncFile(work_)) return false;
    if (workName_.empty() && !nameWork([this] { return backupName(); })) return false;
    // The backup's name must last through a crash before the file may be touched.
    return syncFolder(workFolder_);
}

// Puts the old bytes back from the backup; false leaves the backup as the only old bytes.
bool FileSave::State::restore(const PieceBackupWriter& backup) {
    if (!putBackPieces(target_, work_, backup.header(), backup.pieces())) return false;
    reapplyMetadata();
    return true;
}

bool FileSave::State::writeAndReplace(std::span<const std::uint8_t> bytes) {
    if (!writeAll(work_, bytes)) return false;
    // Again after writing, which clears set-ID bits and drops file capabilities.
    if (exists_ && !adoptMetadata()) return false;
    if (!syncFile(work_)) return false;
    if (!workName_.empty()) {
        // A network file system may report a failed write only here.
        if (::close(std::exchange(work_, -1)) != 0) return false;
    } else if (!nameWork(
                   [this] { return besideName(base_, CopyKind::NewBytes, uniqueLetters()); })) {
        return false;
    }
    if (::renameat(folder_, workName_.c_str(), folder_, base_.c_str()) != 0) return false;
    workName_.clear();
    // Unnamed until now, it stays open to the end: fsync has reported what close could.
    if (work_ >= 0) ::close(std::exchange(work_, -1));
    // Past the rename the file holds the new bytes whatever happens next; flushing the folder
    // only makes the rename last through a crash, and its failure does not undo it.
    (void)syncFolder(folder_);
    return true;
}

// Writes the new bytes of the backed-up pieces and of the new end, and gives the file its new
// length: a save after a few edits writes a few pages, not the whole file.
bool FileSave::State::writeChangedPieces(std::span<const std::uint8_t> bytes,
                                         std::span<const BackedPiece> pieces, bool& touched) {
    const std::int64_t oldSize = old_.st_size;
    const auto newSize = static_cast<std::int64_t>(bytes.size());
    for (const BackedPiece& p : pieces) {
        const std::int64_t to = std::min(p.offset + p.length, newSize);
        if (to <= p.offset) continue;  // in the old end, which the new length cuts off
        const auto piece = bytes.subspan(static_cast<std::size_t>(p.offset),
                                         static_cast<std::size_t>(to - p.offset));
        if (!writeAllAt(target_, piece, static_cast<off_t>(p.offset), touched)) return false;
    }
    if (newSize > oldSize && !writeAllAt(target_, bytes.subspan(static_cast<std::size_t>(oldSize)),
                                         static_cast<off_t>(oldSize), touched)) {
        return false;
    }
    touched = true;  // even a failed truncation may have cut the file
    return truncateTo(target_, static_cast<off_t>(newSize)) && syncFile(target_);
}

bool FileSave::State::writeInPlace(std::span<const std::uint8_t> bytes, const KnownChanges* known) {
    PieceBackupWriter backup(work_, bytes);
    bool touched = false;
    bool written = backUp(bytes, backup, mayDiffer(static_cast<std::int64_t>(bytes.size()), known));
    const bool changes =
        !backup.pieces().empty() || static_cast<std::int64_t>(bytes.size()) != old_.st_size;
    if (written) {
        // Where no byte differs the file is only flushed: it may hold them unflushed.
        written = changes ? writeChangedPieces(bytes, backup.pieces(), touched) : syncFile(target_);
    }
    if (written) {
        // Saved, even where no byte differed.
        (void)::futimens(target_, nullptr);
        reapplyMetadata();
    }
    if (!written) noteError(errno);  // before the restore, whose calls may set errno again
    if (written || !touched || restore(backup)) {
        ::close(std::exchange(work_, -1));
        // Not flushed: should a crash bring the name back, the next open finds the file wholly
        // new or wholly old against it, and removes it.
        (void)removeWork();
        return written;
    }
    keep_ = true;
    return false;
}

bool FileSave::State::write(std::span<const std::uint8_t> bytes, const KnownChanges* known) {
    const bool written = inPlace_ ? writeInPlace(bytes, known) : writeAndReplace(bytes);
    // A backup an earlier save of this file kept now has nothing left to put back.
    if (written && exists_ && !fileFolderName_.empty()) {
        dropStaleBackups(joinPath(fileFolderName_, base_), old_.st_dev, old_.st_ino);
    }
    return written;
}

FileSave::FileSave(std::unique_ptr<State> state) : state_(std::move(state)) {}
FileSave::FileSave(FileSave&& other) noexcept = default;
FileSave& FileSave::operator=(FileSave&& other) noexcept = default;
FileSave::~FileSave() = default;

std::optional<FileSave> FileSave::open(const std::string& name) {
    std::string failure;
    return open(name, failure);
}

std::optional<FileSave> FileSave::open(const std::string& name, std::string& failure) {
    auto state = std::make_unique<State>();
    // A check of the program's own that fails leaves no error of the system's behind it.
    errno = 0;
    if (!state->open(name)) {
        state->noteError(errno);
        failure = state->failure();
        return std::nullopt;
    }
    return FileSave(std::move(state));
}

bool FileSave::write(std::span<const std::uint8_t> bytes, const KnownChanges* known) {
    if (!state_) return false;
    errno = 0;
    const bool written = state_->write(bytes, known);
    if (!written) {
        state_->noteError(errno);
        failure_ = state_->failure();
    }
    keptBackup_ = state_->keptBackup();
    state_.reset();
    return written;
}

bool replaceFileContents(const std::string& name, std::span<const std::uint8_t> bytes) {
    auto save = FileSave::open(name);
    return save && save->write(bytes);
}

}  // namespace veldran
