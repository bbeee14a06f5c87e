// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/Platform.h"

namespace veldran {

// Gives the status bar its twelve panels: kinds, start-up texts, widths and visibility.
void setUpStatusPanels(Platform& platform);

// A width in twips as whole pixels of this screen.
[[nodiscard]] int twipsToPixels(double twips, const MainWindow& window);

}  // namespace veldran
