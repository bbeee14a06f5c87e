// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Searching the buffer for a byte pattern, forward from the cursor and round past the end.

#include <cstdint>
#include <optional>
#include <span>

namespace veldran {

// The first position p after `start` (taken modulo the buffer's size) whose bytes, read round
// from the last byte to the first, are `pattern`: p = start + 1, ..., N - 1, 0, ..., start - 1.
// The start itself is never a match, so a one-byte buffer never matches. A match may run past
// the end and on from byte 0, for a pattern longer than the buffer more than once.
// Nothing for an empty buffer or an empty pattern.
[[nodiscard]] std::optional<std::int64_t> findFrom(std::span<const std::uint8_t> buffer,
                                                   std::int64_t start,
                                                   std::span<const std::uint8_t> pattern);

}  // namespace veldran
