// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The data inspector: what the bytes from one address read as, integers of 1 to 8 bytes in both
// byte orders, floating-point numbers, and the characters that start there.

#include <cstdint>
#include <span>
#include <vector>

#include "core/EditorState.h"
#include "platform/Platform.h"

namespace veldran {

// The lines for the bytes from `address`: `bytes` holds those that remain there, of which the
// first 8 are read. A value that needs more bytes than remain says how many do. With no address
// (-1) every value is empty.
[[nodiscard]] std::vector<InspectorRow> inspectorRows(std::int64_t address,
                                                      std::span<const std::uint8_t> bytes);

// The inspector's lines for the cursor's byte, or for the byte under the pointer while there is
// no cursor. Does nothing while the inspector is not shown.
void showInspector(EditorState& state, Platform& platform);

}  // namespace veldran
