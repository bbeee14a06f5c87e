// SPDX-License-Identifier: GPL-3.0-or-later

#include "shell/MenuEdit.h"

#include <gtest/gtest.h>

#include "core/DataChange.h"
#include "fake/Harness.h"
#include "shell/MenuTree.h"

namespace veldran {
namespace {

TEST(MenuEditTest, UndoAndRedoSayWhenThereIsNothingAndRedrawAnyway) {
    fake::Harness h;
    h.platform.window().resizeToGrid(16, 20);
    h.form.Form_Load();
    const int clears = h.platform.surface().clearCount();
    h.form.menuClick(MenuId::Edit, edit_item::kUndo);
    h.form.menuClick(MenuId::Edit, edit_item::kRedo);
    EXPECT_EQ(h.platform.messageBox().shown,
              (std::vector<fake::ShownMessage>{{"元に戻せません", "データがないので"},
                                               {"やり直しできません", "データがないので"}}));
    EXPECT_EQ(h.platform.surface().clearCount(), clears + 2);

    DataChange(h.state(), 3, 0x41);
    h.form.menuClick(MenuId::Edit, edit_item::kUndo);
    EXPECT_EQ(h.state().DataBuffer[3], 0);
    h.form.menuClick(MenuId::Edit, edit_item::kRedo);
    EXPECT_EQ(h.state().DataBuffer[3], 0x41);
    EXPECT_EQ(h.platform.messageBox().shown.size(), 2u);
}

}  // namespace
}  // namespace veldran
