// SPDX-License-Identifier: GPL-3.0-or-later

// The program's helper threads under a failing allocation or a refused thread start at each
// step of their start: the caller's std::bad_alloc path runs, or the work goes on without the
// helper, and no thread is left behind. A process of its own, since it replaces operator new
// and pthread_create for the whole process: each counts the calls of the thread that armed it
// and fails the one numbered N.

#include <dirent.h>
#include <dlfcn.h>
#include <pthread.h>

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/Markers.h"
#include "fake/Harness.h"
#include "fake/TestState.h"
#include "files/FileLoading.h"
#include "input/DataStock.h"
#include "platform/PageFaulter.h"
#include "platform/ProcessInfo.h"
#include "platform/ReadAhead.h"
#include "platform/ZeroBlock.h"
#include "qt/GlyphPainter.h"
#include "shell/frmMain.h"

namespace {

// Calls of the arming thread: the one numbered `failAt` fails (0: none fails).
struct Countdown {
    long failAt = 0;
    long count = 0;
};
thread_local Countdown tAllocations;
thread_local Countdown tThreadStarts;
// Every allocation of the glyph painter's preparer fails.
std::atomic<bool> gPreparerAllocationsFail{false};

bool failsNow(Countdown& c) {
    return c.failAt > 0 && ++c.count == c.failAt;
}

bool onPreparerThread() {
    char name[16] = {};
    return ::pthread_getname_np(::pthread_self(), name, sizeof name) == 0 &&
           std::strcmp(name, "veldran-glyphs") == 0;
}

void* allocate(std::size_t size) {
    if (failsNow(tAllocations) ||
        (gPreparerAllocationsFail.load(std::memory_order_relaxed) && onPreparerThread())) {
        throw std::bad_alloc();
    }
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) {
    if (failsNow(tAllocations)) throw std::bad_alloc();
    void* block = nullptr;
    if (::posix_memalign(&block, static_cast<std::size_t>(alignment), size == 0 ? 1 : size) != 0)
        throw std::bad_alloc();
    return block;
}

}  // namespace

// NOLINTBEGIN(cert-dcl54-cpp,misc-new-delete-overloads,hicpp-new-delete-operators): the
// replaceable global forms, each with its delete.
void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocateAligned(size, alignment);
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
    std::free(block);
}
// NOLINTEND(cert-dcl54-cpp,misc-new-delete-overloads,hicpp-new-delete-operators)

// As the C library answers where the process may start no more threads.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                              void* (*start)(void*), void* argument) {
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto real = reinterpret_cast<Create>(::dlsym(RTLD_NEXT, "pthread_create"));
    if (failsNow(tThreadStarts)) return EAGAIN;
    return real(thread, attributes, start, argument);
}

namespace veldran {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Arms a countdown for its scope; whether it got as far as its failure.
class Failing {
public:
    Failing(Countdown& countdown, long n) : countdown_(countdown) { countdown_ = {n, 0}; }
    ~Failing() { countdown_ = {}; }
    Failing(const Failing&) = delete;
    Failing& operator=(const Failing&) = delete;
    [[nodiscard]] bool failed() const { return countdown_.count >= countdown_.failAt; }

private:
    Countdown& countdown_;
};

// The program's own threads now running, by the names their owner gives them.
int helperThreads() {
    int count = 0;
    DIR* tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr) return -1;
    while (const dirent* entry = ::readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        if (std::getline(comm, name) && name.rfind("veldran-", 0) == 0) ++count;
    }
    ::closedir(tasks);
    return count;
}

// A thread told to stop ends on its own soon after, joined or not.
bool helpersGone() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (helperThreads() != 0) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

Bytes randomBytes(std::size_t size, unsigned seed) {
    Bytes bytes(size);
    std::mt19937 random(seed);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    return bytes;
}

// Large enough that the faulter starts its threads (4 MiB or more to fault in).
constexpr std::size_t kFileSize = std::size_t{9} << 20;

ReadFile openFile(const std::string& name) {
    OpenError error = OpenError::None;
    return ReadFile::open(name, error);
}

Bytes readAll(ReadAhead& ahead) {
    Bytes got;
    Bytes piece(10000);
    for (std::int64_t n = 0; (n = ahead.read(piece.data(), std::ssize(piece))) > 0;)
        got.insert(got.end(), piece.begin(), piece.begin() + n);
    return got;
}

// The reader and its faulter: whichever allocation of the start fails, the constructor throws
// std::bad_alloc and no thread is left; whichever thread cannot start, the bytes arrive all the
// same.
TEST(StartFaultTest, TheReaderAndItsFaulterUnwindOrGoOnWithoutAThread) {
    fake::TempDir dir;
    const Bytes bytes = randomBytes(kFileSize, 1);
    const std::string name = dir.write("f.bin", bytes);
    for (Countdown* countdown : {&tAllocations, &tThreadStarts}) {
        const bool allocations = countdown == &tAllocations;
        bool reached = true;
        for (long n = 1; reached; ++n) {
            SCOPED_TRACE(testing::Message()
                         << (allocations ? "allocation " : "thread start ") << n << " fails");
            ZeroBlock block(kFileSize);
            ReadFile file = openFile(name);
            ASSERT_TRUE(file.isOpen());
            std::unique_ptr<ReadAhead> ahead;
            bool threw = false;
            {
                const Failing failing(*countdown, n);
                try {
                    ahead = std::make_unique<ReadAhead>(std::move(file), kFileSize,
                                                        std::span(block.data, kFileSize));
                } catch (const std::bad_alloc&) {
                    threw = true;
                }
                reached = failing.failed();
            }
            if (threw) {
                EXPECT_TRUE(allocations);
                EXPECT_TRUE(helpersGone());
                continue;
            }
            ASSERT_TRUE(ahead);
            EXPECT_TRUE(readAll(*ahead) == bytes);
            ahead.reset();
            EXPECT_TRUE(helpersGone());
        }
    }
}

TEST(StartFaultTest, APageFaulterThatCannotStartLeavesTheFaultsToTheFiller) {
    for (const long n : {1, 2}) {
        SCOPED_TRACE(n);
        ZeroBlock block(kFileSize);
        {
            const Failing failing(tThreadStarts, n);
            const PageFaulter faulter(std::span(block.data, kFileSize));
            EXPECT_TRUE(failing.failed());
            EXPECT_EQ(faulter.faulted(), PageFaulter::kAll) << "so that the filler does not wait";
        }
        EXPECT_TRUE(helpersGone());
    }
}

// The whole program: a file dropped on the grid while one allocation of the drop's handler fails,
// or one thread start. The handler either loads the file, says the open failed, or beeps and
// keeps the document it had; never more than that.
TEST(StartFaultTest, ALoadUnderAFailingAllocationOrThreadStartEndsCleanly) {
    fake::TempDir dir;
    const Bytes old = randomBytes(3000, 2);
    const Bytes bytes = randomBytes(kFileSize, 3);
    const std::string oldName = dir.write("old.bin", old);
    const std::string name = dir.write("new.bin", bytes);
    // With a record of unsaved changes too, whose writer takes each new document.
    for (const bool recording : {false, true}) {
        for (Countdown* countdown : {&tAllocations, &tThreadStarts}) {
            const bool allocations = countdown == &tAllocations;
            bool reached = true;
            for (long n = 1; reached; ++n) {
                SCOPED_TRACE(testing::Message()
                             << (allocations ? "allocation " : "thread start ") << n << " fails"
                             << (recording ? ", recording" : ""));
                {
                    fake::FakePlatform platform;
                    frmMain form(platform,
                                 ProcessInfo{kProgramTitle, dir.path(), "",
                                             recording ? dir.file("records") : std::string()});
                    form.Form_Load();
                    EditorState& s = form.state();
                    fLoad(s, platform, oldName);
                    while (s.Loading()) loadChunksFor(s, platform, std::chrono::seconds(1));
                    const std::vector<std::string> dropped{name};
                    const int beeps = platform.beep().count;
                    const std::size_t messages = platform.messageBox().shown.size();
                    {
                        const Failing failing(*countdown, n);
                        form.surfaceDrop(dropped);
                        reached = failing.failed();
                    }
                    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                    while (s.Loading() && std::chrono::steady_clock::now() < until)
                        form.loadTimerTick();
                    ASSERT_FALSE(s.Loading());
                    EXPECT_FALSE(platform.loadTimer().isEnabled());
                    const Bytes now = fake::bufferBytes(s);
                    if (platform.messageBox().shown.size() > messages) {
                        EXPECT_EQ(platform.messageBox().shown.back().text, kOpenFailedMessage);
                        EXPECT_NE(s.CurrentFile, name) << "no name over a partial buffer";
                    } else if (now != bytes) {
                        EXPECT_GT(platform.beep().count, beeps) << "a failure nobody heard of";
                        EXPECT_TRUE(now == old);
                        EXPECT_EQ(s.CurrentFile, oldName);
                    } else {
                        EXPECT_EQ(s.CurrentFile, name);
                    }
                    if (!allocations) {
                        EXPECT_TRUE(now == bytes) << "a refused thread loses nothing";
                    }
                }
                EXPECT_TRUE(helpersGone());
            }
        }
    }
}

// A copy into the data stock faults the fresh block in on threads of its own: whatever fails,
// the stock is the selection's bytes, or the command fails as a whole and the stock is as it was.
TEST(StartFaultTest, ACopyUnderAFailingAllocationOrThreadStartIsWholeOrNothing) {
    fake::TempDir dir;
    Bytes bytes(kFileSize);  // text that comes back from the round trip as it was
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>('a' + i % 26);
    for (Countdown* countdown : {&tAllocations, &tThreadStarts}) {
        const bool allocations = countdown == &tAllocations;
        bool reached = true;
        for (long n = 1; reached; ++n) {
            SCOPED_TRACE(testing::Message()
                         << (allocations ? "allocation " : "thread start ") << n << " fails");
            fake::Harness h(dir.path());
            h.form.Form_Load();
            EditorState& s = h.state();
            ASSERT_TRUE(s.DataBuffer.recreate(bytes.size()));
            std::memcpy(s.DataBuffer.data(), bytes.data(), bytes.size());
            s.DataStock.assign(5, 0x41);
            moveMarkerTo(s, 0, 0);
            moveMarkerTo(s, 1, static_cast<std::int64_t>(bytes.size()) - 1);
            s.Markers[0].Active = s.Markers[1].Active = true;
            bool threw = false;
            {
                const Failing failing(*countdown, n);
                try {
                    copyToStock(s, h.platform);
                } catch (const std::bad_alloc&) {
                    threw = true;
                }
                reached = failing.failed();
            }
            if (threw) {
                EXPECT_TRUE(allocations);
                EXPECT_EQ(s.DataStock, BulkBytes(5, 0x41));
            } else {
                EXPECT_TRUE(
                    std::equal(s.DataStock.begin(), s.DataStock.end(), bytes.begin(), bytes.end()));
            }
            EXPECT_TRUE(helpersGone());
        }
    }
}

QImage rowImage(GlyphPainter& painter, std::u16string_view text) {
    QImage image(400, painter.lineHeight() + 4, QImage::Format_RGB32);
    image.fill(Qt::black);
    std::vector<int> xs;
    for (std::size_t i = 0; i < text.size(); ++i) xs.push_back(static_cast<int>(i) * 12);
    painter.paintRow(image, 2, text, xs, QColor(Qt::white));
    return image;
}

// The glyph painter's preparer: refused a thread, refused memory on its thread, or starting
// under a failing allocation, the painter draws what one without a preparer draws.
TEST(StartFaultTest, AGlyphPainterWithoutItsPreparerDrawsAllTheSame) {
    const std::u16string row = u"ABC xyz 日本語 ｱｲｳ ・ 漢字";
    QFont font(QStringLiteral("Noto Sans Mono CJK JP"));
    font.setPixelSize(17);
    GlyphPainter onDemand(font, /*prepareAhead=*/false);
    const QImage expected = rowImage(onDemand, row);
    {
        std::unique_ptr<GlyphPainter> painter;
        {
            const Failing failing(tThreadStarts, 1);
            painter = std::make_unique<GlyphPainter>(font);
            EXPECT_TRUE(failing.failed());
        }
        EXPECT_EQ(helperThreads(), 0);
        EXPECT_FALSE(painter->preparedAhead());
        EXPECT_EQ(rowImage(*painter, row), expected);
    }
    {
        gPreparerAllocationsFail = true;
        GlyphPainter painter(font);
        EXPECT_TRUE(helpersGone()) << "the preparer gave up";
        gPreparerAllocationsFail = false;
        EXPECT_FALSE(painter.preparedAhead());
        EXPECT_EQ(rowImage(painter, row), expected);
    }
    bool reached = true;
    for (long n = 1; reached; ++n) {
        SCOPED_TRACE(testing::Message() << "allocation " << n << " fails");
        std::unique_ptr<GlyphPainter> painter;
        bool threw = false;
        {
            const Failing failing(tAllocations, n);
            try {
                painter = std::make_unique<GlyphPainter>(font);
            } catch (const std::bad_alloc&) {
                threw = true;
            }
            reached = failing.failed();
        }
        if (threw) {
            EXPECT_TRUE(helpersGone());
            continue;
        }
        EXPECT_EQ(rowImage(*painter, row), expected);
        painter.reset();
        EXPECT_TRUE(helpersGone());
    }
}

}  // namespace
}  // namespace veldran

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    const QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
