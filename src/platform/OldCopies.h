// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Where a file's old bytes are kept while a save rewrites it in place: beside the file, or, where
// the folder takes no new entry, in the user's state folder (FOLDER a digest of the file's
// folder). A save keeps the old bytes of the pieces it changes (PieceBackup.h) as
// ".NAME.veldran-pieces-XXXXXX" or "NAME.FOLDER.veldran-pieces-XXXXXX"; earlier saves kept a
// complete copy as ".NAME.veldran-old-XXXXXX" or "NAME.FOLDER.veldran-old-XXXXXX". Either goes
// once the new bytes are on disk; one that stays holds the only old bytes, and its name says
// whose they are.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veldran {

// Six letters or digits that make a name unique.
inline constexpr std::size_t kUniqueLength = 6;
// A copy of old bytes is for its user alone.
inline constexpr unsigned kCopyMode = 0600;

// "veldran-old-", which marks a complete copy of old bytes, "veldran-new-", which marks a new
// content not yet renamed over its file, and "veldran-pieces-", which marks the old bytes of the
// pieces a rewrite in place changes.
enum class CopyKind { OldBytes, NewBytes, OldPieces };

// The name of a file beside `base` that holds its old or new bytes.
[[nodiscard]] std::string besideName(const std::string& base, CopyKind kind,
                                     std::string_view unique);
// The name in the state folder of a copy of the old bytes (OldBytes or OldPieces) of `base` in
// the folder `folder` (an absolute name).
[[nodiscard]] std::string stateName(const std::string& folder, const std::string& base,
                                    std::string_view unique, CopyKind kind = CopyKind::OldBytes);
// Six random letters or digits.
[[nodiscard]] std::string uniqueLetters();
// Sixteen hexadecimal digits that stand for a folder's absolute name in names of the state
// folder; the same in every run.
[[nodiscard]] std::string folderDigest(const std::string& folder);
// A file's name cut so that `added` more characters still fit a name's limit.
[[nodiscard]] std::string cutName(const std::string& base, std::size_t added);

// Where copies go that cannot lie beside their file, and records of unsaved changes:
// $XDG_STATE_HOME/veldran, by default ~/.local/state/veldran. With `create`, the folders that are
// missing are made, for the user alone. Nothing when there is no such folder (or it cannot be
// made).
[[nodiscard]] std::optional<std::string> stateFolder(bool create);
// Its name, whether it exists or not; nothing when the user has no home folder to put it in.
[[nodiscard]] std::optional<std::string> stateFolderName();

struct OldCopy {
    std::string path;      // absolute where the folder's name could be learnt
    std::string modified;  // local time, "2026-12-21 09:41"
    std::int64_t seconds = 0;
};

// The complete copies of old bytes (or, with OldPieces, the backups of old pieces) that earlier
// saves of this user's left of the file `name` (its links followed), beside it and in the state
// folder, the oldest first: regular files of theirs with the mode kCopyMode, as a save makes
// them.
[[nodiscard]] std::vector<OldCopy> findOldCopies(const std::string& name,
                                                 CopyKind kind = CopyKind::OldBytes);

}  // namespace veldran
