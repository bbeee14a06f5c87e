// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A file's extended attributes (user attributes, ACLs, file capabilities, security labels), read
// and set whole through its descriptor, so that a new file can be given what the old one had.

#include <optional>
#include <string>
#include <vector>

namespace veldran {

struct Attribute {
    std::string name;
    std::vector<char> value;
};

// Names of the file's extended attributes; none on a file system without them.
[[nodiscard]] std::optional<std::vector<std::string>> attributeNames(int fd);
// Every extended attribute with its value, or nothing if one cannot be read.
[[nodiscard]] std::optional<std::vector<Attribute>> readAttributes(int fd);
// Makes the file's attributes exactly `attributes`: a new file may have gained some of its own,
// such as an ACL from the folder's default ACL.
[[nodiscard]] bool setAttributes(int fd, const std::vector<Attribute>& attributes);
// Sets again, as far as the user may, those of `attributes` that the file has lost (a write
// drops file capabilities); the others are left as they are.
void putBackMissingAttributes(int fd, const std::vector<Attribute>& attributes);

}  // namespace veldran
