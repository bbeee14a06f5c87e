// SPDX-License-Identifier: GPL-3.0-or-later

// Loading a file through the real Qt window (offscreen), three figures with their references
// measured in the same run:
// - first screen: fLoad of a 1 GiB file against fLoad of a 1 MiB file ("ratio", GiB over MiB);
// - full arrival: a 1 GiB load to its end against `dd bs=10000` of the file ("x_dd", with the
//   slowest of the loads over their median) and a plain loop reading the file in the loader's
//   chunks ("speed_vs_plain"), how long events wait behind the loader meanwhile, and the
//   kernel's memory compactions during the loads;
// - memory: peak resident size of the program after a 1 GiB load against one with a one-byte
//   file, each in a child process ("cost_minus_file_MiB").

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ChildBenchmark.h"
#include "EventDelay.h"
#include "ProcessMemory.h"
#include "TimedCommand.h"
#include "core/LoadedBytes.h"
#include "files/FileCommands.h"
#include "files/FileLoading.h"
#include "platform/ProcessInfo.h"
#include "qt/QtPlatform.h"
#include "shell/frmMain.h"

namespace veldran {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr std::size_t kGiB = std::size_t{1} << 30;
constexpr const char* kRssFileVariable = "VELDRAN_RSS_FILE";
constexpr const char* kRssMarker = "veldran-rss-hwm-kib=";

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The files, made once per process: the 1 GiB file is the 1 MiB file repeated, so both show
// the same first screen and byte i of either is block[i % 1 MiB].
class LoadFiles {
public:
    LoadFiles() {
        char pattern[] = "/tmp/veldran-loadbench-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) std::abort();
        dir_ = pattern;
        block_.resize(kMiB);
        std::mt19937_64 rng(11);
        for (std::size_t i = 0; i < kMiB; i += 8) {
            const std::uint64_t x = rng();
            std::memcpy(block_.data() + i, &x, 8);
        }
        write(oneByte(), 1, 1);
        write(mib(), kMiB, 1);
        write(gib(), kMiB, kGiB / kMiB);
    }
    ~LoadFiles() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    LoadFiles(const LoadFiles&) = delete;
    LoadFiles& operator=(const LoadFiles&) = delete;

    [[nodiscard]] const std::string& dir() const { return dir_; }
    [[nodiscard]] std::string oneByte() const { return dir_ + "/one.bin"; }
    [[nodiscard]] std::string mib() const { return dir_ + "/mib.bin"; }
    [[nodiscard]] std::string gib() const { return dir_ + "/gib.bin"; }
    [[nodiscard]] std::uint8_t byteAt(std::size_t i) const { return block_[i % kMiB]; }
    [[nodiscard]] const std::uint8_t* block() const { return block_.data(); }

private:
    void write(const std::string& name, std::size_t length, std::size_t times) const {
        std::ofstream out(name, std::ios::binary);
        for (std::size_t i = 0; i < times; ++i)
            out.write(reinterpret_cast<const char*>(block_.data()),
                      static_cast<std::streamsize>(length));
        if (!out.good()) std::abort();
    }

    std::string dir_;
    std::vector<std::uint8_t> block_;
};

// Destroyed at exit, which deletes the directory; it holds no Qt object.
const LoadFiles& loadFiles() {
    static const LoadFiles files;
    return files;
}

void runEventLoopFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// What a closing window does to a running load, so that the next load starts fresh.
void endLoad(EditorState& state, Platform& platform) {
    Form_Unload(state, platform);
}

// The program as it runs: the window up with no file, the settings directory without a settings
// file. A load that fails shows a modal box, so every benchmark loads only files it has checked.
struct RunningProgram {
    explicit RunningProgram(const std::string& appDirectory, const std::string& commandLine = {})
        : form(platform, ProcessInfo{kProgramTitle, appDirectory, commandLine, ""}) {
        form.Form_Load();
        platform.show();
        runEventLoopFor(100);
    }
    QtPlatform platform;
    frmMain form;
};

double medianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The time fLoad takes to return, that is to have read and drawn the first screen. Medians over
// the alternating loads, so that one stall of the machine does not move the ratio.
void BM_FirstScreenLoad(benchmark::State& bench) {
    const LoadFiles& files = loadFiles();
    RunningProgram program(files.dir());
    EditorState& state = program.form.state();
    Platform& platform = program.platform;

    bool allLoaded = true;
    auto timedLoad = [&](const std::string& name, std::size_t size) {
        const auto start = Clock::now();
        fLoad(state, platform, name);
        const double seconds = secondsSince(start);
        allLoaded = allLoaded && state.Loading() && state.CurrentFile == name &&
                    state.LastIndex() + std::size_t{1} == size;
        endLoad(state, platform);
        QCoreApplication::processEvents();
        return seconds;
    };
    // The first draw of this screen's kanji rasterises their glyphs once.
    (void)timedLoad(files.mib(), kMiB);
    (void)timedLoad(files.gib(), kGiB);

    std::vector<double> mibSeconds, gibSeconds;
    bool mibFirst = true;
    for (auto _ : bench) {
        double gib = 0;
        if (mibFirst) {
            mibSeconds.push_back(timedLoad(files.mib(), kMiB));
            gib = timedLoad(files.gib(), kGiB);
        } else {
            gib = timedLoad(files.gib(), kGiB);
            mibSeconds.push_back(timedLoad(files.mib(), kMiB));
        }
        gibSeconds.push_back(gib);
        bench.SetIterationTime(gib);
        mibFirst = !mibFirst;
    }
    if (!allLoaded) {
        bench.SkipWithError("a file did not load");
        return;
    }
    const double mib = medianOf(mibSeconds), gib = medianOf(gibSeconds);
    bench.counters["ms_1MiB"] = mib * 1e3;
    bench.counters["ms_1GiB"] = gib * 1e3;
    bench.counters["ratio"] = gib / mib;
    bench.SetLabel("time: fLoad of 1 GiB");
}
BENCHMARK(BM_FirstScreenLoad)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

// A plain loop doing the loader's work without the window: 10,000-byte reads copied into a
// zero-filled block of the file's size.
double plainChunkedRead(const std::string& name, std::size_t size) {
    const auto start = Clock::now();
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    auto* block = static_cast<std::uint8_t*>(std::calloc(size, 1));
    std::vector<std::uint8_t> chunk(kLoadChunkSize);
    std::size_t at = 0;
    while (fd >= 0 && block != nullptr && at < size) {
        const ssize_t got = ::read(fd, chunk.data(), chunk.size());
        if (got <= 0) break;
        std::memcpy(block + at, chunk.data(), static_cast<std::size_t>(got));
        at += static_cast<std::size_t>(got);
    }
    const double seconds = secondsSince(start);
    benchmark::DoNotOptimize(block);
    std::free(block);
    if (fd >= 0) ::close(fd);
    return at == size ? seconds : -1;
}

// The kernel's count of allocations that had to compact memory first.
long compactStalls() {
    std::ifstream vmstat("/proc/vmstat");
    std::string name;
    long value = 0;
    while (vmstat >> name >> value) {
        if (name == "compact_stall") return value;
    }
    return -1;
}

// A whole 1 GiB load in the running window, from fLoad to "Loading File... Done", against
// `dd bs=10000` reading the same file and the plain loop, alternately in the same run; how long
// events waited behind the loader meanwhile; and whether the kernel compacted memory for it.
void BM_FullArrival(benchmark::State& bench) {
    const LoadFiles& files = loadFiles();
    RunningProgram program(files.dir());
    EditorState& state = program.form.state();
    Platform& platform = program.platform;
    (void)plainChunkedRead(files.gib(), kGiB);  // the file in the page cache for all three

    const auto loadWhole = [&] {
        fLoad(state, platform, files.gib());
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (!state.Loading()) loop.quit();
        });
        poll.start(0);
        loop.exec();
    };
    // The first screen's glyphs are rasterised once, which is no part of waiting for the loader.
    loadWhole();

    std::vector<double> loaderSeconds, plainSeconds, ddSeconds, delays;
    const long stallsBefore = compactStalls();
    bool ok = true;
    for (auto _ : bench) {
        ddSeconds.push_back(
            bench::timedCommand({"dd", "if=" + files.gib(), "of=/dev/null", "bs=10000"}));
        plainSeconds.push_back(plainChunkedRead(files.gib(), kGiB));
        // The previous 1 GiB goes outside the timing, as the plain loop's block does.
        fLoad(state, platform, files.oneByte());
        endLoad(state, platform);
        bench::EventDelayProbe probe;
        const auto start = Clock::now();
        loadWhole();
        loaderSeconds.push_back(secondsSince(start));
        ok = ok && plainSeconds.back() > 0 && ddSeconds.back() > 0 &&
             state.LastIndex() + std::size_t{1} == kGiB &&
             platform.statusBar().panelText(1) == "Loading File... Done" &&
             std::memcmp(state.DataBuffer.data() + kGiB - kMiB, files.block(), kMiB) == 0;
        delays.insert(delays.end(), probe.delaysMs().begin(), probe.delaysMs().end());
    }
    const long stallsAfter = compactStalls();
    if (!ok) {
        bench.SkipWithError("the file did not arrive whole, or dd failed");
        return;
    }
    const bench::Spread loader = bench::spreadOf(loaderSeconds);
    const double plain = medianOf(plainSeconds), dd = medianOf(ddSeconds);
    bench.counters["s_loader"] = loader.median;
    bench.counters["s_loader_low"] = loader.low;
    bench.counters["s_loader_high"] = loader.high;
    bench.counters["s_dd_bs10000"] = dd;
    bench.counters["s_plain_loop"] = plain;
    bench.counters["x_dd"] = loader.median / dd;
    bench.counters["slowest_x_median"] = loader.high / loader.median;
    bench.counters["speed_vs_plain"] = plain / loader.median;
    bench.counters["MB_per_s"] = kGiB / loader.median / 1e6;
    bench.counters["event_wait_p99_ms"] = bench::percentile(delays, 0.99);
    bench.counters["event_wait_max_ms"] = bench::percentile(delays, 1.0);
    bench.counters["compact_stalls"] = static_cast<double>(stallsAfter - stallsBefore);
}
BENCHMARK(BM_FullArrival)->Iterations(5)->Unit(benchmark::kSecond);

// Runs only in the child that BM_LoadedFileRss starts. The load is completed by delivering the
// loader's ticks back to back: at 900 ticks a second a 1 GiB load takes two minutes, and the
// memory it ends with does not depend on the gaps between ticks.
void BM_LoadRssChild(benchmark::State& bench) {
    const std::string file = std::getenv(kRssFileVariable);
    for (auto _ : bench) {
        RunningProgram program(std::filesystem::path(file).parent_path().string(), file);
        EditorState& state = program.form.state();
        while (state.Loading()) {
            program.form.loadTimerTick();
            QCoreApplication::processEvents();
        }
        runEventLoopFor(100);
        std::error_code error;
        const auto size = std::filesystem::file_size(file, error);
        if (error || state.CurrentFile != file ||
            state.LastIndex() + std::uintmax_t{1} != static_cast<std::uintmax_t>(size) ||
            state.LoadPos() <= state.LastIndex()) {
            bench.SkipWithError("the file did not load");
            return;
        }
        std::printf("%s%ld\n", kRssMarker, bench::peakResidentKiB());
        std::fflush(stdout);
    }
}

[[maybe_unused]] const bool kRssChildRegistered = [] {
    if (std::getenv(kRssFileVariable) != nullptr)
        benchmark::RegisterBenchmark("BM_LoadRssChild", BM_LoadRssChild)->Iterations(1);
    return true;
}();

// The peak a child running BM_LoadRssChild on `file` reports in KiB, or -1 with `error` set.
long childPeakKiB(const std::string& file, std::string& error) {
    const auto output = bench::runChildBenchmark("BM_LoadRssChild", kRssFileVariable, file,
                                                 std::chrono::seconds(60), error);
    if (!output) return -1;
    const std::size_t at = output->find(kRssMarker);
    if (at == std::string::npos) {
        error = "the child for " + file + " reported no peak";
        return -1;
    }
    return std::strtol(output->c_str() + at + std::strlen(kRssMarker), nullptr, 10);
}

void BM_LoadedFileRss(benchmark::State& bench) {
    const LoadFiles& files = loadFiles();
    long oneByte = 0, gib = 0;
    for (auto _ : bench) {
        std::string error;
        oneByte = childPeakKiB(files.oneByte(), error);
        if (oneByte >= 0) gib = childPeakKiB(files.gib(), error);
        if (oneByte < 0 || gib < 0) {
            bench.SkipWithError(error.c_str());
            return;
        }
    }
    bench.counters["rss_1byte_MiB"] = static_cast<double>(oneByte) / 1024.0;
    bench.counters["rss_1GiB_MiB"] = static_cast<double>(gib) / 1024.0;
    bench.counters["cost_minus_file_MiB"] =
        static_cast<double>(gib - oneByte) / 1024.0 - static_cast<double>(kGiB) / kMiB;
}
BENCHMARK(BM_LoadedFileRss)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace veldran
