// SPDX-License-Identifier: GPL-3.0-or-later

// Whether the load's page faulter pays: a cached 1 GiB file of random bytes loaded in the real
// Qt window (offscreen) as it loads, with the faulter backing the buffer's pages ahead of the
// ticks' copies, and without it (the same reader, given no pages to fault), alternately in the
// same run. Figures: the time to full arrival and the CPU time of the window's thread over the
// load (where a page fault the faulter did not take is paid), each the median and range of the
// runs, and their ratios, without over with ("x_arrival", "x_window_cpu": above 1, the faulter
// pays).

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "TimedCommand.h"
#include "files/FileCommands.h"
#include "files/FileLoading.h"
#include "platform/ProcessInfo.h"
#include "platform/ReadAhead.h"
#include "qt/QtPlatform.h"
#include "shell/frmMain.h"

namespace veldran {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr std::size_t kGiB = std::size_t{1} << 30;

using Clock = std::chrono::steady_clock;

// A folder with a 1 GiB file of random bytes and a one-byte file, made once.
class FaulterFiles {
public:
    FaulterFiles() {
        char pattern[] = "/tmp/veldran-faulterbench-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) std::abort();
        dir_ = pattern;
        std::vector<std::uint8_t> block(kMiB);
        std::mt19937_64 random(17);
        std::ofstream out(gib(), std::ios::binary);
        for (std::size_t m = 0; m < kGiB / kMiB; ++m) {
            for (std::size_t i = 0; i < kMiB; i += 8) {
                const std::uint64_t x = random();
                std::memcpy(block.data() + i, &x, 8);
            }
            out.write(reinterpret_cast<const char*>(block.data()),
                      static_cast<std::streamsize>(kMiB));
        }
        std::ofstream(oneByte(), std::ios::binary) << 'x';
        if (!out.good()) std::abort();
    }
    ~FaulterFiles() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    FaulterFiles(const FaulterFiles&) = delete;
    FaulterFiles& operator=(const FaulterFiles&) = delete;

    [[nodiscard]] const std::string& dir() const { return dir_; }
    [[nodiscard]] std::string gib() const { return dir_ + "/random.bin"; }
    [[nodiscard]] std::string oneByte() const { return dir_ + "/one.bin"; }

private:
    std::string dir_;
};

double threadCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The rest of the file read ahead as the loader reads it, with no pages given to fault in.
std::unique_ptr<ByteSource> readerWithoutFaulter(const std::string& name, std::int64_t from,
                                                 std::int64_t rest) {
    OpenError error = OpenError::None;
    ReadFile file = ReadFile::open(name, error);
    std::vector<std::uint8_t> skipped(static_cast<std::size_t>(from));
    if (!file.isOpen() || file.read(skipped.data(), from) != from) return nullptr;
    return std::make_unique<ReadAhead>(std::move(file), rest, std::span<std::uint8_t>());
}

void BM_LoadWithAndWithoutPageFaulter(benchmark::State& bench) {
    static const FaulterFiles files;
    QtPlatform platform;
    frmMain form(platform, ProcessInfo{kProgramTitle, files.dir(), {}, ""});
    form.Form_Load();
    platform.show();
    EditorState& state = form.state();
    {
        std::ifstream warm(files.gib(), std::ios::binary);  // into the page cache for every load
        std::vector<char> sink(kMiB);
        while (warm.read(sink.data(), static_cast<std::streamsize>(sink.size()))) {
        }
    }

    bool ok = true;
    // Seconds to full arrival and of the window's thread's CPU, for one load.
    const auto load = [&](bool faulter, double& cpu) {
        // The previous 1 GiB goes first, outside the timing.
        fLoad(state, platform, files.oneByte());
        Form_Unload(state, platform);
        const double cpuStart = threadCpuSeconds();
        const auto start = Clock::now();
        fLoad(state, platform, files.gib());
        if (!faulter && state.CurrentLoad) {
            const std::int64_t from = state.LoadPos();
            state.CurrentLoad->LoadSource =
                readerWithoutFaulter(files.gib(), from, static_cast<std::int64_t>(kGiB) - from);
        }
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (!state.Loading()) loop.quit();
        });
        poll.start(0);
        loop.exec();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        cpu = threadCpuSeconds() - cpuStart;
        ok = ok && state.LastIndex() + 1 == static_cast<std::int64_t>(kGiB) &&
             platform.statusBar().panelText(1) == "Loading File... Done";
        return seconds;
    };
    double cpu = 0;
    (void)load(true, cpu);  // the first screen's glyphs are rasterised once

    std::vector<double> with, without, withCpu, withoutCpu;
    bool faulterFirst = true;
    for (auto _ : bench) {
        for (const bool faulter : {faulterFirst, !faulterFirst}) {
            const double seconds = load(faulter, cpu);
            (faulter ? with : without).push_back(seconds);
            (faulter ? withCpu : withoutCpu).push_back(cpu);
        }
        faulterFirst = !faulterFirst;
    }
    if (!ok) {
        bench.SkipWithError("the file did not arrive whole");
        return;
    }
    const bench::Spread a = bench::spreadOf(with), b = bench::spreadOf(without);
    const bench::Spread c = bench::spreadOf(withCpu), d = bench::spreadOf(withoutCpu);
    bench.counters["s_with"] = a.median;
    bench.counters["s_with_low"] = a.low;
    bench.counters["s_with_high"] = a.high;
    bench.counters["s_without"] = b.median;
    bench.counters["s_without_low"] = b.low;
    bench.counters["s_without_high"] = b.high;
    bench.counters["cpu_s_with"] = c.median;
    bench.counters["cpu_s_without"] = d.median;
    bench.counters["x_arrival"] = b.median / a.median;
    bench.counters["x_window_cpu"] = d.median / c.median;
}
BENCHMARK(BM_LoadWithAndWithoutPageFaulter)->Iterations(5)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace veldran
