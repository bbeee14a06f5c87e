// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <vector>

class QMimeData;

namespace veldran {

// The local files of a drop, as localFilesFromUriList gives them; empty when it carries no list
// of files.
[[nodiscard]] std::vector<std::string> droppedLocalFiles(const QMimeData& data);

}  // namespace veldran
