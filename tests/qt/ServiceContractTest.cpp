// SPDX-License-Identifier: GPL-3.0-or-later

// The fake platform the program's tests run on claims to behave as the Qt one does where the
// program relies on it: the menus, the loader's timer, the dialogs, the message box and the
// clipboard.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "fake/TempDir.h"
#include "qt/PlatformContract.h"

namespace veldran::test {
namespace {

using Kind = Event::Kind;

template <class UnderTest>
using ServiceContract = PlatformContract<UnderTest>;
TYPED_TEST_SUITE(ServiceContract, Platforms, PlatformNames);

MenuItemDesign item(MenuId menu, int index, const char* caption, const char* shortcut = "",
                    bool enabled = true, bool visible = true, bool checkable = false) {
    return MenuItemDesign{menu, index, caption, shortcut, enabled, visible, checkable};
}

TYPED_TEST(ServiceContract, MenusKeepTheirMarksCaptionsAndSeparators) {
    Menus& menus = this->p().menus();
    const MenuItemDesign items[] = {
        item(MenuId::Main, 0, "ファイル(&F)"),
        item(MenuId::Main, 1, "編集(&E)"),
        item(MenuId::Main, 2, "検索(&S)"),
        item(MenuId::Main, 3, "設定(&O)"),
        item(MenuId::File, 0, "開く(&O)", "Ctrl+O"),
        item(MenuId::File, 1, "-"),
        item(MenuId::File, 2, "新規(&N)", "", /*enabled=*/false),
        item(MenuId::Option, 1, "直接入力可能", "", true, true, /*checkable=*/true),
        item(MenuId::Find, 2, "-", "", true, /*visible=*/false),
    };
    menus.build(items);
    EXPECT_EQ(menus.caption(MenuId::Main, 1), "編集(&E)");
    EXPECT_EQ(menus.caption(MenuId::File, 0), "開く(&O)");
    EXPECT_EQ(menus.caption(MenuId::File, 1), "-");
    EXPECT_FALSE(menus.isEnabled(MenuId::File, 2));
    EXPECT_TRUE(menus.isVisible(MenuId::File, 2));
    EXPECT_FALSE(menus.isVisible(MenuId::Find, 2));
    EXPECT_TRUE(menus.isEnabled(MenuId::Find, 2)) << "hidden is not disabled";
    EXPECT_TRUE(menus.isVisible(MenuId::File, 0));
    EXPECT_FALSE(menus.isChecked(MenuId::Option, 1));
    menus.setChecked(MenuId::Option, 1, true);
    EXPECT_TRUE(menus.isChecked(MenuId::Option, 1));
    menus.setChecked(MenuId::Option, 1, false);
    EXPECT_FALSE(menus.isChecked(MenuId::Option, 1));
    menus.setCaption(MenuId::File, 1, "名前");  // a separator given a caption is an item
    EXPECT_EQ(menus.caption(MenuId::File, 1), "名前");
    menus.setCaption(MenuId::Main, 0, "File");
    EXPECT_EQ(menus.caption(MenuId::Main, 0), "File");
    EXPECT_EQ(menus.caption(MenuId::Edit, 5), "") << "an item that is not there";
    EXPECT_FALSE(menus.isEnabled(MenuId::Edit, 5));
    EXPECT_FALSE(menus.isVisible(MenuId::Edit, 5));
}

// The settings toggle their marks by reading them: a click reports the item and leaves the mark
// to the program.
TYPED_TEST(ServiceContract, AClickReportsTheItemAndLeavesItsMark) {
    Menus& menus = this->p().menus();
    const MenuItemDesign items[] = {item(MenuId::Main, 3, "設定(&O)"),
                                    item(MenuId::Option, 0, "直接入力可能", "", true, true, true),
                                    item(MenuId::Option, 1, "&Caps", "", true, true, true)};
    menus.build(items);
    menus.setChecked(MenuId::Option, 1, true);
    this->under.clickItem(MenuId::Option, 0);
    this->under.clickItem(MenuId::Option, 1);
    const auto clicks = this->sink.only(Kind::MenuClick);
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[0].menu, MenuId::Option);
    EXPECT_EQ(clicks[0].index, 0);
    EXPECT_EQ(clicks[1].index, 1);
    EXPECT_FALSE(menus.isChecked(MenuId::Option, 0));
    EXPECT_TRUE(menus.isChecked(MenuId::Option, 1));
}

// Direct input turns both off, so that the keys reach the grid, and on again.
TYPED_TEST(ServiceContract, AltNavigationAndExtraShortcutsComeAndGoTheOwnShortcutsStay) {
    Menus& menus = this->p().menus();
    MenuItemDesign redo = item(MenuId::Edit, 1, "やり直し(&R)", "Ctrl+R");
    redo.extraShortcuts = {"Ctrl+Y", "Ctrl+Shift+Z"};
    const MenuItemDesign items[] = {
        item(MenuId::Main, 0, "ファイル(&F)"),
        item(MenuId::Main, 1, "編集(&E)"),
        item(MenuId::File, 2, "新規(&N)", "Ctrl+N", /*enabled=*/false),
        redo,
    };
    menus.build(items);
    struct Press {
        const char* keys;
        bool extra;    // one of redo's extra shortcuts, else an item's own
        bool enabled;  // the item's
    };
    const Press presses[] = {{"Ctrl+R", false, true},
                             {"Ctrl+Y", true, true},
                             {"Ctrl+Shift+Z", true, true},
                             {"Ctrl+N", false, false}};
    for (const bool on : {true, false, true}) {
        SCOPED_TRACE(on ? "on" : "off");
        menus.setAltNavigation(on);
        menus.setExtraShortcuts(on);
        EXPECT_EQ(this->under.loneAltEntersTheMenuBar(), on);
        for (const Press& press : presses) {
            SCOPED_TRACE(press.keys);
            this->sink.events.clear();
            this->under.pressShortcut(press.keys);
            const auto clicks = this->sink.only(Kind::MenuClick);
            ASSERT_EQ(clicks.size(), press.enabled && (on || !press.extra) ? 1u : 0u);
            for (const Event& click : clicks) {
                EXPECT_EQ(click.menu, MenuId::Edit);
                EXPECT_EQ(click.index, 1);
            }
        }
    }
}

TYPED_TEST(ServiceContract, TicksArriveWhileTheTimerIsEnabledAndStopWhenDisabled) {
    Timer& timer = this->p().loadTimer();
    EXPECT_FALSE(timer.isEnabled());
    this->under.letTimePass();
    EXPECT_EQ(this->sink.count(Kind::TimerTick), 0);
    timer.setEnabled(true);
    EXPECT_TRUE(timer.isEnabled());
    this->under.letTicksArrive(20);
    EXPECT_GE(this->sink.count(Kind::TimerTick), 20);
    timer.setEnabled(false);
    EXPECT_FALSE(timer.isEnabled());
    const int ticks = this->sink.count(Kind::TimerTick);
    this->under.letTimePass();
    EXPECT_EQ(this->sink.count(Kind::TimerTick), ticks);

    // The loader turns the timer off in the tick that brings the last chunk: no tick follows.
    this->sink.events.clear();
    this->sink.reply = [&](const Event& e) {
        if (e.kind == Kind::TimerTick && this->sink.count(Kind::TimerTick) == 3)
            timer.setEnabled(false);
    };
    timer.setEnabled(true);
    this->under.letTicksArrive(10);
    this->under.letTimePass();
    EXPECT_EQ(this->sink.count(Kind::TimerTick), 3);
    EXPECT_FALSE(timer.isEnabled());
    this->sink.reply = nullptr;
}

TYPED_TEST(ServiceContract, DialogsGiveTheAnswersAsTheProgramExpects) {
    Dialogs& dialogs = this->p().dialogs();
    this->under.answerNextInput("&H20");
    EXPECT_EQ(dialogs.inputBox("正の数値以外の時は文字として認識されます", "データ入力", "&H41"),
              "&H20");
    EXPECT_EQ(this->under.lastInput(),
              (InputSeen{"データ入力", "正の数値以外の時は文字として認識されます", "&H41"}));
    this->under.cancelNextInput();
    EXPECT_EQ(dialogs.inputBox("追加バイト数", "ファイルの容量追加", "0"), "")
        << "a cancel is an empty answer";

    // Names are the bytes the system uses; the program itself answers one that cannot be
    // opened.
    const fake::TempDir dir;
    const std::string fresh = dir.file("データ.bin");
    dialogs.setFileDialogTitle("ファイルの読込・保存");
    for (const FileAnswer& answer : {FileAnswer(fresh), FileAnswer()}) {
        SCOPED_TRACE(answer ? "a name" : "a cancel");
        this->under.answerNextOpen(answer);
        EXPECT_EQ(dialogs.showOpen(), answer);
        EXPECT_EQ(this->under.lastFileDialogTitle(), "ファイルの読込・保存");
        this->under.answerNextOpen(answer);
        EXPECT_EQ(dialogs.showOpenToSave(), answer);
        this->under.answerNextSave(answer);
        EXPECT_EQ(dialogs.showSave(), answer);
    }
}

TYPED_TEST(ServiceContract, TheFontDialogGivesFamilyAndSizeAndKeepsEffectsAndColour) {
    Dialogs& dialogs = this->p().dialogs();
    FontStyle preset = this->p().surface().font();
    preset.underline = true;
    preset.strikeOut = true;
    preset.colour = 0x123456;
    dialogs.setFont(preset);
    EXPECT_EQ(dialogs.font(), preset);

    this->under.cancelNextFont();
    EXPECT_FALSE(dialogs.showFont());
    EXPECT_EQ(dialogs.font(), preset) << "a cancel keeps the font";

    this->under.answerNextFont("DejaVu Sans Mono", 14);
    ASSERT_TRUE(dialogs.showFont());
    FontStyle picked = preset;
    picked.family = "DejaVu Sans Mono";
    picked.pointSize = 14;
    EXPECT_EQ(dialogs.font(), picked);
}

// The font command sets the grid's font from the dialog's answer, also when the user changed
// nothing.
TYPED_TEST(ServiceContract, OkOnTheFontDialogAsItOpensKeepsTheFont) {
    Dialogs& dialogs = this->p().dialogs();
    const FontStyle grid = this->p().surface().font();
    std::vector<FontStyle> presets = {grid};
    for (const bool bold : {false, true}) {
        for (const bool italic : {false, true}) {
            FontStyle style = grid;
            style.family = "DejaVu Sans Mono";  // whose upright style is named "Book"
            style.pointSize = 11;
            style.bold = bold;
            style.italic = italic;
            presets.push_back(style);
        }
    }
    for (const FontStyle& preset : presets) {
        SCOPED_TRACE(preset.family + (preset.bold ? " bold" : "") +
                     (preset.italic ? " italic" : ""));
        dialogs.setFont(preset);
        this->under.acceptNextFont();
        ASSERT_TRUE(dialogs.showFont());
        EXPECT_EQ(dialogs.font(), preset);
    }
}

TYPED_TEST(ServiceContract, AMessageShowsItsTextsAndTitleUntilOk) {
    const std::string text = "ファイルの元の内容は次のコピーに残っています:\n/tmp/<a> & b.bin";
    this->under.answerNextMessage();
    this->p().messageBox().show(text, "veldran");
    EXPECT_EQ(this->under.lastMessage(), (fake::ShownMessage{text, "veldran"}));
    EXPECT_TRUE(this->sink.events.empty());

    const MessageText full{"ファイルのオープン失敗",
                           "ファイルが見つかりません\nファイル: /tmp/<b>x</b>", "/tmp/a\n/tmp/b"};
    this->under.answerNextMessage();
    this->p().messageBox().show(full, "veldran");
    EXPECT_EQ(this->under.lastMessage(),
              (fake::ShownMessage{full.text, "veldran", full.detail, full.list}));
}

std::u16string clipboardText(Clipboard& clipboard) {
    std::u16string read;
    clipboard.readText([&](std::u16string_view text) { read = text; });
    return read;
}

void writeClipboard(Clipboard& clipboard, std::u16string_view text, std::size_t room) {
    clipboard.writeText(room, [&](std::span<char16_t> out) {
        EXPECT_EQ(out.size(), room) << "room for as many units as asked";
        std::copy(text.begin(), text.end(), out.begin());
        return text.size();
    });
}

TYPED_TEST(ServiceContract, TheClipboardGivesBackTheTextPutThere) {
    Clipboard& clipboard = this->p().clipboard();
    this->under.clipboardHoldsNoText();
    EXPECT_EQ(clipboardText(clipboard), u"") << "no text is an empty one";
    // As a copy of bytes writes them: room for the most the bytes could make, fewer used.
    for (const std::u16string_view text :
         {std::u16string_view(u"AあB"), std::u16string_view(u"line\r\nline\t\u30FB"),
          std::u16string_view(u"\U00020BB7 \uFF71"), std::u16string_view(u"")}) {
        writeClipboard(clipboard, text, 2 * text.size() + 3);
        EXPECT_EQ(clipboardText(clipboard), text);
    }
}

// A text put there as ASCII bytes reads back as text and as UTF-8; one put there as UTF-16
// reads back as UTF-8 too.
TYPED_TEST(ServiceContract, TheClipboardGivesTextAsUtf8AndTakesItAsAscii) {
    Clipboard& clipboard = this->p().clipboard();
    const std::string ascii = "7F 45 4C 46\n00";
    clipboard.writeAsciiText(ascii.size() + 4, [&](std::span<char> out) {
        EXPECT_EQ(out.size(), ascii.size() + 4);
        std::copy(ascii.begin(), ascii.end(), out.begin());
        return ascii.size();
    });
    EXPECT_EQ(clipboardText(clipboard), u"7F 45 4C 46\n00");
    std::string utf8;
    clipboard.readUtf8([&](std::string_view text) { utf8 = text; });
    EXPECT_EQ(utf8, ascii);

    writeClipboard(clipboard, u"Aあ", 2);
    clipboard.readUtf8([&](std::string_view text) { utf8 = text; });
    EXPECT_EQ(utf8, "A\xE3\x81\x82");
}

TYPED_TEST(ServiceContract, ALargeTextGoesThroughWhole) {
    Clipboard& clipboard = this->p().clipboard();
    std::u16string text(std::size_t{1} << 22, u'\0');  // a copy of 4 MiB of bytes
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(0x21 + i % 0x5E);
    writeClipboard(clipboard, text, text.size());
    bool same = false;
    clipboard.readText([&](std::u16string_view read) { same = read == text; });
    EXPECT_TRUE(same);
}

TYPED_TEST(ServiceContract, NoMemoryForTheTextIsBadAllocWithTheClipboardUnchanged) {
    Clipboard& clipboard = this->p().clipboard();
    writeClipboard(clipboard, u"before", 6);
    for (const std::size_t units : {std::numeric_limits<std::size_t>::max(),
                                    std::size_t{PTRDIFF_MAX} / 2 + 1, std::size_t{1} << 50}) {
        SCOPED_TRACE(units);
        bool filled = false;
        EXPECT_THROW(clipboard.writeText(units,
                                         [&](std::span<char16_t>) {
                                             filled = true;
                                             return std::size_t{0};
                                         }),
                     std::bad_alloc);
        EXPECT_FALSE(filled);
        EXPECT_EQ(clipboardText(clipboard), u"before");
    }
}

}  // namespace
}  // namespace veldran::test
