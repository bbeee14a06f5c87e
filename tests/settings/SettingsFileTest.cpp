// SPDX-License-Identifier: GPL-3.0-or-later

#include "settings/SettingsFile.h"

#include <gtest/gtest.h>

#include "fake/Harness.h"

namespace veldran {
namespace {

TEST(SettingConversionTest, Booleans) {
    struct Case {
        const char* text;
        std::optional<bool> value;
    };
    for (const Case& c :
         {Case{"True", true}, Case{"FALSE", false}, Case{"true", true}, Case{" False ", false},
          Case{"1", true}, Case{"0", false}, Case{"-1", true}, Case{"2.5", true},
          Case{"0.0", false}, Case{"&H0", false}, Case{"yes", std::nullopt}, Case{"", std::nullopt},
          Case{"1x", std::nullopt}, Case{"Truee", std::nullopt}}) {
        EXPECT_EQ(settingToBoolean(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(SettingConversionTest, Integers) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> value;
    };
    for (const Case& c :
         {Case{"50", 50}, Case{" 16 ", 16}, Case{"2.5", 2}, Case{"3.5", 4}, Case{"-2.5", -2},
          Case{"1E2", 100}, Case{"&H10", 16}, Case{"&h1F", 31}, Case{"&HFFFF", -1},
          Case{"&H7FFFFFFF", 2147483647}, Case{"2147483647", 2147483647},
          Case{"2147483648", std::nullopt}, Case{"abc", std::nullopt}, Case{"12abc", std::nullopt},
          Case{"", std::nullopt}, Case{"1 2", std::nullopt}, Case{"1e999", std::nullopt}}) {
        EXPECT_EQ(settingToInteger(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(InAppDirTest, JoinsWithOneSlash) {
    EXPECT_EQ(InAppDir("/opt/veldran", "VELDRAN.INI"), "/opt/veldran/VELDRAN.INI");
    EXPECT_EQ(InAppDir("/", "VELDRAN.INI"), "/VELDRAN.INI");
}

struct StartUpSettingsTest : ::testing::Test {
    fake::TempDir dir;
};

TEST_F(StartUpSettingsTest, NoSettingsFileGivesDefaults) {
    fake::Harness h(dir.path());
    h.form.Form_Load();
    EXPECT_EQ(h.state().IniFile, dir.file("VELDRAN.INI"));
    EXPECT_EQ(h.state().MaxUndo, 50);
    EXPECT_EQ(h.state().UndoStack.Capacity(), 50);
    EXPECT_EQ(h.platform.menus().caption(MenuId::File, 0), "開く(&O)");
}

TEST_F(StartUpSettingsTest, MaxUndoSetsUpTheJournals) {
    struct Case {
        const char* value;
        std::int32_t capacity;
    };
    for (const Case& c : {Case{"5", 5}, Case{"abc", 50}, Case{"-3", 50}, Case{"0", 0},
                          Case{"2000000000", 2000000000}}) {
        dir.write("VELDRAN.INI", std::string("[Initialize]\nMaxUndo=") + c.value + "\n");
        fake::Harness h(dir.path());
        h.form.Form_Load();
        EXPECT_EQ(h.state().UndoStack.Capacity(), c.capacity) << c.value;
        EXPECT_EQ(h.state().RedoStack.Capacity(), c.capacity) << c.value;
    }
}

TEST_F(StartUpSettingsTest, CaptionsComeFromTheSettingsWhenAsked) {
    const std::string sections =
        "[MenuMain]\n2=探す(&S)\n[MenuFile]\n4=区切り\n[Menuedit]\n9=消す\n[MenuFind]\n0=x\n";
    struct Case {
        const char* captionLoad;
        bool renamed;
    };
    for (const Case& c :
         {Case{"1", true}, Case{"True", true}, Case{"0", false}, Case{"maybe", false}}) {
        dir.write("VELDRAN.INI",
                  std::string("[Initialize]\nCaptionLoad=") + c.captionLoad + "\n" + sections);
        fake::Harness h(dir.path());
        h.form.Form_Load();
        auto& menus = h.platform.menus();
        SCOPED_TRACE(c.captionLoad);
        EXPECT_EQ(menus.caption(MenuId::Main, 2), c.renamed ? "探す(&S)" : "検索(&S)");
        EXPECT_EQ(menus.caption(MenuId::File, 4), c.renamed ? "区切り" : "-");
        EXPECT_EQ(menus.caption(MenuId::Edit, 9), c.renamed ? "消す" : "マーカーを削除(&D)");
        EXPECT_EQ(menus.caption(MenuId::Edit, 0), "元に戻す(&U)");
        EXPECT_EQ(menus.caption(MenuId::Find, 0), "検索(&F)");  // no section of its own
    }
}

}  // namespace
}  // namespace veldran
