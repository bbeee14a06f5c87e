// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/MemoryRoom.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "fake/AddressSpace.h"

namespace veldran {
namespace {

TEST(MemoryRoomTest, KernelTextsAreReadOrRefused) {
    struct AvailableCase {
        const char* meminfo;
        std::optional<std::int64_t> bytes;
    };
    for (const AvailableCase& c : {
             AvailableCase{"MemTotal:       24678064 kB\nMemFree:  100 kB\n"
                           "MemAvailable:   18938788 kB\nBuffers: 5 kB\n",
                           std::int64_t{18938788} * 1024},
             AvailableCase{"MemAvailable: 0 kB", 0},
             AvailableCase{"MemTotal: 10 kB\n", std::nullopt},      // a kernel before 3.14
             AvailableCase{"MemAvailable: 12 MB\n", std::nullopt},  // not the kernel's unit
             AvailableCase{"MemAvailable: -5 kB\n", std::nullopt},
             AvailableCase{"MemAvailable: 99999999999999999999 kB\n", std::nullopt},
         }) {
        SCOPED_TRACE(c.meminfo);
        EXPECT_EQ(availableMemory(c.meminfo), c.bytes);
    }

    struct GroupCase {
        const char* max;
        const char* current;
        std::optional<std::int64_t> room;
    };
    for (const GroupCase& c : {
             GroupCase{"max\n", "1000\n", std::nullopt},
             GroupCase{"4294967296\n", "1073741824\n", std::int64_t{3} << 30},
             GroupCase{"100\n", "150\n", 0},  // over its limit, as a group can be for a while
             GroupCase{"", "5", std::nullopt},
         }) {
        SCOPED_TRACE(c.max);
        EXPECT_EQ(groupRoom(c.max, c.current), c.room);
    }

    EXPECT_EQ(groupPath("0::/user.slice/user-1000.slice/session-2.scope\n"),
              "/user.slice/user-1000.slice/session-2.scope");
    EXPECT_EQ(groupPath("12:memory:/a\n0::/\n"), "/");
    EXPECT_EQ(groupPath("4:memory:/process_api/44e7\n"), std::nullopt);  // v1 alone
    EXPECT_EQ(groupPath("0::/../../etc\n"), std::nullopt);
}

TEST(MemoryRoomTest, TheMachineBoundsTheRoomAndAnAddressSpaceLimitBoundsItMore) {
    const MemoryRoom room = memoryRoom();
    EXPECT_NE(room.bound, MemoryBound::None);
    EXPECT_GT(room.bytes, 0);
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    EXPECT_LE(room.bytes, static_cast<std::int64_t>(pages) * ::sysconf(_SC_PAGESIZE));

    // In a child, which the limit would otherwise cripple.
    EXPECT_EXIT(
        {
            if (!fake::limitAddressSpace(std::uint64_t{300} << 20)) ::_exit(2);
            const MemoryRoom limited = memoryRoom();
            if (limited.bound != MemoryBound::AddressSpace) ::_exit(3);
            // What is left of the headroom: the test's own mappings since take some of it.
            if (limited.bytes > (std::int64_t{300} << 20) || limited.bytes < (100 << 20))
                ::_exit(4);
            ::_exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace veldran
