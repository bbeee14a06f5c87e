// SPDX-License-Identifier: GPL-3.0-or-later

#include <sys/mount.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <thread>

#include "fake/TempDir.h"
#include "platform/FileDigest.h"
#include "platform/RecordFiles.h"
#include "platform/RecordTestSupport.h"

namespace veldran {
namespace {

namespace fs = std::filesystem;
using recordtest::Bytes;
using recordtest::contentsOf;
using recordtest::Document;
using recordtest::rebuilt;

[[nodiscard]] Bytes randomBytes(std::size_t size, std::uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes bytes(size);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
    return bytes;
}

[[nodiscard]] std::int64_t sizeOf(const std::string& path) {
    std::error_code ec;
    return static_cast<std::int64_t>(fs::file_size(path, ec));
}

struct RecordWriterTest : ::testing::Test {
    fake::TempDir dir;
    std::string folder = dir.file("state/veldran");
    std::atomic<int> troubles{0};
    RecordWriter writer{folder, [this] { ++troubles; }};
};

// Random writes, cuts and growths, some while the writer is copying what came before, others
// after a flush: the record always rebuilds exactly the bytes, from the base they were made on.
TEST_F(RecordWriterTest, TheRecordRebuildsTheBytesAfterAnyEdits) {
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        Document doc(writer, randomBytes(200'000, seed), "/data/f" + std::to_string(seed), false);
        std::mt19937 rng(seed);
        for (int step = 0; step < 400; ++step) {
            const auto size = static_cast<std::int64_t>(doc.bytes().size());
            const int kind = static_cast<int>(rng() % 100);
            if (kind < 70) {
                doc.write(static_cast<std::int64_t>(rng() % size),
                          static_cast<std::uint8_t>(rng()));
            } else if (kind < 94) {
                const std::int64_t at = static_cast<std::int64_t>(rng() % size);
                const auto n = static_cast<std::size_t>(
                    std::min<std::int64_t>(size - at, static_cast<std::int64_t>(rng() % 70'000)));
                doc.write(at, randomBytes(n, static_cast<std::uint32_t>(rng())));
            } else if (kind < 97) {
                doc.resize(static_cast<std::size_t>(1 + rng() % 300'000));
            } else {
                writer.flush();
            }
        }
        writer.flush();
        const std::string record = writer.currentRecord();
        ASSERT_FALSE(record.empty());
        EXPECT_EQ(rebuilt(record, doc.baseBytes()), doc.bytes());
    }
}

TEST_F(RecordWriterTest, AByteEditedAMillionTimesCostsOneByte) {
    Document doc(writer, Bytes(4096, 0));
    for (int i = 0; i < 1'000'000; ++i) {
        doc.write(7, static_cast<std::uint8_t>(i));
        if (i % 1000 == 999) writer.flush();  // a thousand segments, each of the same byte
    }
    writer.flush();
    const std::string record = writer.currentRecord();
    const auto contents = contentsOf(record);
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->changedBytes(), 1);
    RangeSet one;
    one.add(7, 1);
    // Rewritten whenever the segments of the same byte had grown past a few KiB of waste.
    EXPECT_LE(sizeOf(record), compactRecordSize(doc.base().path, one) + 4096 + 256);
    EXPECT_EQ(rebuilt(record, doc.baseBytes()), doc.bytes());
}

TEST_F(RecordWriterTest, ACutAndAGrowthLeaveZerosWhereTheFileHadBytes) {
    Document doc(writer, randomBytes(1000, 3));
    doc.write(900, 0xAA);
    writer.flush();
    doc.resize(100);
    doc.resize(1500);
    doc.write(1200, 0xBB);
    writer.flush();
    const auto contents = contentsOf(writer.currentRecord());
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->zeroFrom, 100);
    EXPECT_EQ(contents->size, 1500);
    EXPECT_EQ(rebuilt(writer.currentRecord(), doc.baseBytes()), doc.bytes());
}

TEST_F(RecordWriterTest, ARecordIsForTheUserAlone) {
    Document doc(writer, Bytes(100, 0));
    doc.write(1, 1);
    writer.flush();
    struct stat info {};
    ASSERT_EQ(::stat(writer.currentRecord().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// Cut off anywhere in its last segment, or with a byte of it changed, a record reads as it was
// before that segment: a torn write is never applied.
TEST_F(RecordWriterTest, ATornOrDamagedLastSegmentIsIgnored) {
    Document doc(writer, randomBytes(5000, 4));
    doc.write(10, randomBytes(300, 5));
    writer.flush();
    const std::string record = writer.currentRecord();
    const Bytes before = doc.bytes();
    const std::int64_t goodLength = sizeOf(record);
    doc.write(2000, randomBytes(700, 6));
    writer.flush();
    const std::int64_t fullLength = sizeOf(record);
    ASSERT_GT(fullLength, goodLength);  // appended, not rewritten
    const Bytes whole = fake::readFileBytes(record);
    const std::string copy = dir.file("copy");
    for (std::int64_t cut = goodLength; cut < fullLength; cut += 37) {
        dir.write("copy", Bytes(whole.begin(), whole.begin() + cut));
        ASSERT_EQ(rebuilt(copy, doc.baseBytes()), before) << cut;
    }
    for (const std::int64_t at : {goodLength, goodLength + 100, fullLength - 9, fullLength - 1}) {
        Bytes damaged = whole;
        damaged[static_cast<std::size_t>(at)] ^= 0x20;
        dir.write("copy", damaged);
        ASSERT_EQ(rebuilt(copy, doc.baseBytes()), before) << at;
    }
    dir.write("copy", whole);
    EXPECT_EQ(rebuilt(copy, doc.baseBytes()), doc.bytes());
}

// Written under the copy of a large segment, a byte makes it partial: it counts only once the
// next, whole segment is there.
TEST_F(RecordWriterTest, WritesDuringTheCopyOfALargeSegmentAreInTheNextOne) {
    Document doc(writer, Bytes(64 << 20, 0));
    doc.write(0, randomBytes(64 << 20, 7));
    std::mt19937 rng(8);
    // The writer copies the 64 MiB while these go in, some into what it has not reached yet.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    for (int i = 0; std::chrono::steady_clock::now() < until; ++i) {
        doc.write(static_cast<std::int64_t>(rng() % (64 << 20)), static_cast<std::uint8_t>(rng()));
        if (i % 64 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    writer.flush();
    const auto contents = contentsOf(writer.currentRecord());
    ASSERT_TRUE(contents);
    EXPECT_GE(contents->partialSegments, 1);
    EXPECT_EQ(rebuilt(writer.currentRecord(), doc.baseBytes()), doc.bytes());
}

// One segment, as the writer writes it: head, ranges, flags, checksum.
[[nodiscard]] Bytes segment(std::int64_t size,
                            const std::vector<std::pair<std::int64_t, Bytes>>& ranges,
                            bool partial) {
    Bytes out(kSegmentHeadBytes);
    std::int64_t payload = 0;
    for (const auto& [at, bytes] : ranges) payload += std::ssize(bytes);
    putSegmentHead(out.data(), {1000, size, size, 42, std::ssize(ranges), payload});
    for (const auto& [at, bytes] : ranges) {
        Bytes head(kRangeHeadBytes);
        putRangeHead(head.data(), at, std::ssize(bytes));
        out.insert(out.end(), head.begin(), head.end());
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    Bytes flags(kSegmentFlagsBytes);
    putSegmentFlags(flags.data(), true, partial);
    out.insert(out.end(), flags.begin(), flags.end());
    Bytes sum(8);
    putChecksum(sum.data(), digestOf(out));
    out.insert(out.end(), sum.begin(), sum.end());
    return out;
}

TEST(RecordFormat, APartialSegmentCountsOnlyOnceAWholeOneFollows) {
    const fake::TempDir dir;
    const RecordBase base{"/data/f", {1, 2, 8, 3, 4}};
    Bytes record = encodeRecordHeader(base, 0);
    const auto add = [&](const Bytes& more) {
        record.insert(record.end(), more.begin(), more.end());
        dir.write("r", record);
        return rebuilt(dir.file("r"), Bytes(8, 0));
    };
    EXPECT_EQ(add(segment(8, {{0, {1}}}, false)), (Bytes{1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(add(segment(8, {{1, {2, 2}}}, true)), (Bytes{1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(add(segment(8, {{2, {3}}}, false)), (Bytes{1, 2, 3, 0, 0, 0, 0, 0}));
    // Later bytes replace earlier ones where they meet.
    EXPECT_EQ(add(segment(8, {{0, {7, 7, 7, 7}}, {6, {6}}}, false)),
              (Bytes{7, 7, 7, 7, 0, 0, 6, 0}));
    EXPECT_EQ(add(segment(8, {{1, {5}}}, false)), (Bytes{7, 5, 7, 7, 0, 0, 6, 0}));
    // Ranges out of order or past the buffer end the record there.
    EXPECT_EQ(add(segment(8, {{7, {1, 1}}}, false)), (Bytes{7, 5, 7, 7, 0, 0, 6, 0}));
}

TEST_F(RecordWriterTest, ADocumentGivenUpLosesItsRecordAndOneKeptKeepsIt) {
    auto first = std::make_unique<Document>(writer, Bytes(100, 1), "/data/a");
    first->write(5, 9);
    writer.flush();
    const std::string kept = writer.currentRecord();
    auto second = std::make_unique<Document>(writer, Bytes(100, 2), "/data/b", true);
    second->write(6, 9);
    writer.finishPrevious();
    EXPECT_EQ(rebuilt(kept, first->baseBytes()), first->bytes());
    EXPECT_TRUE(OpenRecord::open(kept)) << "a finished record is no longer held";

    writer.flush();
    const std::string given = writer.currentRecord();
    ASSERT_TRUE(fs::exists(given));
    const Document third(writer, Bytes(100, 3), "/data/c", false);
    writer.finishPrevious();
    EXPECT_FALSE(fs::exists(given));
    EXPECT_TRUE(fs::exists(kept));
}

// After a save the writer takes the digest of the bytes the save left while the window goes on.
// Whatever the window does first (under the lock it holds from the save on, so before the
// writer has read a byte), the record's digest is of the bytes as the save left them.
TEST_F(RecordWriterTest, TheDigestAfterASaveIsOfTheBytesTheSaveLeft) {
    enum class Next { WriteLast, WriteFirst, Cut, Grow, AnotherDocument };
    struct Case {
        const char* name;
        Next next;
    };
    constexpr std::int64_t kSize = std::int64_t{3} << 20;  // pieces of the writer's
    std::vector<std::shared_ptr<Bytes>> blocks;            // alive until the writer is done
    Bytes next(100, 5);
    int n = 0;
    for (const Case c :
         {Case{"a write at the end", Next::WriteLast},
          Case{"a write at the start", Next::WriteFirst}, Case{"the end cut off", Next::Cut},
          Case{"grown", Next::Grow},
          Case{"another document, the saved one's changes kept", Next::AnotherDocument}}) {
        SCOPED_TRACE(c.name);
        const std::string path = "/data/saved" + std::to_string(++n);
        auto& bytes = *blocks.emplace_back(std::make_shared<Bytes>(
            randomBytes(static_cast<std::size_t>(kSize), static_cast<std::uint32_t>(n))));
        const std::uint64_t saved = digestOf(bytes);
        {
            const auto held = writer.hold();
            writer.startDocument(held, RecordBase{path, FileIdentity{1, 2, kSize, 3, 4}},
                                 bytes.data(), kSize, false, nullptr);
            writer.takeDigest(held);
            const auto write = [&](std::int64_t at) {
                writer.beforeWrite(held, at, 1);
                bytes[static_cast<std::size_t>(at)] ^= 0xFF;
                writer.written(held, at, 1);
            };
            const auto resize = [&](std::int64_t size) {
                if (size < std::ssize(bytes))
                    writer.beforeWrite(held, size, std::ssize(bytes) - size);
                bytes.resize(static_cast<std::size_t>(size), 0);
                bytes.shrink_to_fit();  // a new block, as a cut or a large growth gives
                writer.moved(held, bytes.data(), size);
            };
            switch (c.next) {
                case Next::WriteLast:
                    write(kSize - 1);
                    break;
                case Next::AnotherDocument:
                    write(0);
                    // Handed over with its block, as a load of another file does: the writer
                    // finishes the digest from there.
                    writer.startDocument(held,
                                         RecordBase{"/data/next", FileIdentity{1, 5, 100, 3, 4}},
                                         next.data(), std::ssize(next), true, blocks.back());
                    break;
                case Next::WriteFirst:
                    write(0);
                    break;
                case Next::Cut:
                    resize(kSize / 2);
                    write(0);
                    break;
                case Next::Grow:
                    resize(kSize * 2);
                    write(kSize * 2 - 1);
                    break;
            }
        }
        writer.finishPrevious();
        writer.flush();
        const auto records = listRecords(folder, recordPrefix(path));
        ASSERT_EQ(records.size(), 1u);
        const auto contents = contentsOf(records.front());
        ASSERT_TRUE(contents);
        EXPECT_EQ(contents->digest, std::optional<std::uint64_t>(saved));
    }
    const auto held = writer.hold();
    writer.startDocument(held, std::nullopt, nullptr, 0, false, nullptr);
}

TEST_F(RecordWriterTest, ARecordInUseCannotBeOpenedByAnotherProgram) {
    Document doc(writer, Bytes(100, 0));
    doc.write(1, 1);
    writer.flush();
    EXPECT_FALSE(OpenRecord::open(writer.currentRecord()));
}

// A restored record is taken over: the document's own record takes its name, and one is left.
TEST_F(RecordWriterTest, AnAdoptedRecordIsReplacedByTheDocumentsOwn) {
    const std::string old = dir.file("state/veldran/old.veldran-unsaved");
    {
        RecordWriter before(folder, {});
        Document doc(before, Bytes(100, 0));
        doc.write(3, 3);
        before.flush();
        fs::rename(before.currentRecord(), old);
    }
    Document doc(writer, Bytes(100, 0));
    doc.write(4, 4);
    writer.flush();
    const std::string own = writer.currentRecord();
    doc.write(3, 3);
    writer.adopt(old);
    writer.flush();
    EXPECT_EQ(writer.currentRecord(), old);
    EXPECT_FALSE(fs::exists(own));
    EXPECT_EQ(rebuilt(old, doc.baseBytes()), doc.bytes());
}

TEST_F(RecordWriterTest, LeftoversThatHoldNothingOfTheirOwnAreRemoved) {
    fs::create_directories(folder);
    const std::string rewrite = folder + "/a.0123456789abcdef.ABCDEF.veldran-unsaved-new";
    const std::string empty = folder + "/b.0123456789abcdef.ABCDEF.veldran-unsaved";
    dir.write("state/veldran/a.0123456789abcdef.ABCDEF.veldran-unsaved-new", "x");
    dir.write("state/veldran/b.0123456789abcdef.ABCDEF.veldran-unsaved",
              encodeRecordHeader({"/data/b", {1, 2, 10, 3, 4}}, 0));
    // A later version's record, which this program cannot read.
    Bytes later = encodeRecordHeader({"/data/c", {1, 2, 10, 3, 4}}, 0);
    later[8] = 2;
    dir.write("state/veldran/c.0123456789abcdef.ABCDEF.veldran-unsaved", later);
    Document doc(writer, Bytes(100, 0));
    doc.write(1, 1);
    writer.flush();
    removeLeftovers(folder);
    EXPECT_FALSE(fs::exists(rewrite));
    EXPECT_FALSE(fs::exists(empty));
    EXPECT_TRUE(fs::exists(folder + "/c.0123456789abcdef.ABCDEF.veldran-unsaved"));
    EXPECT_TRUE(fs::exists(writer.currentRecord())) << "one in use stays";
}

// A full state folder: the edits go on, the trouble is told once, and what could not be written
// is written once there is room again.
TEST(RecordWriterFull, AFullFolderIsToldOnceAndTheChangesWaitForRoom) {
    const fake::TempDir dir;
    const std::string point = dir.file("small");
    fs::create_directory(point);
    if (::mount("tmpfs", point.c_str(), "tmpfs", 0, "size=256k") != 0) {
        GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
    }
    std::atomic<int> troubles{0};
    {
        RecordWriter writer(point + "/veldran", [&] { ++troubles; });
        Document doc(writer, Bytes(1 << 20, 0));
        doc.write(0, randomBytes(600 << 10, 9));
        writer.flush();
        EXPECT_TRUE(writer.failing());
        doc.write(5, 5);
        writer.flush();
        EXPECT_EQ(troubles, 1);
        EXPECT_EQ(doc.bytes()[5], 5);
        // Room again: a cut leaves what fits.
        doc.resize(100 << 10);
        writer.flush();
        EXPECT_FALSE(writer.failing());
        EXPECT_EQ(rebuilt(writer.currentRecord(), doc.baseBytes()), doc.bytes());
    }
    ::umount2(point.c_str(), MNT_DETACH);
}

}  // namespace
}  // namespace veldran
