// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/ReadAhead.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "fake/TempDir.h"
#include "platform/ZeroBlock.h"

namespace veldran {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::int64_t kBlock = static_cast<std::int64_t>(ReadAhead::kBlockBytes);

Bytes randomBytes(std::size_t size) {
    Bytes bytes(size);
    std::mt19937 random(5);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    return bytes;
}

ReadFile openFile(const std::string& name) {
    OpenError error = OpenError::None;
    ReadFile file = ReadFile::open(name, error);
    EXPECT_TRUE(file.isOpen());
    return file;
}

// Waits until `count` bytes are ready, or the time is up.
bool awaitReady(const ReadAhead& ahead, std::int64_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ahead.ready() < count) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// The rest of a file after a first part read by the caller, in reads of sizes that cross the
// blocks' edges, with and without pages to fault in: the same bytes in order, then the end.
TEST(ReadAheadTest, HandsOverTheRestInOrder) {
    fake::TempDir dir;
    struct Case {
        std::size_t size;
        std::int64_t skip;  // read before the rest
        std::int64_t piece;
        bool fault;
    };
    const Case cases[] = {
        {100, 10, 7, false},
        {100, 100, 10000, true},  // nothing left after the first part
        {5 * ReadAhead::kBlockBytes + 12345, 321, 10000, true},
        {5 * ReadAhead::kBlockBytes + 12345, 1, 333333, false},
        {3 * ReadAhead::kBlockBytes, 0, kBlock, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " bytes after " << c.skip << " in pieces of "
                                        << c.piece << (c.fault ? ", faulting" : ""));
        const Bytes bytes = randomBytes(c.size);
        ReadFile file = openFile(dir.write("f.bin", bytes));
        Bytes first(static_cast<std::size_t>(c.skip));
        ASSERT_EQ(file.read(first.data(), c.skip), c.skip);
        const std::int64_t rest = static_cast<std::int64_t>(c.size) - c.skip;
        ZeroBlock block(c.size);
        ReadAhead ahead(std::move(file), rest,
                        c.fault ? std::span(block.data + c.skip, static_cast<std::size_t>(rest))
                                : std::span<std::uint8_t>());
        Bytes got(first);
        Bytes piece(static_cast<std::size_t>(c.piece));
        for (;;) {
            const std::int64_t n = ahead.read(piece.data(), c.piece);
            ASSERT_GE(n, 0);
            got.insert(got.end(), piece.begin(), piece.begin() + n);
            if (n < c.piece) break;
        }
        EXPECT_TRUE(got == bytes);
        EXPECT_EQ(ahead.read(piece.data(), c.piece), 0);
    }
}

// What is ready can be taken without waiting, and its place in the destination is in memory,
// still zero: the pages were faulted in ahead of the copy, with nothing but zeros written to them.
// Only that place is read: the faulter may be touching the pages after it.
TEST(ReadAheadTest, ReadyBytesAreReadAndTheirPagesFaultedIn) {
    fake::TempDir dir;
    constexpr std::size_t kSize = 6 * ReadAhead::kBlockBytes;  // a few MiB are left to the copy
    ReadFile file = openFile(dir.write("f.bin", std::string(kSize, 'x')));
    ZeroBlock block(kSize);
    ASSERT_EQ(block.residentPages(0, kSize), 0u);
    ReadAhead ahead(std::move(file), kSize, std::span(block.data, kSize));
    ASSERT_TRUE(awaitReady(ahead, kBlock));
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    EXPECT_EQ(block.residentPages(0, ReadAhead::kBlockBytes), ReadAhead::kBlockBytes / page);
    EXPECT_EQ(std::count(block.data, block.data + ReadAhead::kBlockBytes, 0),
              static_cast<std::ptrdiff_t>(ReadAhead::kBlockBytes));
    Bytes piece(ReadAhead::kBlockBytes);
    EXPECT_EQ(ahead.read(piece.data(), kBlock), kBlock);
}

// A file that shrinks before the reader gets there: the bytes that were there, then an error.
// The reader keeps only a few blocks ahead, so the last part is read after the cut.
TEST(ReadAheadTest, AFileThatShrinksEndsInAnError) {
    fake::TempDir dir;
    constexpr std::size_t kSize = (ReadAhead::kBlocks + 3) * ReadAhead::kBlockBytes;
    const std::string name = dir.write("f.bin", randomBytes(kSize));
    ReadAhead ahead(openFile(name), kSize, {});
    ASSERT_TRUE(awaitReady(ahead, 1));
    ASSERT_EQ(::truncate(name.c_str(), kBlock / 2), 0);
    Bytes piece(ReadAhead::kBlockBytes);
    std::int64_t total = 0, n = 0;
    while ((n = ahead.read(piece.data(), kBlock)) > 0) total += n;
    EXPECT_EQ(n, -1);
    EXPECT_GE(total, kBlock / 2);
    EXPECT_LT(total, static_cast<std::int64_t>(kSize));
    EXPECT_EQ(ahead.ready(), std::numeric_limits<std::int64_t>::max()) << "so that it is asked";
}

// Ending a load part way stops the threads at once, however much of the file is left.
TEST(ReadAheadTest, EndingPartWayStopsAtOnce) {
    fake::TempDir dir;
    constexpr std::size_t kSize = 16 * ReadAhead::kBlockBytes;
    const std::string name = dir.write("f.bin", std::string(kSize, 'x'));
    ZeroBlock block(kSize);
    auto ahead = std::make_unique<ReadAhead>(openFile(name), kSize, std::span(block.data, kSize));
    ASSERT_TRUE(awaitReady(*ahead, 1));
    const auto start = std::chrono::steady_clock::now();
    ahead.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

}  // namespace
}  // namespace veldran
