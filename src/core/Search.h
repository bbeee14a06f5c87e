// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Searching the buffer for a byte pattern from the cursor, forwards round past the end or
// backwards round past the start.

#include <cstdint>
#include <optional>
#include <span>

#include "core/BytePattern.h"

namespace veldran {

enum class SearchDirection { Forward, Backward };
// Whether the start itself may be the match: the text search's start never is, while a byte
// search with no cursor starts at the first byte (backwards at the last) and may match there.
enum class StartPosition { Skipped, Tried };

// The first position p after `start` (taken modulo the buffer's size) whose bytes, read round
// from the last byte to the first, are `pattern`, its any-byte places matching every byte.
// Forwards p = start + 1, ..., N - 1, 0, ..., start - 1; backwards p = start - 1, ..., 0,
// N - 1, ..., start + 1. A match is the same either way; only the order in which positions are
// tried differs. The start itself is skipped, so that a one-byte buffer never matches, unless
// `from` says it is tried first. A match may run past the end and on from byte 0, for a pattern
// longer than the buffer more than once. Nothing for an empty buffer or an empty pattern.
[[nodiscard]] std::optional<std::int64_t> findFrom(std::span<const std::uint8_t> buffer,
                                                   std::int64_t start, const BytePattern& pattern,
                                                   SearchDirection direction,
                                                   StartPosition from = StartPosition::Skipped);

}  // namespace veldran
