// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The data users have, for the benchmarks that convert or copy bytes: random bytes, Shift_JIS
// text (Japanese prose with line breaks, digits and Latin words), and a mix of the two in
// alternating 1 MiB pieces, as a file that holds both text and binary parts has.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "platform/CodePage932.h"

namespace veldran::bench {

enum class DataKind { Random, ShiftJisText, Mixed };
inline constexpr DataKind kDataKinds[] = {DataKind::Random, DataKind::ShiftJisText,
                                          DataKind::Mixed};

inline const char* dataKindName(DataKind kind) {
    switch (kind) {
        case DataKind::Random:
            return "random";
        case DataKind::ShiftJisText:
            return "sjis";
        case DataKind::Mixed:
            return "mixed";
    }
    return "?";
}

inline void fillRandom(std::span<std::uint8_t> out, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::size_t i = 0;
    for (; i + 8 <= out.size(); i += 8) {
        const std::uint64_t x = rng();
        std::memcpy(out.data() + i, &x, 8);
    }
    for (; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(rng());
}

// Shift_JIS text: about 60 % hiragana, 20 % kanji of the first level, 10 % katakana, the rest
// punctuation, digits, Latin words and a line break every 40 or so characters. The last
// character may be cut at the end, as a selection cuts text.
inline void fillShiftJisText(std::span<std::uint8_t> out, std::uint64_t seed) {
    static const std::vector<std::uint8_t> piece = [] {
        std::mt19937 rng(932);
        std::u16string text;
        const auto pick = [&](char16_t from, char16_t to) {
            return static_cast<char16_t>(from + rng() % (to - from + 1));
        };
        const CodePage932& cp = CodePage932::instance();
        // A kanji of the first level (leads 0x89 to 0x97, every one defined there).
        const auto levelOneKanji = [&] {
            const auto lead = static_cast<std::uint8_t>(0x89 + rng() % 15);
            auto trail = static_cast<std::uint8_t>(0x40 + rng() % 0xBC);
            if (trail >= 0x7F) ++trail;
            return cp.pair(lead, trail);
        };
        const std::u16string kanji =
            u"日本語文字表示編集保存読込検索置換番号位置選択範囲開始終了設定画面情報";
        while (text.size() < (std::size_t{1} << 20)) {
            const unsigned r = rng() % 100;
            if (r < 60) {
                text += pick(u'\u3041', u'\u3093');
            } else if (r < 80) {
                text += rng() % 2 == 0 ? kanji[rng() % kanji.size()] : levelOneKanji();
            } else if (r < 90) {
                text += pick(u'\u30A1', u'\u30F3');
            } else if (r < 94) {
                text += rng() % 2 == 0 ? u'、' : u'。';
            } else if (r < 97) {
                text += pick(u'0', u'9');
            } else {
                text += u" data ";
            }
            if (rng() % 40 == 0) text += u"\r\n";
        }
        return cp.encode(text);
    }();
    std::size_t at = static_cast<std::size_t>(seed % 4096);
    for (std::size_t i = 0; i < out.size();) {
        const std::size_t n = std::min(out.size() - i, piece.size() - at);
        std::memcpy(out.data() + i, piece.data() + at, n);
        i += n;
        at = 0;
    }
}

inline void fillData(std::span<std::uint8_t> out, DataKind kind, std::uint64_t seed = 1) {
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    switch (kind) {
        case DataKind::Random:
            fillRandom(out, seed);
            return;
        case DataKind::ShiftJisText:
            fillShiftJisText(out, seed);
            return;
        case DataKind::Mixed:
            for (std::size_t at = 0; at < out.size(); at += kPiece) {
                const std::span<std::uint8_t> piece =
                    out.subspan(at, std::min(kPiece, out.size() - at));
                if ((at / kPiece) % 2 == 0) {
                    fillRandom(piece, seed + at);
                } else {
                    fillShiftJisText(piece, seed + at);
                }
            }
            return;
    }
}

}  // namespace veldran::bench
