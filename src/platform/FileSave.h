// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Saving a file: the new bytes become the whole content, or the old content stays as it was.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/FileIdentity.h"
#include "platform/WrittenPages.h"

namespace veldran {

// What the caller knows of how the new bytes differ from the file's: the file as it stood when
// it last held the same bytes as they (its load or last save), and the ranges written since.
struct KnownChanges {
    FileIdentity file;
    std::vector<FileRange> written;  // in order, apart
};

// One save of one file, in two steps, so that the caller can say that the file is being written
// only once it can be. A symbolic link is followed to its target and stays a link.
//
// An existing file is replaced by a new file written beside it and renamed over it, so the old
// content stays whole until the rename. Where that new file could not keep the old one's owner,
// group, mode, hard links or extended attributes (ACLs among them), or the folder takes no new
// entry, the file is rewritten in place instead: only the pages that differ, once a backup of
// their old bytes (and of an end the new length cuts off) lies flushed beside it, or in the
// user's state folder where the file's own folder takes no new entry (PieceBackup.h). Where the
// caller knows what it changed (KnownChanges) and the file still stands as it then did (device,
// inode, length and modification time) at the new length, only the pages it changed are
// compared; otherwise the whole file is. The backup
// goes when the file is whole again, and stays only if the old bytes could not be put back after
// a failed write; keptBackup() then names it, and the next open of the file puts them back
// (finishInterruptedSaves), as it does after a kill or a power cut.
//
// From open to the end of the save the ending signals wait (EndingSignals.h): the file is left
// exactly old or exactly new, with nothing beside it, before one of them ends the program.
class FileSave {
public:
    FileSave(const FileSave&) = delete;
    FileSave& operator=(const FileSave&) = delete;
    FileSave(FileSave&& other) noexcept;
    FileSave& operator=(FileSave&& other) noexcept;
    // A save opened and never written leaves the file as it was and nothing beside it.
    ~FileSave();

    // Checks that `name` is a regular file the user may write, or an absent one in a folder that
    // exists, and makes what the writing needs. Nothing visible changes when this fails;
    // `failure` then says why, in the words of FailureReason.h.
    [[nodiscard]] static std::optional<FileSave> open(const std::string& name,
                                                      std::string& failure);
    [[nodiscard]] static std::optional<FileSave> open(const std::string& name);

    // Puts exactly `bytes` into the file as its whole content and flushes them to disk, or
    // leaves the old content and returns false. Ends the save either way.
    [[nodiscard]] bool write(std::span<const std::uint8_t> bytes,
                             const KnownChanges* known = nullptr);

    // After a failed write: the full name of the backup of the old bytes that could not be put
    // back, which then holds the only old bytes of the pages written; empty when there is none.
    [[nodiscard]] const std::string& keptBackup() const { return keptBackup_; }
    // After a failed write: why, in the words of FailureReason.h.
    [[nodiscard]] const std::string& failure() const { return failure_; }

private:
    class State;
    explicit FileSave(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
    std::string keptBackup_;
    std::string failure_;
};

// FileSave::open and write in one: the file holds exactly `bytes`, or is left untouched and the
// result is false.
[[nodiscard]] bool replaceFileContents(const std::string& name,
                                       std::span<const std::uint8_t> bytes);

}  // namespace veldran
