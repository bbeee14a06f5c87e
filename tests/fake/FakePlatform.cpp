// SPDX-License-Identifier: GPL-3.0-or-later

#include "fake/FakePlatform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <new>

#include "platform/SurfaceFrame.h"
#include "platform/Utf.h"

namespace veldran::fake {

void FakeWindow::setOuterWidthTwips(double twips) {
    outerWidthRequests.push_back(twips);
    // NaN counts as too small, as on the real window.
    const double pixels = std::isnan(twips) ? 0.0
                                            : std::clamp(std::nearbyint(twips / twipsPerPixel), 0.0,
                                                         static_cast<double>(screenWidth));
    resizeClient(std::max(static_cast<int>(pixels) - 2 * frameWidth, 0), clientHeight_);
}

void FakeWindow::resizeClient(int width, int height) {
    if (width == clientWidth_ && height == clientHeight_) return;
    clientWidth_ = width;
    clientHeight_ = height;
    if (sink_ != nullptr) sink_->resized();
}

void FakeSurface::printRow(int y, std::u16string_view text, std::span<const int> xs) {
    EXPECT_EQ(text.size(), xs.size()) << "one x position per character";
    SurfaceOp op;
    op.kind = SurfaceOp::Kind::Row;
    op.y = y;
    op.text = text;
    op.xs.assign(xs.begin(), xs.end());
    ops.push_back(std::move(op));
}

namespace {

SurfaceOp shape(SurfaceOp::Kind kind, int x1, int y1, int x2, int y2, Colour colour) {
    SurfaceOp op;
    op.kind = kind;
    op.x1 = x1, op.y1 = y1, op.x2 = x2, op.y2 = y2;
    op.colour = colour;
    return op;
}

}  // namespace

void FakeSurface::drawLine(int x1, int y1, int x2, int y2, Colour colour) {
    ops.push_back(shape(SurfaceOp::Kind::Line, x1, y1, x2, y2, colour));
}

void FakeSurface::drawBox(int x1, int y1, int x2, int y2, Colour colour) {
    ops.push_back(shape(SurfaceOp::Kind::Box, x1, y1, x2, y2, colour));
}

double FakeSurface::textWidth(std::u16string_view text) const {
    auto it = metricsByFamily.find(font_.family);
    const double w = it == metricsByFamily.end() ? 8.0 : it->second.first;
    return w * static_cast<double>(text.size());
}

double FakeSurface::textHeight(std::u16string_view) const {
    auto it = metricsByFamily.find(font_.family);
    return it == metricsByFamily.end() ? 16.0 : it->second.second;
}

std::string FakeInspector::value(const std::string& name) const {
    for (const InspectorRow& row : rows)
        if (row.name == name) return row.value;
    ADD_FAILURE() << "no inspector line " << name;
    return {};
}

std::vector<SurfaceOp> FakeSurface::lastFrame(SurfaceOp::Kind kind) const {
    auto start = std::find_if(ops.rbegin(), ops.rend(), [](const SurfaceOp& op) {
        return op.kind == SurfaceOp::Kind::Clear;
    });
    std::vector<SurfaceOp> result;
    for (auto it = start.base(); it != ops.end(); ++it) {
        if (it->kind == kind) result.push_back(*it);
    }
    return result;
}

GridText FakeSurface::screenText() const {
    SurfaceFrame frame;
    frame.reset(true);
    for (const SurfaceOp& row : lastFrame(SurfaceOp::Kind::Row))
        if (!row.text.empty() && row.y < height_) frame.addRow(row.y, row.text, row.xs);
    std::vector<const SurfaceFrame::Row*> rows;
    for (const SurfaceFrame::Row& row : frame.rows()) rows.push_back(&row);
    return GridText(rows, marks, width_, height_, static_cast<int>(std::lround(textWidth(u" "))),
                    static_cast<int>(std::lround(textHeight(u" "))));
}

int FakeSurface::clearCount() const {
    return static_cast<int>(std::count_if(ops.begin(), ops.end(), [](const SurfaceOp& op) {
        return op.kind == SurfaceOp::Kind::Clear;
    }));
}

void FakeSlider::setMax(std::int64_t maximum) {
    max_ = std::max<std::int64_t>(maximum, 0);
    if (value_ > max_) changeTo(max_);
}

void FakeSlider::setValue(std::int64_t value) {
    changeTo(std::clamp<std::int64_t>(value, 0, max_));
}

void FakeSlider::dragTo(std::int64_t value) {
    value = std::clamp<std::int64_t>(value, 0, max_);
    if (value == value_) return;
    value_ = value;
    if (sink_ != nullptr) sink_->sliderScroll();
    ++changeEvents;
    if (sink_ != nullptr) sink_->sliderChange();
}

void FakeSlider::changeTo(std::int64_t value) {
    if (value == value_) return;
    value_ = value;
    ++changeEvents;
    if (sink_ != nullptr) sink_->sliderChange();
}

void FakeStatusBar::setPanelText(int panel, const std::string& text) {
    at(panel).text = text;
    at(panel).history.push_back(text);
}

FakeStatusBar::Panel& FakeStatusBar::at(int panel) {
    EXPECT_TRUE(panel >= 1 && panel <= kPanelCount) << "panel " << panel;
    return panels_[std::clamp(panel, 1, kPanelCount) - 1];
}

const FakeStatusBar::Panel& FakeStatusBar::at(int panel) const {
    EXPECT_TRUE(panel >= 1 && panel <= kPanelCount) << "panel " << panel;
    return panels_[std::clamp(panel, 1, kPanelCount) - 1];
}

void FakeMenus::build(std::span<const MenuItemDesign> designs) {
    items.clear();
    for (const auto& s : designs) items.push_back({s, false});
}

const FakeMenus::Item* FakeMenus::find(MenuId menu, int index) const {
    for (const auto& item : items) {
        if (item.design.menu == menu && item.design.index == index) return &item;
    }
    return nullptr;
}

void FakeMenus::setCaption(MenuId menu, int index, const std::string& caption) {
    auto* item = const_cast<Item*>(find(menu, index));
    ASSERT_NE(item, nullptr) << "no menu item " << index;
    item->design.caption = caption;
}

std::string FakeMenus::caption(MenuId menu, int index) const {
    const Item* item = find(menu, index);
    return item == nullptr ? std::string() : item->design.caption;
}

void FakeMenus::setChecked(MenuId menu, int index, bool checked) {
    auto* item = const_cast<Item*>(find(menu, index));
    ASSERT_NE(item, nullptr) << "no menu item " << index;
    item->checked = checked;
}

bool FakeMenus::isChecked(MenuId menu, int index) const {
    const Item* item = find(menu, index);
    return item != nullptr && item->checked;
}

bool FakeMenus::isEnabled(MenuId menu, int index) const {
    const Item* item = find(menu, index);
    return item != nullptr && item->design.enabled;
}

bool FakeMenus::isVisible(MenuId menu, int index) const {
    const Item* item = find(menu, index);
    return item != nullptr && item->design.visible;
}

Answer FakeMessageBox::ask(const std::string& text, const std::string& title, bool withCancel) {
    asked.push_back({text, title, withCancel});
    if (answers.empty()) {
        ADD_FAILURE() << "question asked without a scripted answer: " << text;
        return withCancel ? Answer::Cancel : Answer::No;
    }
    const Answer answer = answers.front();
    answers.pop_front();
    if (answer == Answer::Cancel && !withCancel) ADD_FAILURE() << "no Cancel button: " << text;
    return answer;
}

std::optional<std::string> FakeDialogs::nextOpenAnswer() {
    if (openAnswers.empty()) {
        ADD_FAILURE() << "open dialog shown without a scripted answer";
        return std::nullopt;
    }
    auto answer = openAnswers.front();
    openAnswers.pop_front();
    return answer;
}

std::optional<std::string> FakeDialogs::showOpen() {
    ++openShown;
    return nextOpenAnswer();
}

std::optional<std::string> FakeDialogs::showOpenToSave() {
    ++openToSaveShown;
    return nextOpenAnswer();
}

std::optional<std::string> FakeDialogs::showSave() {
    ++saveShown;
    if (saveAnswers.empty()) {
        ADD_FAILURE() << "save dialog shown without a scripted answer";
        return std::nullopt;
    }
    auto answer = saveAnswers.front();
    saveAnswers.pop_front();
    return answer;
}

bool FakeDialogs::showFont() {
    ++fontShown;
    if (fontAnswers.empty()) {
        ADD_FAILURE() << "font dialog shown without a scripted answer";
        return false;
    }
    auto answer = fontAnswers.front();
    fontAnswers.pop_front();
    if (!answer) return false;
    font_ = *answer;
    return true;
}

std::string FakeDialogs::inputBox(const std::string& prompt, const std::string& title,
                                  const std::string& defaultAnswer) {
    prompts.push_back({prompt, title, defaultAnswer});
    if (inputAnswers.empty()) {
        ADD_FAILURE() << "input box \"" << title << "\" shown without a scripted answer";
        return {};
    }
    std::string answer = inputAnswers.front();
    inputAnswers.pop_front();
    return answer;
}

void FakeClipboard::writeText(std::size_t maxUnits,
                              const std::function<std::size_t(std::span<char16_t>)>& fill) {
    // Past what a vector can hold is no memory too, as for the real clipboard.
    if (maxUnits > text_.max_size()) throw std::bad_alloc();
    decltype(text_) text(maxUnits);
    text.resize(fill(text));
    text_ = std::move(text);
}

void FakeClipboard::writeAsciiText(std::size_t maxChars,
                                   const std::function<std::size_t(std::span<char>)>& fill) {
    if (maxChars > text_.max_size()) throw std::bad_alloc();
    std::vector<char, BulkAllocator<char>> chars(maxChars);
    chars.resize(fill(chars));
    text_.assign(chars.begin(), chars.end());
}

std::string FakeClipboard::text() const {
    return utf16ToUtf8(std::u16string_view(text_.data(), text_.size()));
}

void FakeClipboard::setText(const std::string& utf8) {
    const std::u16string text = utf8ToUtf16(utf8);
    text_.assign(text.begin(), text.end());
}

}  // namespace veldran::fake
