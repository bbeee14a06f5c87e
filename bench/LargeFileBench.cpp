// SPDX-License-Identifier: GPL-3.0-or-later

// A file past 4 GiB through the real Qt window (offscreen), each figure against its reference in
// the same run, with the median and the range of the runs. Opt-in, as it writes the file and
// holds it in memory twice over (the buffer and the page cache): VELDRAN_BENCH_LARGE=1 registers
// the benchmarks, for 8 GiB of random bytes, or VELDRAN_BENCH_LARGE=<GiB> for another size.
// - first screen: fLoad of the large file against fLoad of a 1 MiB file of its first bytes;
// - full arrival: the load to "Loading File... Done" against `dd bs=1M` of the file from the
//   page cache;
// - search: the scan of a text search for a text that is not there against glibc memmem;
// - save after one edit: the save that replaces the file against `dd bs=1M conv=fsync` of the
//   whole file, and the one that rewrites it in place (a file with a second link) against that
//   and against `dd bs=4096 conv=notrunc,fsync` of the one page it changes;
// - memory: the peak resident size of the program with the file loaded, in a child process,
//   less that with a one-byte file, less the file.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <string.h>  // memmem
#include <sys/statvfs.h>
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
#include <functional>
#include <string>
#include <vector>

#include "ChildBenchmark.h"
#include "TimedCommand.h"
#include "core/DataChange.h"
#include "core/Search.h"
#include "files/FileCommands.h"
#include "files/FileLoading.h"
#include "files/FileSaving.h"
#include "files/MemoryNeed.h"
#include "platform/CodePage932.h"
#include "platform/ProcessInfo.h"
#include "qt/QtPlatform.h"
#include "shell/frmMain.h"

namespace veldran {
namespace {

constexpr std::int64_t kMiB = std::int64_t{1} << 20;
constexpr std::int64_t kGiB = std::int64_t{1} << 30;

using Clock = std::chrono::steady_clock;

template <typename F>
double secondsOf(F&& f) {
    const auto start = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The size asked for, or 0 when the benchmarks are not wanted.
std::int64_t largeSize() {
    const char* wanted = std::getenv("VELDRAN_BENCH_LARGE");
    if (wanted == nullptr || *wanted == '\0') return 0;
    const long gib = std::strtol(wanted, nullptr, 10);
    return (gib > 1 ? gib : 8) * kGiB;
}

// Byte i of the files: splitmix64 of i / 8, 8 bytes a step, so that bytes any stride apart are
// as random as neighbours (the search samples the buffer at a stride of its size / 4096).
void fillRandom(std::uint8_t* out, std::int64_t from, std::int64_t count) {
    for (std::int64_t i = 0; i < count; i += 8) {
        std::uint64_t x = static_cast<std::uint64_t>((from + i) / 8) * 0x9E3779B97F4A7C15u;
        x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
        x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
        x ^= x >> 31;
        std::memcpy(out + i, &x, 8);
    }
}

// The large file, its first MiB as a file of its own and a one-byte file, made once per
// process; why they could not be made, if they could not.
class LargeFiles {
public:
    explicit LargeFiles(std::int64_t size) : size_(size) {
        // This process holds gigabytes on a machine others use too: should memory run out, the
        // kernel ends it rather than theirs.
        std::ofstream("/proc/self/oom_score_adj") << 1000;
        char pattern[] = "/tmp/veldran-largebench-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) {
            problem_ = "no scratch folder";
            return;
        }
        dir_ = pattern;
        struct statvfs disk {};
        // The file, the replacing save's new file beside it and dd's copy.
        if (::statvfs(dir_.c_str(), &disk) != 0 ||
            static_cast<std::int64_t>(disk.f_bavail * disk.f_frsize) < 3 * size + kGiB) {
            problem_ = "not " + sizeText(3 * size + kGiB, true) + " of free disk in /tmp";
            return;
        }
        if (!write(large(), size) || !write(first(), kMiB) || !write(oneByte(), 1)) {
            problem_ = "the files could not be written";
        }
    }
    ~LargeFiles() {
        std::error_code ignored;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
    }
    LargeFiles(const LargeFiles&) = delete;
    LargeFiles& operator=(const LargeFiles&) = delete;

    [[nodiscard]] const std::string& problem() const { return problem_; }
    [[nodiscard]] std::int64_t size() const { return size_; }
    [[nodiscard]] const std::string& dir() const { return dir_; }
    [[nodiscard]] std::string large() const { return dir_ + "/large.bin"; }
    [[nodiscard]] std::string first() const { return dir_ + "/first.bin"; }
    [[nodiscard]] std::string oneByte() const { return dir_ + "/one.bin"; }
    [[nodiscard]] std::string copy() const { return dir_ + "/dd-copy.bin"; }

private:
    static bool write(const std::string& name, std::int64_t size) {
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        std::vector<std::uint8_t> piece(static_cast<std::size_t>(8 * kMiB));
        bool ok = true;
        for (std::int64_t at = 0; ok && at < size; at += 8 * kMiB) {
            const std::int64_t n = std::min(8 * kMiB, size - at);
            fillRandom(piece.data(), at, n);
            ok = ::write(fd, piece.data(), static_cast<std::size_t>(n)) == n;
        }
        return ::close(fd) == 0 && ok;
    }

    std::int64_t size_;
    std::string dir_;
    std::string problem_;
};

LargeFiles& largeFiles() {
    static LargeFiles files(largeSize());
    return files;
}

// Why the machine cannot hold the file twice (the buffer and the page cache) now, if it cannot.
// `cached`: the page cache must keep the file beside the buffer, so that a reference reads it
// from memory (the cache counts as free memory until it is dropped).
std::string memoryProblem(std::int64_t size, bool cached) {
    const MemoryRoom room = memoryRoom();
    const std::int64_t needed = (cached ? 2 * size : size) + kGiB;
    if (fitsInMemory(needed, room)) return {};
    return "the file" + std::string(cached ? " and its page cache" : "") + " need " +
           sizeText(needed + kProgramReserve, true) + ", and " + sizeText(room.bytes, false) +
           " is free";
}

bool readyToRun(benchmark::State& bench, bool cached = false) {
    const LargeFiles& files = largeFiles();
    std::string problem = files.problem();
    if (problem.empty()) problem = memoryProblem(files.size(), cached);
    if (problem.empty()) return true;
    bench.SkipWithError(problem.c_str());
    return false;
}

// The window up, with the files' folder as the program's own (no settings file there).
struct Window {
    Window() : form(platform, ProcessInfo{kProgramTitle, largeFiles().dir(), {}, {}}) {
        form.Form_Load();
        platform.show();
        QEventLoop settle;
        QTimer::singleShot(100, &settle, &QEventLoop::quit);
        settle.exec();
    }
    [[nodiscard]] EditorState& state() { return form.state(); }
    // fLoad, and the window's own ticks until the last byte has arrived.
    void loadToTheEnd(const std::string& name) {
        fLoad(state(), platform, name);
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (!state().Loading()) loop.quit();
        });
        poll.start(0);
        loop.exec();
    }
    // The document becomes one byte, so that a large one goes outside a timing.
    void forget() { loadToTheEnd(largeFiles().oneByte()); }
    [[nodiscard]] bool holds(std::int64_t size) {
        return state().LastIndex() + 1 == size && !state().Loading();
    }

    QtPlatform platform;
    frmMain form;
};

// Runs each of `runs` once per iteration, taking turns at going first, and notes the seconds.
std::vector<std::vector<double>> inTurns(benchmark::State& bench,
                                         const std::vector<std::function<double()>>& runs) {
    std::vector<std::vector<double>> seconds(runs.size());
    std::size_t turn = 0;
    for (auto _ : bench) {
        for (std::size_t i = 0; i < runs.size(); ++i) {
            const std::size_t which = (turn + i) % runs.size();
            seconds[which].push_back(runs[which]());
        }
        ++turn;
    }
    return seconds;
}

// "<name>_s", "<name>_s_low" and "<name>_s_high" for the median and range of `seconds`.
bench::Spread report(benchmark::State& bench, const std::string& name,
                     const std::vector<double>& seconds) {
    const bench::Spread s = bench::spreadOf(seconds);
    bench.counters[name + "_s"] = s.median;
    bench.counters[name + "_s_low"] = s.low;
    bench.counters[name + "_s_high"] = s.high;
    return s;
}

void BM_LargeFirstScreen(benchmark::State& bench) {
    if (!readyToRun(bench)) return;
    const LargeFiles& files = largeFiles();
    Window window;
    bool loaded = true;
    const auto timedLoad = [&](const std::string& name, std::int64_t size) {
        window.forget();
        const double seconds = secondsOf([&] { fLoad(window.state(), window.platform, name); });
        loaded = loaded && window.state().Loading() && window.state().LastIndex() + 1 == size;
        Form_Unload(window.state(), window.platform);
        QCoreApplication::processEvents();
        return seconds;
    };
    (void)timedLoad(files.first(), kMiB);  // the screen's glyphs are rendered once
    const auto seconds = inTurns(bench, {[&] { return timedLoad(files.first(), kMiB); },
                                         [&] { return timedLoad(files.large(), files.size()); }});
    window.forget();
    if (!loaded) {
        bench.SkipWithError("a file did not load");
        return;
    }
    const double mib = report(bench, "first_1MiB", seconds[0]).median;
    const double large = report(bench, "first_large", seconds[1]).median;
    bench.counters["ratio"] = large / mib;
}

void BM_LargeFullArrival(benchmark::State& bench) {
    if (!readyToRun(bench, true)) return;
    const LargeFiles& files = largeFiles();
    Window window;
    // The file in the page cache for both.
    (void)bench::timedCommand({"dd", "if=" + files.large(), "of=/dev/null", "bs=1M"});
    bool whole = true;
    const auto seconds = inTurns(
        bench,
        {[&] {
             return bench::timedCommand({"dd", "if=" + files.large(), "of=/dev/null", "bs=1M"});
         },
         [&] {
             window.forget();
             const double s = secondsOf([&] { window.loadToTheEnd(files.large()); });
             std::vector<std::uint8_t> tail(static_cast<std::size_t>(kMiB));
             fillRandom(tail.data(), files.size() - kMiB, kMiB);
             whole = whole && window.holds(files.size()) &&
                     std::memcmp(window.state().DataBuffer.data() + files.size() - kMiB,
                                 tail.data(), tail.size()) == 0;
             return s;
         }});
    window.forget();
    if (!whole || bench::spreadOf(seconds[0]).low < 0) {
        bench.SkipWithError("the file did not arrive whole, or dd failed");
        return;
    }
    const double dd = report(bench, "dd_bs1M", seconds[0]).median;
    const bench::Spread load = report(bench, "load", seconds[1]);
    bench.counters["x_dd"] = load.median / dd;
    bench.counters["GBps"] = static_cast<double>(files.size()) / load.median / 1e9;
}

void BM_LargeTextSearch(benchmark::State& bench) {
    if (!readyToRun(bench)) return;
    const LargeFiles& files = largeFiles();
    Window window;
    window.loadToTheEnd(files.large());
    if (!window.holds(files.size())) {
        bench.SkipWithError("the file did not load");
        return;
    }
    const std::span<const std::uint8_t> bytes = window.state().DataBuffer.bytes();
    // A Shift_JIS text that random bytes do not hold: eight bytes turn up in 8 GiB about once
    // in two million such files.
    const std::vector<std::uint8_t> text = CodePage932::instance().encodeUtf8("検索テキ");
    if (::memmem(bytes.data(), bytes.size(), text.data(), text.size()) != nullptr) {
        bench.SkipWithError("the file holds the text");
        return;
    }
    const BytePattern pattern = BytePattern::exactly(text);
    bool absent = true;
    const auto seconds = inTurns(
        bench, {[&] {
                    return secondsOf([&] {
                        benchmark::DoNotOptimize(
                            ::memmem(bytes.data(), bytes.size(), text.data(), text.size()));
                    });
                },
                [&] {
                    return secondsOf([&] {
                        absent = absent && !findFrom(bytes, 0, pattern, SearchDirection::Forward);
                    });
                }});
    window.forget();
    if (!absent) {
        bench.SkipWithError("the search found what memmem did not");
        return;
    }
    const double memmemSeconds = report(bench, "memmem", seconds[0]).median;
    const double search = report(bench, "search", seconds[1]).median;
    bench.counters["x_memmem"] = search / memmemSeconds;
}

void BM_LargeSaveAfterOneEdit(benchmark::State& bench) {
    if (!readyToRun(bench)) return;
    const LargeFiles& files = largeFiles();
    Window window;
    window.loadToTheEnd(files.large());
    if (!window.holds(files.size())) {
        bench.SkipWithError("the file did not load");
        return;
    }
    EditorState& state = window.state();
    const std::string link = files.dir() + "/second-link.bin";
    bool saved = true;
    // A second link keeps the file from being replaced: the save rewrites it in place.
    const std::int64_t at = files.size() / 2;
    const std::string page = std::to_string(at / 4096);
    const auto save = [&](bool inPlace) {
        std::error_code ignored;
        std::filesystem::remove(link, ignored);
        if (inPlace) std::filesystem::create_hard_link(files.large(), link, ignored);
        DataChange(state, at, static_cast<std::uint8_t>(state.DataBuffer[at] + 1));
        const double s = secondsOf([&] { fSave(state, window.platform); });
        saved = saved && window.platform.statusBar().panelText(1) == "Saving File... Done" &&
                std::filesystem::hard_link_count(files.large()) == (inPlace ? 2u : 1u);
        return s;
    };
    const auto seconds = inTurns(
        bench, {[&] {
                    return bench::timedCommand(
                        {"dd", "if=" + files.large(), "of=" + files.copy(), "bs=1M", "conv=fsync"});
                },
                [&] { return save(false); }, [&] { return save(true); },
                // The page the edit is in, over the same place of dd's whole copy (or of a file
                // of its own, sparse, before that copy is made).
                [&] {
                    return bench::timedCommand({"dd", "if=" + files.large(), "of=" + files.copy(),
                                                "bs=4096", "count=1", "skip=" + page,
                                                "seek=" + page, "conv=notrunc,fsync"});
                }});
    window.forget();
    std::error_code ignored;
    std::filesystem::remove(link, ignored);
    std::filesystem::remove(files.copy(), ignored);
    if (!saved || bench::spreadOf(seconds[0]).low < 0 || bench::spreadOf(seconds[3]).low < 0) {
        bench.SkipWithError("a save failed, or dd did");
        return;
    }
    const double dd = report(bench, "dd_fsync_whole", seconds[0]).median;
    const double ddPage = report(bench, "dd_fsync_page", seconds[3]).median;
    bench.counters["replace_x_dd"] = report(bench, "replace", seconds[1]).median / dd;
    const double inPlace = report(bench, "in_place", seconds[2]).median;
    bench.counters["in_place_x_dd"] = inPlace / dd;
    bench.counters["in_place_x_dd_page"] = inPlace / ddPage;
}

// The peak a child running the load benchmark's resident-size child reports, in KiB.
long childPeakKiB(const std::string& file, std::string& error) {
    constexpr const char* kMarker = "veldran-rss-hwm-kib=";
    const auto output = bench::runChildBenchmark("BM_LoadRssChild", "VELDRAN_RSS_FILE", file,
                                                 std::chrono::seconds(600), error);
    if (!output) return -1;
    const std::size_t at = output->find(kMarker);
    if (at == std::string::npos) {
        error = "the child for " + file + " reported no peak";
        return -1;
    }
    return std::strtol(output->c_str() + at + std::strlen(kMarker), nullptr, 10);
}

void BM_LargeResidentMemory(benchmark::State& bench) {
    if (!readyToRun(bench)) return;
    const LargeFiles& files = largeFiles();
    long oneByte = 0, large = 0;
    for (auto _ : bench) {
        std::string error;
        oneByte = childPeakKiB(files.oneByte(), error);
        if (oneByte >= 0) large = childPeakKiB(files.large(), error);
        if (oneByte < 0 || large < 0) {
            bench.SkipWithError(error.c_str());
            return;
        }
    }
    bench.counters["rss_1byte_MiB"] = static_cast<double>(oneByte) / 1024.0;
    bench.counters["rss_large_MiB"] = static_cast<double>(large) / 1024.0;
    bench.counters["cost_minus_file_MiB"] =
        static_cast<double>(large - oneByte) / 1024.0 -
        static_cast<double>(files.size()) / static_cast<double>(kMiB);
}

// Registered only when asked for: the file is written afresh in each run.
[[maybe_unused]] const bool kLargeRegistered = [] {
    if (largeSize() == 0) return false;
    benchmark::RegisterBenchmark("BM_LargeFirstScreen", BM_LargeFirstScreen)
        ->Iterations(10)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_LargeFullArrival", BM_LargeFullArrival)
        ->Iterations(5)
        ->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark("BM_LargeTextSearch", BM_LargeTextSearch)
        ->Iterations(5)
        ->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark("BM_LargeSaveAfterOneEdit", BM_LargeSaveAfterOneEdit)
        ->Iterations(5)
        ->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark("BM_LargeResidentMemory", BM_LargeResidentMemory)
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
    return true;
}();

}  // namespace
}  // namespace veldran
