#include "core/DataChange.h"

#include "core/LoadedBytes.h"

namespace veldran {

void DataChange(EditorState& state, std::int32_t DataAddress, std::uint8_t ChangeValue) {
    // Callers keep their indices inside the buffer; one that does not changes nothing.
    if (DataAddress < 0 || DataAddress > state.LastIndex) return;
    if (state.Loading) bringInThrough(state, DataAddress);
    const std::uint8_t old = state.DataBuffer[static_cast<std::size_t>(DataAddress)];
    state.UndoStack.push(DataAddress, old);
    state.ValueDelta += static_cast<std::int64_t>(ChangeValue) - old;
    state.DataBuffer[static_cast<std::size_t>(DataAddress)] = ChangeValue;
}

}  // namespace veldran
