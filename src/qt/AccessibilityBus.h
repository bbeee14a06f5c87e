// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Qt's bridge to the AT-SPI accessibility bus answers two text queries badly. It finds a range's
// extents by asking for every offset in the range, all 2^32 of GetRangeExtents(-2^31, 2^31 - 1),
// which keeps the program busy for minutes; and it passes on only the text attributes it knows
// by name, which leaves out the address and the byte the grid gives at its caret. A front put
// before the bridge clamps the range to the text first and passes the grid's attributes as they
// are, and hands every other call to the bridge.

namespace veldran {

// Puts the front before the bridge once the bridge is on the bus, now or whenever it comes.
// Without an accessibility bus (no screen reader, another platform) it does nothing.
void guardAccessibilityBus();

}  // namespace veldran
