// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Work over hundreds of megabytes, cut into pieces that are done side by side on threads that
// live for one call: the caller's thread does the first piece, one thread of the call's own each
// other piece, and the call returns when all are done. The threads touch only what `work` is
// given for their piece (a part of a block to read, a part of a block to write); where a thread
// cannot start, the caller's thread does its piece as well.

#include <cstddef>
#include <functional>

namespace veldran {

// How many pieces `bytes` of work are worth: one below some MiB, more as far as the machine's
// cores make them faster.
[[nodiscard]] std::size_t bulkPieces(std::size_t bytes);

// Calls work(0) to work(count - 1), each once, side by side; `work` must not throw.
void forEachPiece(std::size_t count, const std::function<void(std::size_t)>& work);

}  // namespace veldran
