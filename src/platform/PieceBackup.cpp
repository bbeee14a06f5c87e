// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/PieceBackup.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/EndingSignals.h"
#include "platform/FailureReason.h"
#include "platform/OldCopies.h"
#include "platform/Paths.h"
#include "platform/RetryingIo.h"

namespace veldran {

namespace {

constexpr std::string_view kHeadMagic = "VLDRPCS1";
constexpr std::string_view kTailMagic = "VLDREND1";
constexpr std::size_t kNumber = 8;
constexpr std::size_t kHeaderBytes = kHeadMagic.size() + 9 * kNumber;
constexpr std::size_t kBufferBytes = std::size_t{1} << 20;

void putLittle(std::uint8_t* out, std::uint64_t value) {
    for (std::size_t i = 0; i < kNumber; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

[[nodiscard]] std::uint64_t getLittle(const std::uint8_t* in) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < kNumber; ++i) value |= std::uint64_t{in[i]} << (8 * i);
    return value;
}

[[nodiscard]] std::int64_t signedOf(std::uint64_t value) {
    return static_cast<std::int64_t>(value);
}

[[nodiscard]] std::uint64_t unsignedOf(std::int64_t value) {
    return static_cast<std::uint64_t>(value);
}

// The pages of [offset, offset + length): from the page that holds its first byte to the one
// that holds its last.
[[nodiscard]] std::int64_t pagesOf(std::int64_t offset, std::int64_t length) {
    return (offset + length - 1) / kBackupPage - offset / kBackupPage + 1;
}

[[nodiscard]] std::array<std::uint64_t, 9> headerNumbers(const PieceBackupHeader& h) {
    return {h.device,
            h.inode,
            unsignedOf(h.oldSize),
            unsignedOf(h.newSize),
            h.mode,
            unsignedOf(h.modifiedSeconds),
            unsignedOf(h.modifiedNanoseconds),
            unsignedOf(h.madeNanoseconds),
            h.grownDigest};
}

[[nodiscard]] std::optional<PieceBackupHeader> parseHeader(const std::uint8_t* in) {
    if (std::memcmp(in, kHeadMagic.data(), kHeadMagic.size()) != 0) return std::nullopt;
    std::array<std::uint64_t, 9> n{};
    for (std::size_t i = 0; i < n.size(); ++i) {
        n[i] = getLittle(in + kHeadMagic.size() + i * kNumber);
    }
    PieceBackupHeader h;
    h.device = n[0];
    h.inode = n[1];
    h.oldSize = signedOf(n[2]);
    h.newSize = signedOf(n[3]);
    h.mode = static_cast<std::uint32_t>(n[4] & 07777);
    h.modifiedSeconds = signedOf(n[5]);
    h.modifiedNanoseconds = signedOf(n[6]);
    h.madeNanoseconds = signedOf(n[7]);
    h.grownDigest = n[8];
    if (h.oldSize < 0 || h.newSize < 0 || n[4] > 07777) return std::nullopt;
    return h;
}

// Reads a backup from its start, feeding every byte to a digest; a read past the end or a
// failed read stops it.
class Reader {
public:
    explicit Reader(int fd) : fd_(fd) {}

    [[nodiscard]] bool read(std::uint8_t* out, std::size_t count, bool digested = true) {
        if (!ok()) return false;
        const ssize_t got = readFullyAt(fd_, out, count, static_cast<off_t>(at_));
        if (got < 0) {
            error_ = errno != 0 ? errno : EIO;
            return false;
        }
        if (static_cast<std::size_t>(got) != count) {
            short_ = true;
            return false;
        }
        if (digested) digest_.add({out, count});
        at_ += static_cast<std::int64_t>(count);
        return true;
    }
    [[nodiscard]] bool number(std::uint64_t& value) {
        std::array<std::uint8_t, kNumber> bytes{};
        if (!read(bytes.data(), bytes.size())) return false;
        value = getLittle(bytes.data());
        return true;
    }
    // Over `count` bytes, which are digested all the same.
    [[nodiscard]] bool skip(std::int64_t count) {
        std::vector<std::uint8_t> piece(
            static_cast<std::size_t>(std::min<std::int64_t>(count, kBufferBytes)));
        for (std::int64_t left = count; left > 0;) {
            const auto n = static_cast<std::size_t>(std::min<std::int64_t>(left, kBufferBytes));
            if (!read(piece.data(), n)) return false;
            left -= static_cast<std::int64_t>(n);
        }
        return true;
    }

    [[nodiscard]] bool ok() const { return error_ == 0 && !short_; }
    [[nodiscard]] int error() const { return error_; }
    [[nodiscard]] std::int64_t at() const { return at_; }
    [[nodiscard]] std::uint64_t digest() const { return digest_.value(); }

private:
    int fd_;
    std::int64_t at_ = 0;
    int error_ = 0;
    bool short_ = false;
    FileDigest digest_;
};

[[nodiscard]] bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes `path` if it still names the file open as `fd`.
[[nodiscard]] bool removeIfStill(const std::string& path, int fd) {
    struct stat open {};
    struct stat named {};
    if (::fstat(fd, &open) != 0 || ::lstat(path.c_str(), &named) != 0 || !sameFile(open, named)) {
        return false;
    }
    return ::unlink(path.c_str()) == 0;
}

void syncFolderOf(const std::string& path) {
    const int folder =
        ::open(splitPath(path).directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    (void)syncFile(folder);
    ::close(folder);
}

// A backup a save of this user's made, open for reading and locked against every other process;
// -1 when it is not one (gone, another user's, another mode), or (`busy`) a save holds it.
[[nodiscard]] int openBackup(const std::string& path, bool& busy) {
    busy = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() ||
        (info.st_mode & 07777) != kCopyMode) {
        ::close(fd);
        return -1;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        busy = true;
        ::close(fd);
        return -1;
    }
    return fd;
}

[[nodiscard]] int openFolderOf(const std::string& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 || errno != EACCES) return fd;
    return ::open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// The file `name` stands for, open for reading and writing; -1 with errno set when it cannot be.
[[nodiscard]] int openTarget(const std::string& name) {
    const auto file = fileInFolder(name);
    if (!file) {
        errno = ENOENT;
        return -1;
    }
    const int folder = openFolderOf(file->directory);
    if (folder < 0) return -1;
    const int fd = ::openat(folder, file->base.c_str(),
                            O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    const int error = errno;
    ::close(folder);
    if (fd < 0) {
        errno = error;
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

}  // namespace

PieceBackupWriter::PieceBackupWriter(int fd, std::span<const std::uint8_t> content)
    : fd_(fd), content_(content) {}

bool PieceBackupWriter::begin(PieceBackupHeader header) {
    const auto newSize = static_cast<std::int64_t>(content_.size());
    header.newSize = newSize;
    header.grownDigest = digestOf(header.oldSize < newSize
                                      ? content_.subspan(static_cast<std::size_t>(header.oldSize))
                                      : std::span<const std::uint8_t>{});
    header_ = header;
    buffer_.reserve(kBufferBytes);
    if (!put({reinterpret_cast<const std::uint8_t*>(kHeadMagic.data()), kHeadMagic.size()})) {
        return false;
    }
    for (const std::uint64_t n : headerNumbers(header_)) {
        if (!putNumber(n)) return false;
    }
    return true;
}

bool PieceBackupWriter::add(std::int64_t offset, std::span<const std::uint8_t> old) {
    const auto length = static_cast<std::int64_t>(old.size());
    if (length == 0) return true;
    // Pieces overlapping or out of order would be put back, and judged after a crash, wrongly.
    assert(pieces_.empty() || offset >= pieces_.back().offset + pieces_.back().length);
    if (!putNumber(unsignedOf(offset)) || !putNumber(unsignedOf(length))) return false;
    const std::int64_t end = offset + length;
    for (std::int64_t page = offset / kBackupPage * kBackupPage; page < end; page += kBackupPage) {
        const std::int64_t from = std::max(offset, page);
        const std::int64_t to = std::min(end, header_.newSize);
        const std::int64_t pageTo = std::min(to, page + kBackupPage);
        const auto fresh = pageTo > from ? content_.subspan(static_cast<std::size_t>(from),
                                                            static_cast<std::size_t>(pageTo - from))
                                         : std::span<const std::uint8_t>{};
        if (!putNumber(digestOf(fresh))) return false;
    }
    pieces_.push_back({offset, length, written_ + static_cast<std::int64_t>(buffer_.size())});
    return put(old);
}

bool PieceBackupWriter::finish() {
    if (!put({reinterpret_cast<const std::uint8_t*>(kTailMagic.data()), kTailMagic.size()}) ||
        !putNumber(pieces_.size())) {
        return false;
    }
    std::array<std::uint8_t, kNumber> sum{};
    putLittle(sum.data(), digest_.value());
    buffer_.insert(buffer_.end(), sum.begin(), sum.end());
    return flush();
}

bool PieceBackupWriter::put(std::span<const std::uint8_t> bytes) {
    digest_.add(bytes);
    if (buffer_.size() + bytes.size() <= kBufferBytes) {
        buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
        return true;
    }
    if (!flush()) return false;
    if (bytes.size() < kBufferBytes) {
        buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
        return true;
    }
    for (std::size_t at = 0; at < bytes.size(); at += kBufferBytes) {
        const auto part = bytes.subspan(at, std::min(kBufferBytes, bytes.size() - at));
        if (!writeAll(fd_, part)) return false;
        written_ += static_cast<std::int64_t>(part.size());
        stream();
    }
    return true;
}

bool PieceBackupWriter::putNumber(std::uint64_t value) {
    std::array<std::uint8_t, kNumber> bytes{};
    putLittle(bytes.data(), value);
    return put(bytes);
}

bool PieceBackupWriter::flush() {
    if (buffer_.empty()) return true;
    if (!writeAll(fd_, buffer_)) return false;
    written_ += static_cast<std::int64_t>(buffer_.size());
    buffer_.clear();
    stream();
    return true;
}

// The backup is read again only if the file must be put back: each MiB goes to the disk as the
// next is written, and its pages then serve the next instead of a fresh page for every byte
// (which may cost a fault of the machine below each). The caller's flush at the end is what
// makes it last; these only start it early.
void PieceBackupWriter::stream() {
    if (written_ > streamed_) {
        (void)::sync_file_range(fd_, streamed_, written_ - streamed_, SYNC_FILE_RANGE_WRITE);
    }
    if (streamed_ > dropped_) {
        (void)::sync_file_range(
            fd_, dropped_, streamed_ - dropped_,
            SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
        (void)::posix_fadvise(fd_, dropped_, streamed_ - dropped_, POSIX_FADV_DONTNEED);
        dropped_ = streamed_;
    }
    streamed_ = written_;
}

ReadBackup readPieceBackup(int fd) {
    ReadBackup result;
    Reader in(fd);
    std::array<std::uint8_t, kHeaderBytes> head{};
    if (!in.read(head.data(), head.size())) {
        result.error = in.error();
        return result;
    }
    const auto header = parseHeader(head.data());
    if (!header) return result;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        result.error = errno;
        return result;
    }
    PieceBackup backup;
    backup.header = *header;
    std::int64_t end = 0;  // of the pieces so far, in the file
    for (;;) {
        std::array<std::uint8_t, kNumber> mark{};
        if (!in.read(mark.data(), mark.size())) break;
        if (std::memcmp(mark.data(), kTailMagic.data(), kTailMagic.size()) == 0) {
            std::uint64_t count = 0;
            const bool counted = in.number(count);
            const std::uint64_t expected = in.digest();
            std::array<std::uint8_t, kNumber> sum{};
            if (!counted || count != backup.pieces.size() ||
                !in.read(sum.data(), sum.size(), false) || getLittle(sum.data()) != expected ||
                in.at() != info.st_size) {
                break;
            }
            result.backup = std::move(backup);
            return result;
        }
        const std::int64_t offset = signedOf(getLittle(mark.data()));
        std::uint64_t rawLength = 0;
        if (!in.number(rawLength)) break;
        const std::int64_t length = signedOf(rawLength);
        // In order, apart, inside the old length, and no larger than what the backup holds.
        if (offset < end || length < 1 || length > info.st_size ||
            offset > backup.header.oldSize - length) {
            break;
        }
        const std::int64_t pages = pagesOf(offset, length);
        bool read = true;
        for (std::int64_t i = 0; read && i < pages; ++i) {
            std::uint64_t digest = 0;
            read = in.number(digest);
            backup.pageDigests.push_back(digest);
        }
        if (!read) break;
        backup.pieces.push_back({offset, length, in.at()});
        if (!in.skip(length)) break;
        end = offset + length;
    }
    result.error = in.error();
    return result;
}

std::optional<Standing> standingOf(int file, int backupFd, const PieceBackup& backup) {
    const PieceBackupHeader& h = backup.header;
    struct stat info {};
    if (::fstat(file, &info) != 0) return std::nullopt;
    if (info.st_dev != h.device || info.st_ino != h.inode) return Standing::Other;
    const std::int64_t size = info.st_size;
    // A growing rewrite lengthens the file write by write; a shrinking one cuts it at once.
    const bool lengthFits = h.newSize >= h.oldSize ? size >= h.oldSize && size <= h.newSize
                                                   : size == h.oldSize || size == h.newSize;
    if (!lengthFits) return Standing::Other;
    bool allOld = size == h.oldSize;
    bool allNew = size == h.newSize;
    std::vector<std::uint8_t> now(static_cast<std::size_t>(kBackupPage));
    std::vector<std::uint8_t> old(static_cast<std::size_t>(kBackupPage));
    std::size_t digest = 0;
    for (const BackedPiece& p : backup.pieces) {
        const std::int64_t end = p.offset + p.length;
        for (std::int64_t page = p.offset / kBackupPage * kBackupPage; page < end;
             page += kBackupPage, ++digest) {
            const std::int64_t from = std::max(p.offset, page);
            const std::int64_t to = std::min(end, page + kBackupPage);
            const std::int64_t present = std::min(to, size);
            if (present <= from) {
                // Cut away: only the new length does that, and only past it.
                if (from < h.newSize) return Standing::Other;
                allOld = false;
                continue;
            }
            const auto n = static_cast<std::size_t>(present - from);
            if (digest >= backup.pageDigests.size()) return Standing::Other;
            if (readFullyAt(file, now.data(), n, static_cast<off_t>(from)) !=
                    static_cast<ssize_t>(n) ||
                readFullyAt(backupFd, old.data(), n,
                            static_cast<off_t>(p.at + (from - p.offset))) !=
                    static_cast<ssize_t>(n)) {
                if (errno == 0) errno = EIO;
                return std::nullopt;
            }
            const bool isOld = std::memcmp(now.data(), old.data(), n) == 0;
            const bool isNew = present == std::min(to, std::max(from, h.newSize)) &&
                               digestOf({now.data(), n}) == backup.pageDigests[digest];
            if (!isOld && !isNew) return Standing::Unsure;
            allOld = allOld && isOld && present == to;
            allNew = allNew && isNew;
        }
    }
    if (allOld) return Standing::Old;
    if (allNew && h.newSize > h.oldSize) {
        std::vector<std::uint8_t> grown(kBufferBytes);
        FileDigest sum;
        for (std::int64_t at = h.oldSize; at < h.newSize;) {
            const auto n = static_cast<std::size_t>(
                std::min<std::int64_t>(h.newSize - at, static_cast<std::int64_t>(grown.size())));
            if (readFullyAt(file, grown.data(), n, static_cast<off_t>(at)) !=
                static_cast<ssize_t>(n)) {
                if (errno == 0) errno = EIO;
                return std::nullopt;
            }
            sum.add({grown.data(), n});
            at += static_cast<std::int64_t>(n);
        }
        allNew = sum.value() == h.grownDigest;
    }
    return allNew ? Standing::New : Standing::Between;
}

bool putBackPieces(int file, int backupFd, const PieceBackupHeader& header,
                   std::span<const BackedPiece> pieces) {
    if (!truncateTo(file, header.oldSize)) return false;
    std::int64_t largest = 0;
    for (const BackedPiece& p : pieces) largest = std::max(largest, p.length);
    std::vector<std::uint8_t> buffer(
        static_cast<std::size_t>(std::min<std::int64_t>(largest, kBufferBytes)));
    bool touched = false;
    for (const BackedPiece& p : pieces) {
        for (std::int64_t done = 0; done < p.length;) {
            const auto n = static_cast<std::size_t>(
                std::min<std::int64_t>(p.length - done, static_cast<std::int64_t>(buffer.size())));
            if (readFullyAt(backupFd, buffer.data(), n, static_cast<off_t>(p.at + done)) !=
                static_cast<ssize_t>(n)) {
                if (errno == 0) errno = EIO;
                return false;
            }
            if (!writeAllAt(file, {buffer.data(), n}, static_cast<off_t>(p.offset + done),
                            touched)) {
                return false;
            }
            done += static_cast<std::int64_t>(n);
        }
    }
    // As it stood: a save of the document it was loaded for sees no other program's change.
    const timespec times[2] = {{0, UTIME_OMIT},
                               {header.modifiedSeconds, header.modifiedNanoseconds}};
    (void)::futimens(file, times);
    return syncFile(file);
}

std::vector<InterruptedSave> finishInterruptedSaves(
    const std::string& name, const std::function<UnsureChoice(const std::string&)>& choose) {
    std::vector<InterruptedSave> results;
    const std::vector<OldCopy> found = findOldCopies(name, CopyKind::OldPieces);
    if (found.empty()) return results;
    struct Usable {
        std::string path;
        int fd;
        PieceBackup backup;
    };
    std::vector<Usable> usable;
    for (const OldCopy& copy : found) {
        bool busy = false;
        const int fd = openBackup(copy.path, busy);
        if (busy) results.push_back({copy.path, InterruptedSave::Outcome::InUse, {}});
        if (fd < 0) continue;
        ReadBackup read = readPieceBackup(fd);
        if (read.backup) {
            usable.push_back({copy.path, fd, std::move(*read.backup)});
            continue;
        }
        if (read.error != 0) {
            results.push_back(
                {copy.path, InterruptedSave::Outcome::Kept, reason::forError(read.error)});
        } else if (removeIfStill(copy.path, fd)) {
            results.push_back({copy.path, InterruptedSave::Outcome::Finished, {}});
        }
        ::close(fd);
    }
    // The newest first: each one undone leaves the file as the one before it found it.
    std::stable_sort(usable.begin(), usable.end(), [](const Usable& a, const Usable& b) {
        return a.backup.header.madeNanoseconds > b.backup.header.madeNanoseconds;
    });
    const int file = usable.empty() ? -1 : openTarget(name);
    const int openError = errno;
    for (Usable& u : usable) {
        InterruptedSave done{u.path, InterruptedSave::Outcome::Kept, {}};
        int error = 0;  // of the last standingOf that failed
        const auto stand = [&]() -> std::optional<Standing> {
            if (file < 0) return std::nullopt;
            std::optional<Standing> s = standingOf(file, u.fd, u.backup);
            if (!s) error = errno;
            return s;
        };
        std::optional<Standing> standing = stand();
        UnsureChoice choice = UnsureChoice::PutBack;
        // Asked with the ending signals free: the question may wait for the user for long.
        if (standing == Standing::Unsure) choice = choose(u.path);
        const EndingSignalsHeld held;
        // Meanwhile another program may have written the file: what is done follows it as it is
        // now, and the answer only where it is still neither old nor new.
        if (standing == Standing::Unsure) standing = stand();
        if (standing != Standing::Unsure) choice = UnsureChoice::PutBack;
        if (file < 0) {
            done.failure = reason::forError(openError);
        } else if (!standing) {
            done.failure = reason::forError(error);
        } else if (*standing == Standing::Other) {
            done.failure = reason::kChangedSinceSave;
        } else if (choice == UnsureChoice::Later) {
            done.outcome = InterruptedSave::Outcome::Postponed;
        } else {
            const bool putBack = *standing == Standing::Between ||
                                 (*standing == Standing::Unsure && choice == UnsureChoice::PutBack);
            if (putBack && !putBackPieces(file, u.fd, u.backup.header, u.backup.pieces)) {
                done.failure = reason::forError(errno);
            } else {
                struct stat info {};
                if (putBack && ::fstat(file, &info) == 0 &&
                    (info.st_mode & 07777) != u.backup.header.mode) {
                    (void)::fchmod(file, u.backup.header.mode);
                }
                if (removeIfStill(u.path, u.fd)) {
                    done.outcome = putBack ? InterruptedSave::Outcome::PutBack
                                   : *standing == Standing::Unsure
                                       ? InterruptedSave::Outcome::LeftAsIs
                                       : InterruptedSave::Outcome::Finished;
                    syncFolderOf(u.path);
                } else {
                    done.failure = reason::forError(errno);
                }
            }
        }
        results.push_back(std::move(done));
        ::close(u.fd);
    }
    if (file >= 0) ::close(file);
    return results;
}

void dropStaleBackups(const std::string& name, std::uint64_t device, std::uint64_t inode) {
    for (const OldCopy& copy : findOldCopies(name, CopyKind::OldPieces)) {
        bool busy = false;
        const int fd = openBackup(copy.path, busy);
        if (fd < 0) continue;
        std::array<std::uint8_t, kHeaderBytes> head{};
        const auto header =
            readFullyAt(fd, head.data(), head.size(), 0) == static_cast<ssize_t>(head.size())
                ? parseHeader(head.data())
                : std::nullopt;
        if (header && header->device == device && header->inode == inode &&
            removeIfStill(copy.path, fd)) {
            syncFolderOf(copy.path);
        }
        ::close(fd);
    }
}

}  // namespace veldran
