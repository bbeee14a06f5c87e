#pragma once

#include <cstdint>

#include "core/EditorState.h"

namespace veldran {

// The one edit primitive: journals the old byte for undo, moves ValueDelta and writes the byte.
// Callers keep 0 <= DataAddress <= LastIndex; an index outside it is ignored.
void DataChange(EditorState& state, std::int32_t DataAddress, std::uint8_t ChangeValue);

}  // namespace veldran
