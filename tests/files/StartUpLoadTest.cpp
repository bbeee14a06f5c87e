// SPDX-License-Identifier: GPL-3.0-or-later

// Loads as start-up and the settings set them up: the command line's file, the extension's
// columns and the window's width, and the largest file the program takes.

#include "files/FileLoading.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/DataChange.h"
#include "fake/Harness.h"
#include "fake/TempDir.h"
#include "shell/MenuTree.h"

namespace veldran {
namespace {

std::vector<std::uint8_t> pattern(std::size_t size, std::uint8_t seed = 1) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + seed);
    return bytes;
}

TEST(StartUpLoadTest, AnUnopenableCommandLineFileIsNotSavedOver) {
    fake::TempDir dir;
    const std::string name = dir.write("start.bin", "");
    fake::Harness h(dir.path(), name);
    h.form.Form_Load();
    ASSERT_EQ(h.platform.messageBox().shown.size(), 1u);
    EXPECT_EQ(h.state().CurrentFile, "");
    // No name: the save asks for one, and a cancel writes nothing anywhere.
    h.platform.dialogs().openAnswers.push_back(std::nullopt);
    h.form.menuClick(MenuId::File, file_item::kSave);
    EXPECT_EQ(h.platform.dialogs().openToSaveShown, 1);
    EXPECT_EQ(h.platform.messageBox().shown.back().text, "ファイルのセーブ失敗");
    EXPECT_EQ(fake::readFileBytes(name), std::vector<std::uint8_t>{});
}

TEST(ExtensionKeyTest, TakesEverythingAfterTheFirstDot) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\data\\dump.bin", "bin"},
        {"archive.tar.gz", "tar.gz"},
        {"C:\\work.old\\dump", "old\\dump"},
        {"C:\\data\\dump", "C:\\data\\dump"},
        {"/home/u/a.b/c.bin", "b/c.bin"},
        {"name.", ""},
        {"\"a.bin\"", "bin\""},
        {".hidden", "hidden"},
    };
    for (auto [name, key] : cases) EXPECT_EQ(extensionKey(name), key) << name;
}

TEST(WidthFitTest, AsksForTheColumnsPlusTwoAndTheSlider) {
    fake::TempDir dir;
    fake::Harness h(dir.path());
    h.form.Form_Load();
    dir.write("VELDRAN.INI", "[Expressions]\nbin=16\n");
    fLoad(h.state(), h.platform, dir.write("a.bin", std::string(100, 'x')));
    // w = 8, s = 18, t = 15: ((16 + 2) x 8 + 18) x 15 twips; with a frame of 4 pixels a side
    // that leaves a drawing area of 136 pixels, which holds 17 columns.
    ASSERT_FALSE(h.platform.window().outerWidthRequests.empty());
    EXPECT_DOUBLE_EQ(h.platform.window().outerWidthRequests.back(), 2430);
    EXPECT_EQ(h.state().Cols, 17);
    EXPECT_EQ(h.state().LoadPos(), 100);

    h.platform.window().minimized = true;
    const auto requests = h.platform.window().outerWidthRequests.size();
    fLoad(h.state(), h.platform, dir.write("b.bin", std::string(100, 'y')));
    EXPECT_EQ(h.platform.window().outerWidthRequests.size(), requests);
}

TEST(WidthFitTest, AColumnCountWiderThanTheScreenGivesWhatTheWindowHolds) {
    fake::TempDir dir;
    fake::Harness h(dir.path());
    h.platform.window().resizeToGrid(16, 20);
    h.form.Form_Load();
    dir.write("VELDRAN.INI", "[Expressions]\nbin=1000000000\nbig=100000\n");
    const auto file = pattern(1 << 20);
    struct Case {
        const char* name;
        bool maximized;
    };
    for (const Case& c : {Case{"a.bin", false}, Case{"a.big", false}, Case{"b.bin", true}}) {
        SCOPED_TRACE(c.name);
        h.platform.window().maximized = c.maximized;
        fLoad(h.state(), h.platform, dir.write(c.name, file));
        const int area = h.platform.window().clientWidth() - 18;
        EXPECT_LE(h.platform.window().clientWidth(), h.platform.window().screenWidth);
        EXPECT_EQ(h.state().Cols, area / 8);
        // The first step read a screenful of what fits, not of what was asked.
        EXPECT_EQ(h.state().LoadPos(), h.state().Cols * h.state().Rows + 1);
    }
}

// The largest file there is room for: every figure of its load stays in range, also past the
// last chunk, where LoadPos passes 2^31.
TEST(LargestFileTest, LoadsToTheEndWithAnEditAtItsLastByte) {
    fake::TempDir dir;
    const std::string name = dir.write("largest.bin", "");
    constexpr std::int64_t kLength = (std::int64_t{1} << 31) - 1;
    if (::truncate(name.c_str(), kLength) != 0) GTEST_SKIP() << "no sparse file of 2 GiB here";
    {
        std::fstream f(name, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(kLength - 1);
        f.put('\x5A');
    }
    fake::Harness h(dir.path());
    h.form.Form_Load();
    fLoad(h.state(), h.platform, name);
    ASSERT_TRUE(h.state().Loading());
    EXPECT_EQ(h.state().LastIndex(), kLength - 1);
    DataChange(h.state(), h.state().LastIndex(), 0x01);
    EXPECT_EQ(h.state().UndoStack.newest(),
              (JournalEntry{static_cast<std::int64_t>(kLength - 1), 0x5A}));
    while (h.platform.loadTimer().isEnabled()) h.form.loadTimerTick();
    EXPECT_EQ(h.platform.statusBar().panelText(1), "Loading File... Done");
    EXPECT_TRUE(h.platform.messageBox().shown.empty());
    EXPECT_EQ(h.state().DataBuffer[static_cast<std::size_t>(kLength - 1)], 0x01);
    EXPECT_EQ(h.state().ValueDelta, 0x01 - 0x5A);
}

TEST(StartUpLoadTest, CommandLineFileIsLoaded) {
    fake::TempDir dir;
    const std::string name = dir.write("start.bin", std::string("hello"));
    fake::Harness h(dir.path(), name);
    h.form.Form_Load();
    EXPECT_EQ(h.platform.window().caption(), name);
    EXPECT_TRUE(h.platform.loadTimer().isEnabled());
    EXPECT_EQ(h.state().LastIndex(), 4);
    EXPECT_EQ(h.platform.surface().lastFrame(fake::SurfaceOp::Kind::Row)[0].text, u"hello");
}

}  // namespace
}  // namespace veldran
