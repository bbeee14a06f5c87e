// SPDX-License-Identifier: GPL-3.0-or-later

#include "files/MemoryNeed.h"

#include <gtest/gtest.h>

namespace veldran {
namespace {

constexpr std::int64_t kMiB = std::int64_t{1} << 20, kGiB = std::int64_t{1} << 30;

TEST(MemoryNeedTest, AFileFitsWhenTheProgramKeepsItsReserve) {
    struct Case {
        std::int64_t bytes, room;
        bool fits;
    };
    for (const Case& c :
         {Case{kGiB, kGiB + kProgramReserve, true}, Case{kGiB + 1, kGiB + kProgramReserve, false},
          Case{1, kProgramReserve, false}, Case{1, 0, false},
          Case{INT64_MAX - kProgramReserve, INT64_MAX, true}}) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(fitsInMemory(c.bytes, {c.room, MemoryBound::Machine}), c.fits);
    }
}

TEST(MemoryNeedTest, ReasonsNameTheFileAndTheRoomLeftToIt) {
    struct Case {
        std::int64_t bytes;
        bool up;
        const char* text;
    };
    for (const Case& c :
         {Case{300, true, "300 バイト"}, Case{kMiB, true, "1.0 MiB"},
          Case{kMiB + 1, true, "1.1 MiB"}, Case{kMiB + 1, false, "1.0 MiB"},
          Case{8 * kGiB, true, "8.00 GiB"}, Case{8 * kGiB + 1, true, "8.01 GiB"},
          Case{8 * kGiB - 1, false, "7.99 GiB"}, Case{kGiB << 10, false, "1.00 TiB"}}) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(sizeText(c.bytes, c.up), c.text);
    }
    // The file rounded up and the room down: a refusal never reads as if the two were alike.
    EXPECT_EQ(noRoomReason(5 * kGiB + 1, {5 * kGiB + kProgramReserve, MemoryBound::Machine}),
              "メモリが足りません（ファイル 5.01 GiB、使えるメモリ 5.00 GiB）");
    EXPECT_EQ(noRoomReason(kGiB, {kMiB, MemoryBound::Group}),
              "メモリが足りません（ファイル 1.00 GiB、使えるメモリ 0 バイト）");
    EXPECT_EQ(
        noRoomReason(kGiB, {kProgramReserve + 512 * kMiB, MemoryBound::AddressSpace}),
        "メモリが足りません（ファイル 1.00 GiB、このプロセスに許されたメモリの残り 512.0 MiB）");
    EXPECT_EQ(noMemoryReason(3 * kGiB), "メモリが足りません（ファイル 3.00 GiB）");
}

}  // namespace
}  // namespace veldran
