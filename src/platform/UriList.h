// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace veldran {

// The local file names in a text/uri-list, as the bytes the file system uses: percent escapes
// are decoded to bytes, not to UTF-8 text, so a name that is not valid UTF-8 survives. Comment
// lines, other schemes, remote hosts and names holding a NUL are left out.
[[nodiscard]] std::vector<std::string> localFilesFromUriList(std::string_view uriList);

}  // namespace veldran
