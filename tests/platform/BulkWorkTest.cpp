// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/BulkWork.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace veldran {
namespace {

TEST(BulkWorkTest, EveryPieceIsDoneOnceBeforeTheCallReturns) {
    for (const std::size_t count :
         {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{8}}) {
        SCOPED_TRACE(count);
        std::vector<std::atomic<int>> done(count);
        std::vector<std::thread::id> by(count);
        forEachPiece(count, [&](std::size_t i) {
            done[i].fetch_add(1);
            by[i] = std::this_thread::get_id();
        });
        for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(done[i].load(), 1) << i;
        // The first piece is the caller's own.
        if (count > 0) {
            EXPECT_EQ(by[0], std::this_thread::get_id());
        }
    }
}

TEST(BulkWorkTest, LargeWorkIsCutInPiecesOfSomeMegabytes) {
    EXPECT_EQ(bulkPieces(0), 1u);
    EXPECT_EQ(bulkPieces(std::size_t{1} << 20), 1u);
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    EXPECT_EQ(bulkPieces(std::size_t{1} << 30), std::min<std::size_t>(12, cores));
}

}  // namespace
}  // namespace veldran
