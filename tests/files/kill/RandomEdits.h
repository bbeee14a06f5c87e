// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Edits of every kind at random, the same for the same seed and buffer: the program that is
// killed makes them, and the test makes them again to know what the buffer held after each.

#include <cstdint>
#include <random>
#include <string>

#include "core/EditorState.h"
#include "fake/FakePlatform.h"
#include "input/DirectInput.h"
#include "input/MouseEntry.h"
#include "settings/MenuItems.h"
#include "shell/frmMain.h"

namespace veldran::killtest {

inline constexpr std::int64_t kSmallPaste = std::int64_t{1} << 20;
inline constexpr std::int64_t kLargePaste = std::int64_t{100} << 20;

class RandomEdits {
public:
    RandomEdits(std::uint32_t seed, bool largePastes) : rng_(seed), largePastes_(largePastes) {}

    // One edit through the program's own handlers; its kind.
    std::string next(frmMain& form, fake::FakePlatform& p) {
        EditorState& s = form.state();
        const int kind = pick(100);
        if (kind < 20) {
            p.dialogs().inputAnswers.push_back(pick(2) == 0 ? std::to_string(rng_())
                                                            : std::string("編集") + "abc");
            openEntryDialog(s, p, at(s));
            return "entry";
        }
        if (kind < 40) {
            cursor(s, at(s));
            for (int i = pick(20); i >= 0; --i) {
                kbdInput(s, p, static_cast<std::int16_t>(0x20 + pick(0x5F)));
            }
            return "direct input";
        }
        if (kind < 52 || (kind < 56 && !largePastes_)) {
            return paste(form, s, kSmallPaste) ? "paste 1 MiB" : "paste";
        }
        if (kind < 56) return paste(form, s, kLargePaste) ? "paste 100 MiB" : "paste";
        if (kind < 72) {
            form.menuClick(MenuId::Edit, edit_item::kUndo);
            return "undo";
        }
        if (kind < 84) {
            form.menuClick(MenuId::Edit, edit_item::kRedo);
            return "redo";
        }
        if (kind < 92) {
            p.clipboard().setText("DE AD BE EF 00 " + std::to_string(10 + pick(89)));
            cursor(s, at(s));
            form.menuClick(MenuId::Edit, edit_item::kPasteClipboardHex);
            return "hex paste";
        }
        // Grows or cuts by up to 4 KiB, never below a byte.
        const int change = pick(8193) - 4096;
        p.dialogs().inputAnswers.push_back(std::to_string(change));
        form.menuClick(MenuId::File, file_item::kAddCapacity);
        return "add capacity";
    }

private:
    [[nodiscard]] int pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }
    [[nodiscard]] std::int64_t at(const EditorState& s) {
        return static_cast<std::int64_t>(rng_() % static_cast<std::uint64_t>(s.LastIndex() + 1));
    }
    static void cursor(EditorState& s, std::int64_t index) {
        s.Markers[0].Col = static_cast<std::int32_t>(index % s.Cols);
        s.Markers[0].Row = static_cast<std::int32_t>(index / s.Cols);
        s.Markers[0].Active = true;
    }
    // A paste of random bytes from the data stock at a random place; false where it does not fit.
    bool paste(frmMain& form, EditorState& s, std::int64_t length) {
        if (s.LastIndex() + 1 < length) return false;
        s.DataStock.resize(static_cast<std::size_t>(length));
        std::uint32_t x = rng_();
        for (auto& b : s.DataStock) {
            x = x * 1664525U + 1013904223U;
            b = static_cast<std::uint8_t>(x >> 24);
        }
        cursor(s, static_cast<std::int64_t>(
                      rng_() % static_cast<std::uint64_t>(s.LastIndex() + 2 - length)));
        form.menuClick(MenuId::Edit, edit_item::kPasteStock);
        return true;
    }

    std::mt19937 rng_;
    bool largePastes_;
};

}  // namespace veldran::killtest
