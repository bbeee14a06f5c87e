// SPDX-License-Identifier: GPL-3.0-or-later

#include "status/PointerReadout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/LoadedBytes.h"
#include "core/Markers.h"
#include "core/NumberText.h"
#include "status/StatusPanels.h"
#include "view/ByteReadings.h"
#include "view/HexView.h"

namespace veldran {
namespace {

// A position in whole pixels, saturated far outside any window.
std::int32_t wholePixels(float v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<std::int32_t>(std::clamp(std::nearbyint(v), -1e9f, 1e9f));
}

// Says to a screen reader whose byte panels 9, 11 and 12 read, when that changes.
void describeReadout(EditorState& state, Platform& platform, bool atCursor) {
    if (state.ReadoutAtCursor == atCursor) return;
    state.ReadoutAtCursor = atCursor;
    StatusBar& bar = platform.statusBar();
    bar.setPanelDescription(
        9, atCursor ? "カーソル位置のアドレス（16進）" : "ポインタ位置のアドレス（16進）");
    bar.setPanelDescription(11, atCursor ? "カーソル位置の値（16進）" : "ポインタ位置の値（16進）");
    bar.setPanelDescription(12, atCursor ? "カーソル位置の値（10進）" : "ポインタ位置の値（10進）");
}

// Panel 9 holds the eight digits of any address below 4 GiB, 75 twips each; the addresses of a
// larger document need more, and the panel takes them so that an address shows whole.
void fitAddressPanel(const EditorState& state, Platform& platform) {
    constexpr std::size_t kDesignDigits = 8;
    constexpr double kDigitTwips = 75;
    const std::size_t digits =
        std::max(kDesignDigits, upperHex(static_cast<std::uint64_t>(state.LastIndex())).size());
    const int width = twipsToPixels(kDigitTwips * static_cast<double>(digits), platform.window());
    if (platform.statusBar().panelWidth(9) != width) platform.statusBar().setPanelWidth(9, width);
}

// Panels 9, 11 and 12 for the byte at `p`, which must lie within the buffer.
void showReadout(EditorState& state, Platform& platform, std::int64_t p) {
    const std::int64_t digits = std::clamp<std::int64_t>(state.DisplayDigits, 1, 4);
    const std::int64_t available = std::min<std::int64_t>(digits, state.LastIndex() - p + 1);
    bringInThrough(state, p + available - 1);
    std::uint64_t value = 0;
    for (std::int64_t k = 0; k < available; ++k) {
        value |= static_cast<std::uint64_t>(state.DataBuffer[static_cast<std::size_t>(p + k)])
                 << (8 * k);
    }

    StatusBar& bar = platform.statusBar();
    fitAddressPanel(state, platform);
    bar.setPanelText(9, upperHex(static_cast<std::uint64_t>(p)));
    // The readout's hexadecimal form is a signed 32-bit conversion: larger values overflow it.
    bar.setPanelText(11, value >= 0x80000000u ? "?" : "&H" + upperHex(value));
    bar.setPanelText(12, std::to_string(value));
}

}  // namespace

void bgWork_MouseMove(EditorState& state, Platform& platform, float x, float y) {
    const std::int32_t px = wholePixels(x);
    const std::int32_t py = wholePixels(y);
    state.PointerCol = px / state.CellWidth;
    state.PointerRow = py / state.CellHeight;
    // Far above the area, with a button held, the formula would name a byte before the first:
    // all of those are -1.
    state.PointerAddress = std::max<std::int64_t>(
        (state.TopRow + state.PointerRow) * state.Cols + state.PointerCol, -1);
    // Beside the hex pane the grid ends with the cell after the last column; what lies right of
    // it is no byte's.
    if (state.HexView && state.PointerCol > state.Cols) state.PointerAddress = -1;

    // With a button held the pointer is reported beyond the area too; the cell formula goes on
    // there. A negative cell would name a byte of another row, so it shows nothing.
    if (state.PointerCol < 0 || state.PointerRow < 0) return;
    if (state.PointerAddress < 0 || state.PointerAddress > state.LastIndex()) return;
    showReadout(state, platform, state.PointerAddress);
    describeReadout(state, platform, false);
    if (!state.Markers[0].Active) showInspector(state, platform);
}

void bgHex_MouseMove(EditorState& state, Platform& platform, float x, float y) {
    const std::int32_t px = wholePixels(x);
    const std::int32_t py = wholePixels(y);
    const HexCell at = hexCellAt(hexLayoutOf(state), px / state.CellWidth);
    state.PointerRow = py / state.CellHeight;
    if (at.part != HexPart::Pair || px < 0 || py < 0) {
        state.PointerCol = -1;
        state.PointerAddress = -1;
        return;
    }
    state.PointerCol = static_cast<std::int32_t>(at.col);
    state.PointerAddress = (state.TopRow + state.PointerRow) * state.Cols + at.col;
    if (state.PointerAddress > state.LastIndex()) return;
    showReadout(state, platform, state.PointerAddress);
    describeReadout(state, platform, false);
    if (!state.Markers[0].Active) showInspector(state, platform);
}

void caretReadout(EditorState& state, Platform& platform) {
    const Marker& cursor = state.Markers[0];
    const std::int64_t p = markerIndex(state, cursor);
    if (!cursor.Active || p < 0 || p > state.LastIndex()) return;
    showReadout(state, platform, p);
    describeReadout(state, platform, true);
}

}  // namespace veldran
