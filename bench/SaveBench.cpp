// SPDX-License-Identifier: GPL-3.0-or-later

// Saving 1 GiB after a one-byte edit, against dd writing the same bytes to a file of its own with
// bs=1M conv=fsync, measured in turns in the same run:
// - "replace_vs_dd": a save that writes a new file and renames it over the old one;
// - "in_place_vs_dd": a save of a file with a second link, rewritten in place after a copy of its
//   old bytes has been made and flushed (the copy counted).
// 1 means as fast as dd; lower is better. Each turn's own ratios (the save over the dd of that
// turn) are given as the median, lowest and highest, so that one slow turn of the disk shows.

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "TimedCommand.h"
#include "core/ByteBuffer.h"
#include "platform/FileSave.h"

namespace veldran {
namespace {

constexpr std::size_t kSize = std::size_t{1} << 30;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The files and the buffer, made once per process: writing 1 GiB takes longer than one save.
class SaveFiles {
public:
    SaveFiles() {
        char pattern[] = "/tmp/veldran-savebench-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) std::abort();
        dir_ = pattern;
        // The document's own kind of block, as a load leaves it.
        if (!bytes_.recreate(kSize)) std::abort();
        std::uint64_t x = 0x9E3779B97F4A7C15u;
        for (std::size_t i = 0; i < kSize; i += sizeof x) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            std::memcpy(bytes_.data() + i, &x, sizeof x);
        }
        for (const std::string& name : {source(), replaced(), inPlace()}) {
            if (!replaceFileContents(name, bytes_.bytes())) std::abort();
        }
        std::filesystem::create_hard_link(inPlace(), dir_ + "/second-link.bin");
    }
    ~SaveFiles() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    SaveFiles(const SaveFiles&) = delete;
    SaveFiles& operator=(const SaveFiles&) = delete;

    [[nodiscard]] std::string source() const { return dir_ + "/source.bin"; }
    [[nodiscard]] std::string byDd() const { return dir_ + "/dd.bin"; }
    [[nodiscard]] std::string replaced() const { return dir_ + "/replaced.bin"; }
    [[nodiscard]] std::string inPlace() const { return dir_ + "/in-place.bin"; }
    // The document, with one byte changed since the last save.
    [[nodiscard]] std::span<const std::uint8_t> edited() {
        ++bytes_[kSize / 2];
        return bytes_.bytes();
    }

private:
    std::string dir_;
    ByteBuffer bytes_;
};

SaveFiles& files() {
    static SaveFiles f;
    return f;
}

double ddSeconds() {
    const std::string in = "if=" + files().source();
    const std::string out = "of=" + files().byDd();
    const auto start = Clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::execlp("dd", "dd", in.c_str(), out.c_str(), "bs=1M", "conv=fsync", "status=none",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        std::abort();
    }
    return secondsSince(start);
}

double saveSeconds(const std::string& name) {
    const auto bytes = files().edited();
    const auto start = Clock::now();
    if (!replaceFileContents(name, bytes)) std::abort();
    return secondsSince(start);
}

void BM_SaveOneGiBAfterOneEdit(benchmark::State& bench) {
    (void)files();
    std::vector<double> dd, replaceRatio, inPlaceRatio;
    int turn = 0;
    for (auto _ : bench) {
        // Each goes first in its turn, so that a drift of the machine falls on all three.
        double ddTurn = 0, replace = 0, inPlace = 0;
        for (int i = 0; i < 3; ++i) {
            switch ((turn + i) % 3) {
                case 0:
                    ddTurn = ddSeconds();
                    break;
                case 1:
                    replace = saveSeconds(files().replaced());
                    break;
                default:
                    inPlace = saveSeconds(files().inPlace());
                    break;
            }
        }
        dd.push_back(ddTurn);
        replaceRatio.push_back(replace / ddTurn);
        inPlaceRatio.push_back(inPlace / ddTurn);
        ++turn;
    }
    bench.counters["dd_s"] = bench::spreadOf(dd).median;
    for (const auto& [name, ratios] :
         {std::pair{"replace_vs_dd", &replaceRatio}, {"in_place_vs_dd", &inPlaceRatio}}) {
        const bench::Spread r = bench::spreadOf(*ratios);
        bench.counters[name] = r.median;
        bench.counters[std::string(name) + "_low"] = r.low;
        bench.counters[std::string(name) + "_high"] = r.high;
    }
}
BENCHMARK(BM_SaveOneGiBAfterOneEdit)->Iterations(5)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace veldran
