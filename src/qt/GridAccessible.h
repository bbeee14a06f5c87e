// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class QObject;

namespace veldran {

class GridText;

// Makes the grid known to assistive tools as a multi-line text with a caret and a selection.
// Must come before the grid's accessible interface is first asked for, which setting its
// accessible name already does.
void installGridAccessible();

// Tells assistive tools how the grid's text, caret and selection went from `before` (null when
// not known) to `after`. Worth calling only while QAccessible::isActive().
void announceGridChange(QObject* grid, const GridText* before, const GridText& after);

}  // namespace veldran
