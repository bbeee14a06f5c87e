// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A chunked load in progress, as one object: the rest of the file (read ahead on threads of its
// own, whose page faulter works on the buffer), the pin that keeps the buffer where it is, and
// how far the copies have got. EditorState holds it after DataBuffer, so that it ends, and its
// threads with it, before the buffer goes; while it lives the buffer refuses to be resized or
// re-created. A load has ended when there is none.

#include <cstdint>
#include <memory>

#include "core/ByteBuffer.h"
#include "platform/ByteSource.h"

namespace veldran {

struct Load {
    ByteBuffer::Pin Destination;             // first, so that it is let go of last
    std::unique_ptr<ByteSource> LoadSource;  // the file being loaded, from LoadPos on
    std::int64_t LoadPos = 0;                // next buffer index the loader fills
    bool LoadFailed = false;  // the file stopped delivering; the next tick ends the load
};

}  // namespace veldran
