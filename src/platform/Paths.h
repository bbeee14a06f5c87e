// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// File names as the bytes the file system uses.

#include <optional>
#include <string>

namespace veldran {

[[nodiscard]] inline bool holdsNul(const std::string& name) {
    return name.find('\0') != std::string::npos;
}

struct PathParts {
    std::string directory;  // "." for a bare name, "/" for a name in the root
    std::string base;
};
[[nodiscard]] PathParts splitPath(const std::string& path);

// What a symbolic link points to, as written in it; nothing when `path` is no link or cannot be
// read.
[[nodiscard]] std::optional<std::string> readLink(const std::string& path);

// The file a name stands for once every symbolic link on its last part is followed, one at a
// time, as a save must (realpath() cannot name a file that does not exist yet: a dangling link
// names the file to create, relative to the link's folder). Nothing for a loop or an error.
[[nodiscard]] std::optional<std::string> resolveLinks(const std::string& name);

// The folder and the name within it of the file that `name` stands for, its links followed as
// resolveLinks does; nothing for an empty name, one holding a NUL, one whose links cannot be
// followed, or one whose last part is no file's name ("", "." or "..").
[[nodiscard]] std::optional<PathParts> fileInFolder(const std::string& name);

// `name` within `folder`.
[[nodiscard]] inline std::string joinPath(const std::string& folder, const std::string& name) {
    return (folder == "/" ? folder : folder + '/') + name;
}

// Like mkdir -p, each folder made for the user alone; true when the folder is there.
[[nodiscard]] bool makeFolders(const std::string& path);

// The absolute name of an open folder, from the kernel; nothing where /proc is not there.
[[nodiscard]] std::optional<std::string> folderPath(int folder);

}  // namespace veldran
