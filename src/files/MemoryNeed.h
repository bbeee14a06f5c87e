// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Whether a document of a given size fits in what the machine can still hold, asked before any
// of it is read, so that a file too large is refused at once instead of the process being
// killed half way through its load.

#include <cstdint>
#include <string>

#include "platform/MemoryRoom.h"

namespace veldran {

// Kept free for what the program needs beside the document: its window, fonts and glyphs, the
// journals, the loader's threads, a copy or paste of a modest selection.
inline constexpr std::int64_t kProgramReserve = std::int64_t{256} << 20;

// `bytes` more for the document leave the program its reserve within `room`.
[[nodiscard]] bool fitsInMemory(std::int64_t bytes, const MemoryRoom& room);

// The line beneath the open failure for a file of `fileBytes` that does not fit `room`.
[[nodiscard]] std::string noRoomReason(std::int64_t fileBytes, const MemoryRoom& room);
// The same where the memory was refused although it seemed to be there.
[[nodiscard]] std::string noMemoryReason(std::int64_t fileBytes);

// A size for people: "1.50 TiB", "8.00 GiB", "512.0 MiB", "300 バイト", rounded up or down.
[[nodiscard]] std::string sizeText(std::int64_t bytes, bool roundUp);

}  // namespace veldran
