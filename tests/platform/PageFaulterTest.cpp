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

// A large block's pages come into memory with nothing but zeros written to them; a small one is
// left to whoever fills it.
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

// The faulter writes into the block, so it must keep out of what its filler has claimed: bytes
// written there after the claim stay as written, while it writes but zeros elsewhere; every page
// comes in, by the touching or by the filler.
TEST(PageFaulterTest, TouchingKeepsOutOfWhatTheFillerClaimed) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    constexpr std::size_t kSize = std::size_t{24} << 20;
    for (const std::size_t offset : {std::size_t{0}, std::size_t{100}}) {
        SCOPED_TRACE(offset);
        ZeroBlock block(kSize + offset);
        std::uint8_t* const bytes = block.data + offset;
        {
            PageFaulter faulter(std::span(bytes, kSize));
            // The filler's claims move on in pieces that end anywhere in a page, as a load's do.
            for (std::size_t end = 10000; end < kSize / 2; end += 1 << 20) {
                const std::size_t from = end > (1 << 20) ? end - (1 << 20) : 0;
                faulter.claim(static_cast<std::int64_t>(end));
                std::fill(bytes + from, bytes + end, std::uint8_t{0xAB});
            }
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (faulter.faulted() != PageFaulter::kAll &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            EXPECT_EQ(faulter.faulted(), PageFaulter::kAll);
        }
        const std::size_t claimed = 10000 + ((kSize / 2 - 10000 - 1) >> 20 << 20);
        EXPECT_TRUE(std::all_of(bytes, bytes + claimed, [](std::uint8_t b) { return b == 0xAB; }));
        EXPECT_TRUE(
            std::all_of(bytes + claimed, bytes + kSize, [](std::uint8_t b) { return b == 0; }));
        EXPECT_TRUE(std::all_of(block.data, bytes, [](std::uint8_t b) { return b == 0; }));
        const std::size_t pages = (kSize + offset + page - 1) / page;
        EXPECT_EQ(block.residentPages(0, kSize + offset), pages);
    }
}

}  // namespace
}  // namespace veldran
