// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class QObject;

namespace veldran {

class GridText;

// Makes the grid and the hex pane (each a SurfaceWidget) known to assistive tools as a multi-line
// text with a caret and a selection. Must come before their accessible interfaces are first asked
// for, which setting an accessible name already does.
void installGridAccessible();

// Tells assistive tools how the text, caret and selection of the grid or the hex pane went from
// `before` (null when not known) to `after`. Worth calling only while QAccessible::isActive().
void announceGridChange(QObject* grid, const GridText* before, const GridText& after);

}  // namespace veldran
