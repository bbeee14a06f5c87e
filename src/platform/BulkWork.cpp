// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/BulkWork.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

#include "platform/HelperThread.h"

namespace veldran {

namespace {

// Below this a piece costs less than starting its thread is worth.
constexpr std::size_t kPieceBytes = std::size_t{8} << 20;
// Past this the pieces wait for memory rather than for each other: on 15 cores a first copy of
// 100 MiB to the stock took a sixth less time in 12 pieces than in 8.
constexpr std::size_t kMostPieces = 12;

}  // namespace

std::size_t bulkPieces(std::size_t bytes) {
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp<std::size_t>(bytes / kPieceBytes, 1, std::min(kMostPieces, cores));
}

void forEachPiece(std::size_t count, const std::function<void(std::size_t)>& work) {
    std::vector<HelperThread> threads;
    std::size_t started = 1;
    try {
        threads.reserve(count);
        for (; started < count; ++started) {
            threads.emplace_back("veldran-bulk",
                                 [&work, started](const std::stop_token&) { work(started); });
        }
    } catch (const std::exception&) {
        // No thread for the rest: this one does them after its own.
    }
    if (count > 0) work(0);
    for (std::size_t i = started; i < count; ++i) work(i);
    threads.clear();  // waits for each
}

}  // namespace veldran
