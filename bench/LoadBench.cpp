// Loading a file through the real Qt window (offscreen), three figures with their references
// measured in the same run:
// - first screen: fLoad of a 1 GiB file against fLoad of a 1 MiB file ("ratio", GiB over MiB);
// - chunked load: the loader's ticks a second against those of a bare 1 ms timer ("ratio");
// - memory: peak resident size of the program after a 1 GiB load against one with a one-byte
//   file, each in a child process ("cost_minus_file_MiB").

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/LoadedBytes.h"
#include "files/FileCommands.h"
#include "files/FileLoading.h"
#include "platform/ProcessInfo.h"
#include "platform/qt/QtPlatform.h"
#include "shell/frmMain.h"

extern char** environ;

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
    Form_Unload(state);
    platform.loadTimer().setEnabled(false);
    state.Loading = false;
}

// The program as it runs: the window up with no file, the settings directory without a settings
// file. A load that fails shows a modal box, so every benchmark loads only files it has checked.
struct RunningProgram {
    explicit RunningProgram(const std::string& appDirectory, const std::string& commandLine = {})
        : form(platform, ProcessInfo{kProgramTitle, appDirectory, commandLine}) {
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
        allLoaded = allLoaded && state.Loading && state.CurrentFile == name &&
                    state.LastIndex + std::size_t{1} == size;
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

// Every byte the loader claims to have delivered is the file's, and the next chunk is still
// untouched (random bytes make an all-zero chunk impossible).
bool loadedAsClaimed(const EditorState& state, const LoadFiles& files) {
    const std::size_t end = static_cast<std::size_t>(state.LoadPos);
    const std::uint8_t* buffer = state.DataBuffer.data();
    for (std::size_t at = 0; at < end; at += kMiB) {
        if (std::memcmp(buffer + at, files.block(), std::min(kMiB, end - at)) != 0) return false;
    }
    const std::size_t next = std::min<std::size_t>(kLoadChunkSize, state.DataBuffer.size() - end);
    return std::all_of(buffer + end, buffer + end + next, [](std::uint8_t b) { return b == 0; });
}

// The loader's 1 ms timer against a bare one, alternately in the same window and event loop.
void BM_ChunkedLoadTicks(benchmark::State& bench) {
    constexpr int kPhaseMilliseconds = 1500;
    constexpr int kRounds = 4;
    const LoadFiles& files = loadFiles();
    RunningProgram program(files.dir());
    EditorState& state = program.form.state();
    Platform& platform = program.platform;

    double bareSeconds = 0, loaderSeconds = 0;
    std::int64_t bareTicks = 0, loaderTicks = 0;
    auto barePhase = [&] {
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [&] { ++bareTicks; });
        const auto start = Clock::now();
        timer.start();
        runEventLoopFor(kPhaseMilliseconds);
        timer.stop();
        bareSeconds += secondsSince(start);
    };
    auto loaderPhase = [&] {
        fLoad(state, platform, files.gib());
        const std::int64_t from = state.LoadPos;
        const auto start = Clock::now();
        runEventLoopFor(kPhaseMilliseconds);
        const double seconds = secondsSince(start);
        const std::int64_t to = state.LoadPos;
        const bool stillLoading = state.Loading;
        endLoad(state, platform);
        if (!stillLoading || (to - from) % kLoadChunkSize != 0 || !loadedAsClaimed(state, files))
            return false;
        loaderSeconds += seconds;
        loaderTicks += (to - from) / kLoadChunkSize;
        return true;
    };

    for (auto _ : bench) {
        for (int round = 0; round < kRounds; ++round) {
            bool ok = true;
            if (round % 2 == 0) {
                barePhase();
                ok = loaderPhase();
            } else {
                ok = loaderPhase();
                barePhase();
            }
            if (!ok) {
                bench.SkipWithError("the loader's buffer does not hold what LoadPos claims");
                return;
            }
        }
    }
    const double bare = static_cast<double>(bareTicks) / bareSeconds;
    const double loader = static_cast<double>(loaderTicks) / loaderSeconds;
    bench.counters["bare_ticks_per_s"] = bare;
    bench.counters["loader_ticks_per_s"] = loader;
    bench.counters["ratio"] = loader / bare;
    bench.counters["MB_per_s"] = loader * kLoadChunkSize / 1e6;
}
BENCHMARK(BM_ChunkedLoadTicks)->Iterations(1)->Unit(benchmark::kSecond);

// The peak of this process image alone. ru_maxrss is not: after fork and exec it still holds
// the peak of the forked copy of the parent.
long peakResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

// Runs only in the child that BM_LoadedFileRss starts. The load is completed by delivering the
// loader's ticks back to back: at 900 ticks a second a 1 GiB load takes two minutes, and the
// memory it ends with does not depend on the gaps between ticks.
void BM_LoadRssChild(benchmark::State& bench) {
    const std::string file = std::getenv(kRssFileVariable);
    for (auto _ : bench) {
        RunningProgram program(std::filesystem::path(file).parent_path().string(), file);
        EditorState& state = program.form.state();
        std::int64_t ticks = 0;
        while (state.Loading) {
            program.form.loadTimerTick();
            if (++ticks % 256 == 0) QCoreApplication::processEvents();
        }
        runEventLoopFor(100);
        std::error_code error;
        const auto size = std::filesystem::file_size(file, error);
        if (error || state.CurrentFile != file ||
            state.LastIndex + std::uintmax_t{1} != static_cast<std::uintmax_t>(size) ||
            state.LoadPos <= state.LastIndex) {
            bench.SkipWithError("the file did not load");
            return;
        }
        std::printf("%s%ld\n", kRssMarker, peakResidentKiB());
        std::fflush(stdout);
    }
}

[[maybe_unused]] const bool kRssChildRegistered = [] {
    if (std::getenv(kRssFileVariable) != nullptr)
        benchmark::RegisterBenchmark("BM_LoadRssChild", BM_LoadRssChild)->Iterations(1);
    return true;
}();

// Starts this benchmark binary again with only the child benchmark, and returns the peak it
// reports in KiB, or -1 with `error` set.
long childPeakKiB(const std::string& file, std::string& error) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        error = "pipe failed";
        return -1;
    }
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, kRssFileVariable, std::strlen(kRssFileVariable)) != 0)
            env.emplace_back(*e);
    }
    env.push_back(std::string(kRssFileVariable) + "=" + file);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string exe = "/proc/self/exe";
    std::string filter = "--benchmark_filter=^BM_LoadRssChild/";
    char* argv[] = {exe.data(), filter.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, exe.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        error = "could not start the child";
        return -1;
    }

    std::string output;
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    bool timedOut = false;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        char chunk[4096];
        const ssize_t got = ::read(out[0], chunk, sizeof chunk);
        if (got <= 0) break;
        output.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(out[0]);
    if (timedOut) ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);

    const std::size_t at = output.find(kRssMarker);
    if (timedOut || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || at == std::string::npos) {
        error = "the child for " + file + (timedOut ? " timed out" : " failed") + ": " +
                output.substr(output.size() > 400 ? output.size() - 400 : 0);
        return -1;
    }
    return std::strtol(output.c_str() + at + std::strlen(kRssMarker), nullptr, 10);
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
    bench.counters["rss_1byte_MiB"] = oneByte / 1024.0;
    bench.counters["rss_1GiB_MiB"] = gib / 1024.0;
    bench.counters["cost_minus_file_MiB"] = (gib - oneByte) / 1024.0 - kGiB / kMiB;
}
BENCHMARK(BM_LoadedFileRss)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace veldran
