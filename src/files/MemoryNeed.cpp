// SPDX-License-Identifier: GPL-3.0-or-later

#include "files/MemoryNeed.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace veldran {

bool fitsInMemory(std::int64_t bytes, const MemoryRoom& room) {
    return bytes <= room.bytes - kProgramReserve;
}

std::string sizeText(std::int64_t bytes, bool roundUp) {
    constexpr double kMiB = 1024.0 * 1024.0, kGiB = kMiB * 1024.0, kTiB = kGiB * 1024.0;
    const auto rounded = [roundUp](double v, double scale) {
        return (roundUp ? std::ceil(v * scale) : std::floor(v * scale)) / scale;
    };
    const auto b = static_cast<double>(bytes);
    char text[64];
    if (b >= kTiB) {
        std::snprintf(text, sizeof text, "%.2f TiB", rounded(b / kTiB, 100));
    } else if (b >= kGiB) {
        std::snprintf(text, sizeof text, "%.2f GiB", rounded(b / kGiB, 100));
    } else if (b >= kMiB) {
        std::snprintf(text, sizeof text, "%.1f MiB", rounded(b / kMiB, 10));
    } else {
        return std::to_string(bytes) + " バイト";
    }
    return text;
}

std::string noRoomReason(std::int64_t fileBytes, const MemoryRoom& room) {
    // The room shown is what the file may take, the program's reserve already set aside; the
    // file's size is rounded up and the room down, so that the two never read alike.
    const std::string file = sizeText(fileBytes, true);
    const std::string left =
        sizeText(std::max<std::int64_t>(room.bytes - kProgramReserve, 0), false);
    if (room.bound == MemoryBound::AddressSpace) {
        return "メモリが足りません（ファイル " + file + "、このプロセスに許されたメモリの残り " +
               left + "）";
    }
    return "メモリが足りません（ファイル " + file + "、使えるメモリ " + left + "）";
}

std::string noMemoryReason(std::int64_t fileBytes) {
    return "メモリが足りません（ファイル " + sizeText(fileBytes, true) + "）";
}

}  // namespace veldran
