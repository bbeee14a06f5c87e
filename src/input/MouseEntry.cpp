// SPDX-License-Identifier: GPL-3.0-or-later

#include "input/MouseEntry.h"

#include <string>
#include <vector>

#include "core/DataChange.h"
#include "core/LoadedBytes.h"
#include "core/Markers.h"
#include "core/NumberText.h"
#include "core/Rounding.h"
#include "platform/CodePage932.h"
#include "view/RowRendering.h"

namespace veldran {
namespace {

// Writes bytes from p upwards, one journaled change each, stopping at the end of the buffer.
// The journal's room comes first: a long text must not stop half written.
void writeBytes(EditorState& state, std::int64_t p, const std::vector<std::uint8_t>& bytes) {
    state.UndoStack.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::int64_t a = p + static_cast<std::int64_t>(i);
        if (a > state.LastIndex()) break;
        DataChange(state, a, bytes[i]);
    }
}

// Ends the handler early when false: an empty answer or a number out of range.
bool runEntryDialog(EditorState& state, Platform& platform, std::int64_t p) {
    // The byte proposed is the file's, also where the load has not got to yet.
    bringInThrough(state, p);
    const std::string answer =
        platform.dialogs().inputBox("正の数値以外の時は文字として認識されます", "データ入力",
                                    std::to_string(state.DataBuffer[static_cast<std::size_t>(p)]));
    if (answer.empty()) return false;
    if (!writeEntry(state, p, answer)) {
        platform.beep().beep();
        GraphChange(state, platform);
        return false;
    }
    return true;
}

}  // namespace

bool writeEntry(EditorState& state, std::int64_t p, const std::string& answer) {
    const double number = numericPrefix(answer);
    const std::optional<std::int32_t> n = roundHalfEven32(number);
    const bool isNumber = (n ? *n != 0 : number != 0) || answer == "0";
    if (!isNumber) {
        writeBytes(state, p, CodePage932::instance().encodeUtf8(answer));
        return true;
    }
    if (!n || *n < 0 || *n > 0xFFFFFF) return false;
    const auto v = static_cast<std::uint32_t>(*n);
    std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(v & 0xFF)};
    if (v > 0xFF) bytes.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    if (v > 0xFFFF) bytes.push_back(static_cast<std::uint8_t>(v >> 16));
    writeBytes(state, p, bytes);
    return true;
}

void bgWork_MouseDown(EditorState& state, Platform& platform, int Button, int Shift) {
    const std::int64_t p = state.PointerAddress;
    if (p < 0 || p > state.LastIndex()) return;
    switch (Button) {
        case kButtonLeft:
            if (Shift == kShiftMask) {
                setSelectionEnd(state);
            } else {
                setCursor(state);
            }
            break;
        case kButtonMiddle:
            clearMarkers(state);
            break;
        case kButtonRight:
            if (!runEntryDialog(state, platform, p)) return;
            break;
        default:
            break;
    }
    GraphChange(state, platform);
}

void openEntryDialog(EditorState& state, Platform& platform, std::int64_t p) {
    if (runEntryDialog(state, platform, p)) GraphChange(state, platform);
}

void bgWork_DblClick(EditorState& state, Platform& platform) {
    clearMarkers(state);
    GraphChange(state, platform);
}

}  // namespace veldran
