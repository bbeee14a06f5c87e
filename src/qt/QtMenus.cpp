// SPDX-License-Identifier: GPL-3.0-or-later

#include "qt/QtMenus.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QVariant>
#include <algorithm>
#include <vector>

#include "qt/SinkLink.h"

namespace veldran {

namespace {

constexpr char kSeparatorCaption[] = "-";
// Qt disables an action while it is hidden; the program's items keep the two apart.
constexpr char kBuiltEnabled[] = "veldranEnabled";
// An item's own shortcut and its extra ones, which come and go.
constexpr char kShortcut[] = "veldranShortcut";
constexpr char kExtraShortcuts[] = "veldranExtraShortcuts";

QKeySequence keySequence(const std::string& portableText) {
    return QKeySequence::fromString(QString::fromUtf8(portableText), QKeySequence::PortableText);
}

void setFlags(QAction* action, bool enabled, bool visible) {
    action->setEnabled(enabled);
    action->setVisible(visible);
    action->setProperty(kBuiltEnabled, enabled);
}

std::size_t slot(MenuId menu) {
    return static_cast<std::size_t>(menu);
}

}  // namespace

// The menu bar asks its style, at every key, whether a lone Alt takes the keyboard into it.
class AltNavigationStyle final : public QProxyStyle {
public:
    // Drawn as the rest of the application; without a base Qt would take the desktop's style,
    // which need not be the one in use.
    AltNavigationStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

    bool altNavigation = true;

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_MenuBar_AltKeyNavigation && !altNavigation) return 0;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

QtMenus::QtMenus(SinkLink& link, QMenuBar& bar)
    : link_(link), bar_(bar), style_(new AltNavigationStyle) {
    // Owned by the bar, so that it lives exactly as long as the widget that draws with it,
    // whichever of the bar and this goes first.
    style_->setParent(&bar_);
    bar_.setStyle(style_);
}

QtMenus::~QtMenus() = default;

void QtMenus::setAltNavigation(bool enabled) {
    if (style_) style_->altNavigation = enabled;
}

void QtMenus::clear() {
    bar_.clear();
    for (auto& menu : menus_) {
        delete menu.data();
        menu = nullptr;
    }
    for (auto& byIndex : actions_) byIndex.clear();
}

void QtMenus::build(std::span<const MenuItemDesign> items) {
    clear();
    std::vector<const MenuItemDesign*> ordered;
    ordered.reserve(items.size());
    for (const MenuItemDesign& item : items) ordered.push_back(&item);
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto* a, const auto* b) {
        return a->menu != b->menu ? a->menu < b->menu : a->index < b->index;
    });

    for (int i = 0; i < kTopMenus; ++i) {
        menus_[i] = new QMenu(&bar_);
        setFlags(menus_[i]->menuAction(), true, true);
    }
    for (const MenuItemDesign* item : ordered) {
        if (item->menu != MenuId::Main || item->index < 0 || item->index >= kTopMenus) continue;
        QMenu* menu = menus_[item->index];
        menu->setTitle(QString::fromUtf8(item->caption));
        QAction* top = menu->menuAction();
        setFlags(top, item->enabled, item->visible);
        actions_[slot(MenuId::Main)][item->index] = top;
    }
    for (int i = 0; i < kTopMenus; ++i) bar_.addMenu(menus_[i]);
    for (const MenuItemDesign* item : ordered) {
        if (item->menu != MenuId::Main) addItem(*item);
    }
    if (afterBuild_) afterBuild_();
}

void QtMenus::addItem(const MenuItemDesign& item) {
    QMenu* menu = menus_[slot(item.menu) - 1];
    auto* action = new QAction(menu);
    if (item.caption == kSeparatorCaption)
        action->setSeparator(true);
    else
        action->setText(QString::fromUtf8(item.caption));
    QList<QKeySequence> extras;
    for (const std::string& shortcut : item.extraShortcuts) extras.append(keySequence(shortcut));
    action->setProperty(kShortcut, keySequence(item.shortcut));
    action->setProperty(kExtraShortcuts, QVariant::fromValue(extras));
    action->setShortcutContext(Qt::WindowShortcut);
    applyShortcuts(*action);
    action->setCheckable(item.checkable);
    setFlags(action, item.enabled, item.visible);
    const MenuId id = item.menu;
    const int index = item.index;
    QObject::connect(action, &QAction::triggered, action, [this, action, id, index] {
        // Qt has already flipped the mark; the program decides it.
        if (action->isCheckable()) action->setChecked(!action->isChecked());
        link_.send([id, index](WindowEvents& sink) { sink.menuClick(id, index); });
    });
    menu->addAction(action);
    actions_[slot(id)][index] = action;
}

void QtMenus::applyShortcuts(QAction& action) const {
    QList<QKeySequence> keys;
    // The first is the one the menu shows beside the caption.
    const auto own = action.property(kShortcut).value<QKeySequence>();
    if (!own.isEmpty()) keys.append(own);
    if (extraShortcuts_) keys.append(action.property(kExtraShortcuts).value<QList<QKeySequence>>());
    action.setShortcuts(keys);
}

void QtMenus::setExtraShortcuts(bool enabled) {
    extraShortcuts_ = enabled;
    for (const auto& byIndex : actions_) {
        for (const auto& [index, action] : byIndex) {
            if (action && action->property(kShortcut).isValid()) applyShortcuts(*action);
        }
    }
}

QAction* QtMenus::action(MenuId menu, int index) const {
    const auto& byIndex = actions_[slot(menu)];
    const auto found = byIndex.find(index);
    return found != byIndex.end() ? found->second.data() : nullptr;
}

void QtMenus::setCaption(MenuId menu, int index, const std::string& caption) {
    QAction* item = action(menu, index);
    if (item == nullptr) return;
    if (menu == MenuId::Main) {
        menus_[static_cast<std::size_t>(index)]->setTitle(QString::fromUtf8(caption));
        return;
    }
    if (caption == kSeparatorCaption) {
        item->setSeparator(true);
        return;
    }
    item->setSeparator(false);
    item->setText(QString::fromUtf8(caption));
}

std::string QtMenus::caption(MenuId menu, int index) const {
    const QAction* item = action(menu, index);
    if (item == nullptr) return {};
    if (item->isSeparator()) return kSeparatorCaption;
    return item->text().toUtf8().toStdString();
}

void QtMenus::setChecked(MenuId menu, int index, bool checked) {
    QAction* item = action(menu, index);
    if (item == nullptr) return;
    // Any item may carry the mark, as it is the program that decides it.
    if (checked && !item->isCheckable()) item->setCheckable(true);
    item->setChecked(checked);
}

bool QtMenus::isChecked(MenuId menu, int index) const {
    const QAction* item = action(menu, index);
    return item != nullptr && item->isChecked();
}

bool QtMenus::isEnabled(MenuId menu, int index) const {
    const QAction* item = action(menu, index);
    return item != nullptr && item->property(kBuiltEnabled).toBool();
}

bool QtMenus::isVisible(MenuId menu, int index) const {
    const QAction* item = action(menu, index);
    return item != nullptr && item->isVisible();
}

}  // namespace veldran
