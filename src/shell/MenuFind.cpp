// SPDX-License-Identifier: GPL-3.0-or-later

#include "shell/MenuFind.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/Markers.h"
#include "core/NumberText.h"
#include "core/Search.h"
#include "platform/CodePage932.h"
#include "platform/ProcessInfo.h"
#include "shell/MenuTree.h"
#include "status/PointerReadout.h"
#include "view/BringIn.h"
#include "view/GridLayout.h"
#include "view/RowRendering.h"

namespace veldran {
namespace {

// The pattern that find next repeats: the last text's Shift_JIS bytes or the last byte pattern.
BytePattern lastPattern(const EditorState& state) {
    if (state.LastFind == FindKind::Bytes) return state.FindBytes;
    return BytePattern::exactly(CodePage932::instance().encodeUtf8(state.FindText));
}

// Looks for the last search's pattern from the cursor in `direction` and shows what it found.
void findAndShow(EditorState& state, Platform& platform, SearchDirection direction) {
    if (state.LastFind == FindKind::Text && state.FindText.empty()) return;
    const Marker& cursor = state.Markers[0];
    std::int64_t start = cursor.Active ? markerIndex(state, cursor) : 0;
    // A byte search with no cursor covers the whole buffer from its first byte, or backwards
    // from its last: a file's signature lies at byte 0. The text search keeps its rule.
    StartPosition from = StartPosition::Skipped;
    if (!cursor.Active && state.LastFind == FindKind::Bytes) {
        from = StartPosition::Tried;
        if (direction == SearchDirection::Backward) start = state.LastIndex();
    }
    const BytePattern pattern = lastPattern(state);
    const BusyPointer busy(platform.window(),
                           static_cast<std::size_t>(state.LastIndex()) + 1 >= kBusyWorkBytes);
    // The scan may read any byte: the file comes in whole first, so no zero of a byte that has
    // not arrived yet stands in for it.
    bringInShowingBusy(state, platform, state.LastIndex());
    const auto bytes = state.DataBuffer.bytes();

    const std::optional<std::int64_t> p = findFrom(bytes, start, pattern, direction, from);
    if (!p) {
        platform.messageBox().show("見つかりません", kProgramTitle);
        return;
    }
    placeMatch(state, *p, static_cast<std::int64_t>(pattern.size()));
    (void)bringRowToMiddle(state, platform, state.Markers[0].Row);
    GraphChange(state, platform);
    caretReadout(state, platform);
}

}  // namespace

void findCommand(EditorState& state, Platform& platform) {
    state.FindText = platform.dialogs().inputBox("検索する文字列を入力してください。",
                                                 "データの検索", state.FindText);
    state.LastFind = FindKind::Text;
    findNextCommand(state, platform);
}

void findBytesCommand(EditorState& state, Platform& platform) {
    const std::string answer = platform.dialogs().inputBox(
        "検索するバイト列を16進数で入力してください。（例: 7F 45 4C 46、?? は任意の1バイト）",
        "バイト列の検索", bytePatternText(state.FindBytes));
    if (answer.empty()) return;  // cancelled
    std::optional<BytePattern> pattern = parseBytePattern(answer);
    if (!pattern) {
        platform.beep().beep();
        return;
    }
    state.FindBytes = std::move(*pattern);
    state.LastFind = FindKind::Bytes;
    findNextCommand(state, platform);
}

void findNextCommand(EditorState& state, Platform& platform) {
    findAndShow(state, platform, SearchDirection::Forward);
}

void findPreviousCommand(EditorState& state, Platform& platform) {
    findAndShow(state, platform, SearchDirection::Backward);
}

void goToAddressCommand(EditorState& state, Platform& platform) {
    const Marker& cursor = state.Markers[0];
    const std::int64_t at = cursor.Active ? markerIndex(state, cursor) : 0;
    const std::string answer = platform.dialogs().inputBox(
        "移動先のアドレスを入力してください。（&H で16進）", "アドレスへ移動",
        "&H" + upperHex(static_cast<std::uint64_t>(at)));
    if (answer.empty()) return;  // cancelled
    const std::optional<std::int64_t> p = addressAnswer(answer, state.LastIndex());
    if (!p) {
        platform.beep().beep();
        return;
    }
    placeMatch(state, *p, 1);
    state.Markers[1].Col = -1;
    state.Markers[1].Row = -1;
    (void)bringRowToMiddle(state, platform, state.Markers[0].Row);
    GraphChange(state, platform);
    caretReadout(state, platform);
}

void MenuFind_Click(EditorState& state, Platform& platform, int Index) {
    switch (Index) {
        case find_item::kFind:
            findCommand(state, platform);
            break;
        case find_item::kFindNext:
            findNextCommand(state, platform);
            break;
        case find_item::kGoToAddress:
            goToAddressCommand(state, platform);
            break;
        case find_item::kFindBytes:
            findBytesCommand(state, platform);
            break;
        case find_item::kFindPrevious:
            findPreviousCommand(state, platform);
            break;
        default:
            break;
    }
}

}  // namespace veldran
