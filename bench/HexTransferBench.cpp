// SPDX-License-Identifier: GPL-3.0-or-later

// The hexadecimal copy and paste of a 100 MiB selection through the real clipboard, on random
// bytes, Shift_JIS text and the two mixed, against a plain loop that formats the same bytes into
// hexadecimal text and one that parses that text back into bytes, each into a block of its own
// as the commands need one, in the same run. The counters "ratio_copy" and "ratio_paste" are the
// command's time over its loop's (1 means as fast as the loop, lower is faster);
// "copy_added_x_sel" and "paste_added_x_sel" what each command adds to the peak resident size,
// as a multiple of the selection (the text itself is 3 bytes a byte as ASCII, 6 as UTF-16).

#include <benchmark/benchmark.h>

#include <QClipboard>
#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "BenchData.h"
#include "ProcessMemory.h"
#include "core/HexText.h"
#include "core/Markers.h"
#include "core/UndoRedo.h"
#include "input/HexTransfer.h"
#include "qt/QtPlatform.h"

namespace veldran {
namespace {

constexpr std::int64_t kBytes = 100 << 20;
constexpr std::size_t kUnits = std::size_t{kBytes} * 3 - 1;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct FreeDeleter {
    void operator()(void* block) const { std::free(block); }
};
template <class T>
std::unique_ptr<T[], FreeDeleter> fresh(std::size_t count) {
    auto* block = static_cast<T*>(std::malloc(count * sizeof(T)));
    if (block == nullptr) std::abort();
    return std::unique_ptr<T[], FreeDeleter>(block);
}

// The reference for the copy: two digits a byte and a blank between bytes.
std::unique_ptr<char16_t[], FreeDeleter> formatLoop(const std::uint8_t* bytes) {
    auto text = fresh<char16_t>(kUnits);
    for (std::size_t i = 0; i < std::size_t{kBytes}; ++i) {
        text[3 * i] = static_cast<char16_t>(hex::kDigits[bytes[i] >> 4]);
        text[3 * i + 1] = static_cast<char16_t>(hex::kDigits[bytes[i] & 0xF]);
        if (3 * i + 2 < kUnits) text[3 * i + 2] = u' ';
    }
    return text;
}

// The reference for the paste: the digits of each pair of that very layout, unchecked.
std::unique_ptr<std::uint8_t[], FreeDeleter> parseLoop(const char16_t* text) {
    auto bytes = fresh<std::uint8_t>(kBytes);
    for (std::size_t i = 0; i < std::size_t{kBytes}; ++i) {
        bytes[i] = static_cast<std::uint8_t>(hex::digitValue(text[3 * i]) << 4 |
                                             hex::digitValue(text[3 * i + 1]));
    }
    return bytes;
}

EditorState dataState(bench::DataKind kind) {
    EditorState s;
    (void)s.DataBuffer.recreate(kBytes);
    bench::fillData(std::span(s.DataBuffer.data(), s.DataBuffer.size()), kind);
    s.Cols = 16;
    s.MaxUndo = kDefaultMaxUndo;
    setUpJournals(s);
    return s;
}

// What a command adds to the peak resident size, in bytes.
template <class Command>
double peakAdded(Command&& command) {
    bench::resetPeak();
    const long before = bench::statusKiB("VmRSS:");
    command();
    return static_cast<double>(bench::peakResidentKiB() - before) * 1024.0;
}

void BM_HexCopyPaste100MiB(benchmark::State& bench, bench::DataKind kind) {
    QtPlatform platform;
    EditorState s = dataState(kind);
    double formatting = 0, parsing = 0, copy = 0, paste = 0, copyAdded = 0, pasteAdded = 0;
    bool exact = true;
    for (auto _ : bench) {
        auto start = Clock::now();
        const auto text = formatLoop(s.DataBuffer.data());
        formatting += secondsSince(start);
        start = Clock::now();
        const auto parsed = parseLoop(text.get());
        parsing += secondsSince(start);

        placeMatch(s, 0, kBytes);
        start = Clock::now();
        copyAdded = std::max(copyAdded, peakAdded([&] { copyHexToClipboard(s, platform); }));
        copy += secondsSince(start);
        placeMatch(s, 0, 1);
        start = Clock::now();
        pasteAdded = std::max(pasteAdded, peakAdded([&] { pasteHexFromClipboard(s, platform); }));
        paste += secondsSince(start);

        const QString copied = QGuiApplication::clipboard()->text();
        exact = exact && copied.size() == static_cast<qsizetype>(kUnits) &&
                std::equal(text.get(), text.get() + kUnits,
                           reinterpret_cast<const char16_t*>(copied.constData())) &&
                std::equal(parsed.get(), parsed.get() + kBytes, s.DataBuffer.data());
        QGuiApplication::clipboard()->clear();
    }
    if (!exact) bench.SkipWithError("the commands did not give the loops' text and bytes");
    const double n = static_cast<double>(bench.iterations());
    bench.counters["s_format_loop"] = formatting / n;
    bench.counters["s_copy"] = copy / n;
    bench.counters["s_parse_loop"] = parsing / n;
    bench.counters["s_paste"] = paste / n;
    bench.counters["ratio_copy"] = copy / formatting;
    bench.counters["ratio_paste"] = paste / parsing;
    bench.counters["copy_added_x_sel"] = copyAdded / kBytes;
    bench.counters["paste_added_x_sel"] = pasteAdded / kBytes;
}

[[maybe_unused]] const bool kRegistered = [] {
    for (const bench::DataKind kind : bench::kDataKinds) {
        benchmark::RegisterBenchmark(
            (std::string("BM_HexCopyPaste100MiB/") + bench::dataKindName(kind)).c_str(),
            BM_HexCopyPaste100MiB, kind)
            ->Iterations(3)
            ->Unit(benchmark::kSecond);
    }
    return true;
}();

}  // namespace
}  // namespace veldran
