// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The old bytes of the pieces that a rewrite in place changes, kept in a file of their own (named
// as OldCopies.h says), complete and on disk before the first byte of the file changes, removed
// once the new bytes are on disk. From it the file is put back exactly as it was: by the save
// itself after a failed write, and by the next open after a kill, a crash or a power cut.
//
// Its layout, little-endian:
//   header   "VLDRPCS1"; the file's device and inode; its old and new length; its old mode and
//            modification time; when the backup was made; a digest of the new bytes past the old
//            length
//   pieces   each: its offset and length in the file, then a digest of the new bytes of each of
//            its pages (the part of the page inside the piece and inside the new length), then
//            its old bytes
//   trailer  "VLDREND1", the number of pieces, a digest of everything before the digest
// A backup whose trailer is missing or whose digest fails was never complete, so the rewrite
// that made it never began: a rewrite starts only once its backup is flushed with its folder.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/FileDigest.h"

namespace veldran {

// The grain of what a rewrite compares, backs up and writes, and of the digests that tell, after
// a crash, which of its pages the file holds old and which new.
inline constexpr std::int64_t kBackupPage = 4096;

struct PieceBackupHeader {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t oldSize = 0;
    std::int64_t newSize = 0;
    std::uint32_t mode = 0;  // the permission bits, set-ID bits among them
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::int64_t madeNanoseconds = 0;  // since the epoch: the newest of several is undone first
    std::uint64_t grownDigest = 0;     // of the new bytes [oldSize, newSize)
};

struct BackedPiece {
    std::int64_t offset = 0;  // in the file
    std::int64_t length = 0;
    std::int64_t at = 0;  // where its old bytes start in the backup
};

// Writes the backup of a rewrite into an empty file, piece by piece as the rewrite finds them,
// each piece's new bytes taken from `content`, the file's whole new content. Large pieces go to
// the disk as they are written; finish() leaves the flush to the caller.
class PieceBackupWriter {
public:
    PieceBackupWriter(int fd, std::span<const std::uint8_t> content);

    // The header; `grownDigest` is worked out here.
    [[nodiscard]] bool begin(PieceBackupHeader header);
    // The old bytes of [offset, offset + old.size()), within the old length, after the pieces
    // before it.
    [[nodiscard]] bool add(std::int64_t offset, std::span<const std::uint8_t> old);
    [[nodiscard]] bool finish();

    [[nodiscard]] const PieceBackupHeader& header() const { return header_; }
    [[nodiscard]] const std::vector<BackedPiece>& pieces() const { return pieces_; }

private:
    [[nodiscard]] bool put(std::span<const std::uint8_t> bytes);
    [[nodiscard]] bool putNumber(std::uint64_t value);
    [[nodiscard]] bool flush();
    void stream();

    int fd_;
    std::span<const std::uint8_t> content_;
    PieceBackupHeader header_;
    FileDigest digest_;
    std::vector<std::uint8_t> buffer_;
    std::int64_t written_ = 0;   // bytes handed to the file so far
    std::int64_t streamed_ = 0;  // of which the disk has been asked to take this many
    std::int64_t dropped_ = 0;   // and this many are on disk and out of the cache
    std::vector<BackedPiece> pieces_;
};

struct PieceBackup {
    PieceBackupHeader header;
    std::vector<BackedPiece> pieces;
    std::vector<std::uint64_t> pageDigests;  // piece after piece, page after page
};

// A backup read whole and checked.
struct ReadBackup {
    std::optional<PieceBackup> backup;  // nothing: incomplete or damaged, or unreadable
    int error = 0;                      // unreadable: the read's errno
};
[[nodiscard]] ReadBackup readPieceBackup(int fd);

// How the file stands against its backup: exactly as before the rewrite, exactly as after it,
// part way (every page of the pieces old or new, at a length the rewrite passes through), the
// same file at such a length with a page that is neither (torn by a write cut short, or changed
// by another program since), or in a way no part of the rewrite leaves it (another file now, or
// another length).
enum class Standing { Old, New, Between, Unsure, Other };
// Nothing when the file or the backup cannot be read; errno says why.
[[nodiscard]] std::optional<Standing> standingOf(int file, int backupFd, const PieceBackup& backup);

// Puts the old bytes back into `file`: its old length, the pieces from `backupFd`, its old
// modification time; then flushes it. False on a failure, the backup then still needed.
[[nodiscard]] bool putBackPieces(int file, int backupFd, const PieceBackupHeader& header,
                                 std::span<const BackedPiece> pieces);

// What to do with a file that stands Unsure against a backup: put the old bytes back, leave the
// file as it is (the backup goes), or decide at a later open (both stay).
enum class UnsureChoice { PutBack, LeaveFile, Later };

// What opening a file did with a backup that an earlier save of it left.
struct InterruptedSave {
    enum class Outcome {
        PutBack,    // the file was part way: it holds its old bytes again
        Finished,   // the file was wholly old or wholly new, or the backup never complete: removed
        LeftAsIs,   // Unsure, and left so: the backup was removed
        Postponed,  // Unsure, and left for a later open with its backup
        InUse,      // a save running now holds it
        Kept,       // it could not be used; `failure` says why
    };
    std::string backup;  // its full name
    Outcome outcome = Outcome::Kept;
    std::string failure;  // in the words of FailureReason.h
};

// Deals with the backups that saves of the file `name` (its links followed) left, beside it and
// in the state folder, the newest first; none are found for a file that is not there. Where the
// file stands Unsure, `choose` is asked, with the backup's full name, and its answer applies
// only if the file still stands so afterwards. The ending signals wait while the file and the
// backups are written, not while `choose` waits for an answer.
[[nodiscard]] std::vector<InterruptedSave> finishInterruptedSaves(
    const std::string& name, const std::function<UnsureChoice(const std::string&)>& choose);

// Once a save has put new bytes into the file `name`, at `device` and `inode` before the save:
// removes the backups that earlier saves of that file kept, which the new bytes leave with nothing
// to put back. One a running save holds, or another file's, stays.
void dropStaleBackups(const std::string& name, std::uint64_t device, std::uint64_t inode);

}  // namespace veldran
