// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>

namespace veldran {

// A 24-bit colour written 0xBBGGRR (blue in the high byte).
using Colour = std::uint32_t;

}  // namespace veldran
