// SPDX-License-Identifier: GPL-3.0-or-later

#include "shell/EditReport.h"

#include <algorithm>

#include "core/NumberText.h"
#include "status/PointerReadout.h"
#include "view/RowRendering.h"

namespace veldran {

namespace {

// More bytes than this are told by their count: a long paste is not read out byte by byte.
constexpr std::int64_t kBytesTold = 8;

}  // namespace

std::string writtenText(const EditorState& state) {
    const std::int64_t first = state.WrittenFirst;
    const std::int64_t count =
        std::min(state.WrittenCount, state.LastIndex() - first + 1);  // a cut may follow
    std::string text = "&H" + upperHex(static_cast<std::uint64_t>(first));
    if (count > kBytesTold) {
        text += " から " + std::to_string(count) + " バイトを書き込み";
    } else {
        text += " に";
        for (std::int64_t i = 0; i < count; ++i) {
            const std::uint8_t byte = state.DataBuffer[static_cast<std::size_t>(first + i)];
            text += ' ';
            if (byte < 0x10) text += '0';
            text += upperHex(byte);
        }
        text += " を書き込み";
    }
    return text + "、" + valueText(state.ValueDelta);
}

void reportEdit(EditorState& state, Platform& platform, std::optional<std::int64_t> cursorBefore) {
    if (state.WrittenCount <= 0 || state.WrittenFirst > state.LastIndex()) return;
    if (state.ReadoutAtCursor || cursorBefore == state.WrittenFirst) caretReadout(state, platform);
    platform.window().announce(writtenText(state));
}

}  // namespace veldran
