// SPDX-License-Identifier: GPL-3.0-or-later

#include "status/StatusPanels.h"

#include <array>

#include "platform/Twips.h"

namespace veldran {
namespace {

struct PanelDesign {
    PanelKind kind;
    const char* text;
    int widthTwips;
    bool visible;
    const char* description;  // for a screen reader, where the text is a bare number
};

// Panel 1 first. Its width is where it starts; the bar stretches it over what the others leave.
// The readout's panels are described as the pointer's until a key moves the cursor.
constexpr std::array<PanelDesign, StatusBar::kPanelCount> kPanels{{
    {PanelKind::Text, "For Information", 2025, true, ""},
    {PanelKind::CapsLock, "CAPS", 500, false, ""},
    {PanelKind::NumLock, "NUM", 500, false, ""},
    {PanelKind::Insert, "INS", 500, false, ""},
    {PanelKind::ScrollLock, "SCRL", 500, false, ""},
    {PanelKind::Time, "", 1200, false, ""},
    {PanelKind::Date, "", 800, false, ""},
    {PanelKind::KanaLock, "KANA", 500, false, ""},
    {PanelKind::Text, "cValue", 600, true, "ポインタ位置のアドレス（16進）"},
    {PanelKind::Text, "Pos", 600, true, "表示位置（先頭行/1行のバイト数）"},
    {PanelKind::Text, "&HFF", 600, true, "ポインタ位置の値（16進）"},
    {PanelKind::Text, "255", 500, true, "ポインタ位置の値（10進）"},
}};

}  // namespace

int twipsToPixels(double twips, const MainWindow& window) {
    return twipsToPixels(twips, window.twipsPerPixelX());
}

void setUpStatusPanels(Platform& platform) {
    StatusBar& bar = platform.statusBar();
    for (int i = 0; i < StatusBar::kPanelCount; ++i) {
        const PanelDesign& d = kPanels[i];
        const int panel = i + 1;
        bar.setPanelKind(panel, d.kind);
        bar.setPanelText(panel, d.text);
        bar.setPanelWidth(panel, twipsToPixels(d.widthTwips, platform.window()));
        bar.setPanelVisible(panel, d.visible);
        if (d.description[0] != '\0') bar.setPanelDescription(panel, d.description);
    }
}

}  // namespace veldran
