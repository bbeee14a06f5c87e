#include "input/MouseEntry.h"

#include "core/Markers.h"
#include "view/RowRendering.h"

namespace veldran {

void bgWork_DblClick(EditorState& state, Platform& platform) {
    clearMarkers(state);
    GraphChange(state, platform);
}

}  // namespace veldran
