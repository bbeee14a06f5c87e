// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QPointer>
#include <array>
#include <functional>
#include <map>

#include "platform/Platform.h"

class QAction;
class QMenu;
class QMenuBar;

namespace veldran {

class SinkLink;
class AltNavigationStyle;

// The menu bar as arrays of items addressed by menu and index. Checkable items show a check
// mark, but only the program changes it (through setChecked): a click reports the item and
// leaves the mark as it was.
class QtMenus final : public Menus {
public:
    QtMenus(SinkLink& link, QMenuBar& bar);
    ~QtMenus() override;

    // Runs after each build, when the menu bar may have changed its height.
    void setAfterBuild(std::function<void()> afterBuild) { afterBuild_ = std::move(afterBuild); }

    void build(std::span<const MenuItemDesign> items) override;
    void setCaption(MenuId menu, int index, const std::string& caption) override;
    [[nodiscard]] std::string caption(MenuId menu, int index) const override;
    void setChecked(MenuId menu, int index, bool checked) override;
    [[nodiscard]] bool isChecked(MenuId menu, int index) const override;
    [[nodiscard]] bool isEnabled(MenuId menu, int index) const override;
    [[nodiscard]] bool isVisible(MenuId menu, int index) const override;
    void setAltNavigation(bool enabled) override;
    void setExtraShortcuts(bool enabled) override;

    [[nodiscard]] QAction* action(MenuId menu, int index) const;

private:
    static constexpr int kTopMenus = 4;

    void clear();
    void addItem(const MenuItemDesign& item);
    void applyShortcuts(QAction& action) const;

    SinkLink& link_;
    QMenuBar& bar_;
    QPointer<AltNavigationStyle> style_;
    std::function<void()> afterBuild_;
    bool extraShortcuts_ = true;
    std::array<QPointer<QMenu>, kTopMenus> menus_{};
    std::array<std::map<int, QPointer<QAction>>, kTopMenus + 1> actions_{};  // by MenuId
};

}  // namespace veldran
