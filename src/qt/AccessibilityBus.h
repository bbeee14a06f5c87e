// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Qt's bridge to the AT-SPI accessibility bus answers some text queries badly or not at all. It
// finds a range's extents by asking for every offset in the range, all 2^32 of
// GetRangeExtents(-2^31, 2^31 - 1), which keeps the program busy for minutes; it passes on only
// the text attributes it knows by name, which leaves out the address and the byte the grid gives
// at its caret; it cannot send the answer to GetBoundedRanges, so a client waits its whole
// timeout; it gives a character as the first byte of its UTF-8 form; and it does not know
// GetStringAtOffset or the scrolling calls. A front put before the bridge answers those itself
// and hands every other call to the bridge.

class QObject;
class QString;

namespace veldran {

// Puts the front before the bridge once the bridge is on the bus, now or whenever it comes.
// Without an accessibility bus (no screen reader, another platform) it does nothing.
void guardAccessibilityBus();

// Tells listeners on the bus that the object's accessible description is now `description`,
// which a screen reader speaks at once for the object that has the focus. The bridge sends the
// object itself in place of the text, which a screen reader cannot speak, so the program's
// descriptions that change go out here and not through Qt. Without a bus it does nothing.
void tellDescriptionChanged(QObject* object, const QString& description);

// Whether the front stands before Qt's bridge on the accessibility bus. False without a bus, and
// also where Qt's bridge is not where the front looks for it (a connection or a path of Qt's
// renamed), in which case the front does nothing: a test on a real bus fails by this.
[[nodiscard]] bool accessibilityFrontInPlace();

}  // namespace veldran
