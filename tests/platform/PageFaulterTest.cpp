// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/PageFaulter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/ZeroBlock.h"

namespace veldran {
namespace {

// A large block's pages come into memory without anything written to them; a small one is left
// to whoever fills it.
TEST(PageFaulterTest, BacksTheBlocksPagesAndLeavesThemZero) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    struct Case {
        std::size_t size, offset;  // the block starts `offset` bytes into fresh pages
        bool faulted;
    };
    const Case cases[] = {{std::size_t{9} << 20, 0, true},
                          {(std::size_t{12} << 20) + 333, 100, true},
                          {std::size_t{1} << 20, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        ZeroBlock block(c.size + c.offset);
        {
            PageFaulter faulter(std::span(block.data + c.offset, c.size));
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (faulter.faulted() != PageFaulter::kAll &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            EXPECT_EQ(faulter.faulted(), PageFaulter::kAll);
        }
        const std::size_t pages = (c.size + c.offset + page - 1) / page;
        EXPECT_EQ(block.residentPages(0, c.size + c.offset), c.faulted ? pages : 0u);
        EXPECT_TRUE(std::all_of(block.data, block.data + c.size + c.offset,
                                [](std::uint8_t b) { return b == 0; }));
    }
}

}  // namespace
}  // namespace veldran
