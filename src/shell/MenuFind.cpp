#include "shell/MenuFind.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/Markers.h"
#include "core/NumberText.h"
#include "core/Rounding.h"
#include "core/Search.h"
#include "platform/CodePage932.h"
#include "platform/ProcessInfo.h"
#include "shell/MenuTree.h"
#include "view/BringIn.h"
#include "view/GridLayout.h"
#include "view/RowRendering.h"

namespace veldran {
namespace {

// An answer read as the entry dialog reads it (blanks anywhere ignored; decimal, &H or &O),
// rounded half to even; nothing when it is not a number as a whole.
std::optional<std::int64_t> wholeAnswerNumber(std::string_view answer) {
    const std::optional<double> n = answerNumber(answer);
    if (!n) return std::nullopt;
    const std::optional<std::int32_t> rounded = roundHalfEven32(*n);
    if (!rounded) return std::nullopt;
    return *rounded;
}

}  // namespace

void findCommand(EditorState& state, Platform& platform) {
    state.FindText = platform.dialogs().inputBox("検索する文字列を入力してください。",
                                                 "データの検索", state.FindText);
    findNextCommand(state, platform);
}

void findNextCommand(EditorState& state, Platform& platform) {
    if (state.FindText.empty()) return;
    const Marker& cursor = state.Markers[0];
    const std::int64_t start = cursor.Active ? markerIndex(state, cursor) : 0;
    const std::vector<std::uint8_t> pattern = CodePage932::instance().encodeUtf8(state.FindText);
    const BusyPointer busy(platform.window(),
                           static_cast<std::size_t>(state.LastIndex) + 1 >= kBusyWorkBytes);
    // The scan may read any byte: the file comes in whole first, so no zero of a byte that has
    // not arrived yet stands in for it.
    bringInShowingBusy(state, platform, state.LastIndex);
    // LastIndex is trusted only as far as the block really reaches.
    const std::int64_t size = std::clamp<std::int64_t>(
        std::int64_t{state.LastIndex} + 1, 0, static_cast<std::int64_t>(state.DataBuffer.size()));
    const auto bytes = state.DataBuffer.bytes().first(static_cast<std::size_t>(size));

    const std::optional<std::int64_t> p = findFrom(bytes, start, pattern);
    if (!p) {
        platform.messageBox().show("見つかりません", kProgramTitle);
        return;
    }
    placeMatch(state, *p, static_cast<std::int64_t>(pattern.size()));
    (void)bringRowToMiddle(state, platform, state.Markers[0].Row);
    GraphChange(state, platform);
}

void goToAddressCommand(EditorState& state, Platform& platform) {
    const Marker& cursor = state.Markers[0];
    const std::int64_t at = cursor.Active ? markerIndex(state, cursor) : 0;
    const std::string answer = platform.dialogs().inputBox(
        "移動先のアドレスを入力してください。（&H で16進）", "アドレスへ移動",
        "&H" + upperHex(static_cast<std::uint64_t>(at)));
    if (answer.empty()) return;  // cancelled
    const std::optional<std::int64_t> p = wholeAnswerNumber(answer);
    if (!p || *p < 0 || *p > state.LastIndex) {
        platform.beep().beep();
        return;
    }
    placeMatch(state, *p, 1);
    state.Markers[1].Col = state.Markers[1].Row = -1;
    (void)bringRowToMiddle(state, platform, state.Markers[0].Row);
    GraphChange(state, platform);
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
        default:
            break;
    }
}

}  // namespace veldran
