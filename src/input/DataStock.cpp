#include "input/DataStock.h"

#include <optional>
#include <string>

#include "core/DataChange.h"
#include "core/Markers.h"
#include "platform/CodePage932.h"
#include "platform/Utf.h"

namespace veldran {
namespace {

// The selection's text, or nothing when there is no selection or none of it is in the buffer.
std::optional<std::u16string> selectionText(EditorState& state) {
    if (!state.Markers[1].Active) return std::nullopt;
    hideSelectionEnd(state);
    const ByteRange r = selectionRangeInBuffer(state);
    if (r.count == 0) return std::nullopt;
    return CodePage932::instance().decode(state.DataBuffer.bytes().subspan(
        static_cast<std::size_t>(r.start), static_cast<std::size_t>(r.count)));
}

void pasteText(EditorState& state, std::u16string_view text) {
    if (!state.Markers[0].Active) return;
    const std::int64_t c = markerIndex(state, state.Markers[0]);
    if (c < 0) return;
    const auto bytes = CodePage932::instance().encode(text);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::int64_t a = c + static_cast<std::int64_t>(i);
        if (a > state.LastIndex) break;
        DataChange(state, static_cast<std::int32_t>(a), bytes[i]);
    }
}

}  // namespace

void copyToStock(EditorState& state) {
    const auto text = selectionText(state);
    if (!text) return;
    state.DataStock.clear();
    state.DataStock.reserve(text->size() * 2);
    for (char16_t unit : *text) {
        state.DataStock.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        state.DataStock.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
}

void copyToClipboard(EditorState& state, Platform& platform) {
    if (const auto text = selectionText(state)) platform.clipboard().setText(utf16ToUtf8(*text));
}

void pasteFromStock(EditorState& state) {
    std::u16string text;
    text.reserve(state.DataStock.size() / 2);
    for (std::size_t i = 0; i + 1 < state.DataStock.size(); i += 2) {
        text.push_back(static_cast<char16_t>(state.DataStock[i] | (state.DataStock[i + 1] << 8)));
    }
    pasteText(state, text);
}

void pasteFromClipboard(EditorState& state, Platform& platform) {
    pasteText(state, utf8ToUtf16(platform.clipboard().text()));
}

}  // namespace veldran
