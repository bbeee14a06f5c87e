// SPDX-License-Identifier: GPL-3.0-or-later

// The record of unsaved changes, in the real Qt window (offscreen), each figure beside its
// reference in the same run, the record on and off alternately:
// - input wait during a paste: a 100 MiB paste from the data stock into a 128 MiB file, then two
//   seconds of direct input (a key every 2 ms) while the record of the paste is written; how long
//   events waited for the window's thread meanwhile (p99, and the most), over the whole and over
//   the typing after the paste alone, and the paste's own time;
// - how long after the paste its record was on disk, and the record's size once all of it is,
//   over the bytes changed;
// - restore: from the Yes of the next open's offer to the 100 MiB back in the buffer, against dd
//   reading the record from the page cache;
// - the edit primitive with the record on and off (10^6 edits of one byte), and the record's size
//   after them;
// - the digest a load takes on its reader thread: XXH3 over 1 GiB against a memcpy of it (what the
//   window's thread does with the same bytes).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "EventDelay.h"
#include "TimedCommand.h"
#include "core/DataChange.h"
#include "files/FileLoading.h"
#include "input/DirectInput.h"
#include "platform/FileDigest.h"
#include "platform/RecordFiles.h"
#include "platform/RecordWriter.h"
#include "qt/QtPlatform.h"
#include "settings/MenuItems.h"
#include "shell/frmMain.h"

namespace veldran {
namespace {

namespace fs = std::filesystem;
using bench::Clock;

constexpr std::int64_t kMiB = std::int64_t{1} << 20;
constexpr std::int64_t kFileBytes = 128 * kMiB;
constexpr std::int64_t kPasteBytes = 100 * kMiB;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void runEventLoopFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Answers every question Yes, noting when it did.
class AnsweringBox final : public MessageBox {
public:
    void show(const MessageText&, const std::string&) override { ++shown; }
    [[nodiscard]] Answer ask(const std::string&, const std::string&, bool) override {
        answeredAt = Clock::now();
        ++asked;
        return Answer::Yes;
    }
    int shown = 0;
    int asked = 0;
    Clock::time_point answeredAt{};
};

// The Qt platform with its questions answered.
class AnsweringPlatform final : public Platform {
public:
    explicit AnsweringPlatform(QtPlatform& real) : real_(real) {}
    [[nodiscard]] MainWindow& window() override { return real_.window(); }
    [[nodiscard]] Surface& surface() override { return real_.surface(); }
    [[nodiscard]] Slider& slider() override { return real_.slider(); }
    [[nodiscard]] StatusBar& statusBar() override { return real_.statusBar(); }
    [[nodiscard]] Menus& menus() override { return real_.menus(); }
    [[nodiscard]] Timer& loadTimer() override { return real_.loadTimer(); }
    [[nodiscard]] Dialogs& dialogs() override { return real_.dialogs(); }
    [[nodiscard]] AnsweringBox& messageBox() override { return box_; }
    [[nodiscard]] Beep& beep() override { return real_.beep(); }
    [[nodiscard]] Clipboard& clipboard() override { return real_.clipboard(); }
    [[nodiscard]] Notifier& notifier() override { return real_.notifier(); }
    [[nodiscard]] HexPane& hexPane() override { return real_.hexPane(); }
    [[nodiscard]] Inspector& inspector() override { return real_.inspector(); }
    void setEventSink(WindowEvents* sink) override { real_.setEventSink(sink); }

private:
    QtPlatform& real_;
    AnsweringBox box_;
};

// The program in the window, with the file loaded whole, its changes recorded in `records`
// ("" for not at all).
struct Program {
    Program(const std::string& file, const std::string& records)
        : form(platform, ProcessInfo{kProgramTitle, "/nonexistent", "", records}) {
        form.Form_Load();
        qt.show();
        runEventLoopFor(50);
        loadWhole(file);
    }
    void loadWhole(const std::string& file) {
        fLoad(form.state(), platform, file);
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (!form.state().Loading()) loop.quit();
        });
        poll.start(0);
        loop.exec();
    }
    [[nodiscard]] EditorState& state() { return form.state(); }

    QtPlatform qt;
    AnsweringPlatform platform{qt};
    frmMain form;
};

// Random bytes, Shift_JIS text and zeros in turn, a MiB each, as users' files hold.
std::vector<std::uint8_t> mixedBytes(std::int64_t size, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    const std::uint8_t kana[] = {0x82, 0xA0, 0x82, 0xA2, 0x83, 0x41, 0x93, 0xFA, 0x96, 0x7B};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        switch ((i / static_cast<std::size_t>(kMiB)) % 3) {
            case 0:
                bytes[i] = static_cast<std::uint8_t>(rng());
                break;
            case 1:
                bytes[i] = kana[i % sizeof kana];
                break;
            default:
                bytes[i] = 0;
                break;
        }
    }
    return bytes;
}

struct PasteRun {
    std::vector<double> delays, typingDelays;
    double pasteSeconds = 0;
    double onDiskSeconds = 0;
    std::int64_t recordBytes = 0;
};

// The paste and the typing after it, with the record in `records` or none.
PasteRun pasteAndType(const std::string& file, const std::string& records,
                      const std::vector<std::uint8_t>& stock) {
    PasteRun run;
    Program program(file, records);
    EditorState& s = program.state();
    s.DataStock.assign(stock.begin(), stock.end());
    s.Markers[0] = {0, 1000, 0xFFFFFF, true};
    bench::EventDelayProbe probe;
    runEventLoopFor(100);
    Clock::time_point pasted{};
    QTimer::singleShot(0, [&] {
        const auto start = Clock::now();
        program.form.menuClick(MenuId::Edit, edit_item::kPasteStock);
        pasted = Clock::now();
        s.Markers[0] = {0, 0, 0xFFFFFF, true};  // the typing goes before the paste
        run.pasteSeconds = secondsSince(start);
    });
    QTimer typing;
    std::int16_t key = 0x41;
    QObject::connect(&typing, &QTimer::timeout, [&] {
        // The record of the paste is on disk once it has its name: it is renamed into place.
        if (s.Record != nullptr && run.onDiskSeconds == 0 && !s.Record->currentRecord().empty())
            run.onDiskSeconds = secondsSince(pasted);
        kbdInput(s, program.platform, key);
        key = static_cast<std::int16_t>(key == 0x5A ? 0x41 : key + 1);
    });
    typing.start(2);
    runEventLoopFor(2000);
    typing.stop();
    if (s.Record != nullptr) {
        s.Record->flush();
        run.recordBytes = static_cast<std::int64_t>(fs::file_size(s.Record->currentRecord()));
    }
    run.delays = probe.delaysMs();
    for (std::size_t i = 0; i < probe.posted().size(); ++i) {
        if (probe.posted()[i] > pasted) run.typingDelays.push_back(probe.delaysMs()[i]);
    }
    return run;
}

void BM_RecordDuringPaste(benchmark::State& bench) {
    const std::string dir = (fs::temp_directory_path() / "veldran-record-bench").string();
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string file = dir + "/file.bin";
    {
        const auto bytes = mixedBytes(kFileBytes, 1);
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), kFileBytes);
    }
    const std::vector<std::uint8_t> stock = mixedBytes(kPasteBytes, 2);
    const std::string records = dir + "/state";

    std::vector<double> p99On, p99Off, maxOn, maxOff, typingP99On, typingP99Off, pasteOn, pasteOff,
        onDisk, sizeRatio, restore, restoreXdd;
    bool ok = true;
    for (auto _ : bench) {
        const PasteRun off = pasteAndType(file, "", stock);
        fs::remove_all(records);
        const PasteRun on = pasteAndType(file, records, stock);
        for (auto [run, p99, most, typing, paste] :
             {std::tuple{&off, &p99Off, &maxOff, &typingP99Off, &pasteOff},
              std::tuple{&on, &p99On, &maxOn, &typingP99On, &pasteOn}}) {
            p99->push_back(bench::percentile(run->delays, 0.99));
            most->push_back(bench::percentile(run->delays, 1.0));
            typing->push_back(bench::percentile(run->typingDelays, 0.99));
            paste->push_back(run->pasteSeconds * 1e3);
        }
        onDisk.push_back(on.onDiskSeconds);
        // The paste and the 2 s of typing before it.
        sizeRatio.push_back(static_cast<double>(on.recordBytes) / kPasteBytes);

        // The next open: the offer's Yes and the 100 MiB back.
        const auto recordFiles = listRecords(records, "");
        ok = ok && recordFiles.size() == 1;
        if (!ok) break;
        const double dd =
            bench::timedCommand({"dd", "if=" + recordFiles.front(), "of=/dev/null", "bs=1M"});
        Program next(file, records);
        const double seconds =
            std::chrono::duration<double>(Clock::now() - next.platform.messageBox().answeredAt)
                .count();
        ok = ok && next.platform.messageBox().asked == 1 && dd > 0 &&
             std::memcmp(next.state().DataBuffer.data() + std::int64_t{1000} * next.state().Cols,
                         stock.data(), static_cast<std::size_t>(kPasteBytes)) == 0;
        restore.push_back(seconds);
        restoreXdd.push_back(seconds / dd);
        next.state().Record->flush();
    }
    fs::remove_all(dir);
    if (!ok) {
        bench.SkipWithError("the record or its restore did not hold the paste");
        return;
    }
    const auto put = [&](const std::string& name, const std::vector<double>& values) {
        const bench::Spread spread = bench::spreadOf(values);
        bench.counters[name] = spread.median;
        bench.counters[name + "_low"] = spread.low;
        bench.counters[name + "_high"] = spread.high;
    };
    put("wait_p99_ms_off", p99Off);
    put("wait_p99_ms_on", p99On);
    put("wait_max_ms_off", maxOff);
    put("wait_max_ms_on", maxOn);
    put("typing_p99_ms_off", typingP99Off);
    put("typing_p99_ms_on", typingP99On);
    put("paste_ms_off", pasteOff);
    put("paste_ms_on", pasteOn);
    put("on_disk_s_after_paste", onDisk);
    put("record_x_changed", sizeRatio);
    put("restore_s", restore);
    put("restore_x_dd", restoreXdd);
}
BENCHMARK(BM_RecordDuringPaste)->Iterations(5)->Unit(benchmark::kSecond);

// A million edits of one byte through the edit primitive, with the record on and off in turn.
void BM_RecordEdits(benchmark::State& bench) {
    const std::string dir = (fs::temp_directory_path() / "veldran-record-edits").string();
    fs::remove_all(dir);
    std::vector<double> nsOn, nsOff, bytes;
    for (auto _ : bench) {
        for (const bool on : {false, true}) {
            EditorState s;
            std::optional<RecordWriter> writer;
            if (!s.DataBuffer.recreate(4096)) std::abort();
            s.UndoStack.setUp(50);
            if (on) {
                writer.emplace(dir, std::function<void()>{});
                s.Record = &*writer;
                const auto held = writer->hold();
                writer->startDocument(held, RecordBase{"/data/file.bin", {1, 2, 4096, 3, 4}},
                                      s.DataBuffer.data(), 4096, false, nullptr);
            }
            const auto start = Clock::now();
            for (int i = 0; i < 1'000'000; ++i) DataChange(s, 7, static_cast<std::uint8_t>(i));
            (on ? nsOn : nsOff).push_back(secondsSince(start) * 1e9 / 1e6);
            if (on) {
                writer->flush();
                bytes.push_back(static_cast<double>(fs::file_size(writer->currentRecord())));
            }
        }
    }
    fs::remove_all(dir);
    const bench::Spread on = bench::spreadOf(nsOn), off = bench::spreadOf(nsOff);
    bench.counters["edit_ns_off"] = off.median;
    bench.counters["edit_ns_on"] = on.median;
    bench.counters["edit_ns_on_low"] = on.low;
    bench.counters["edit_ns_on_high"] = on.high;
    bench.counters["record_bytes"] = bench::spreadOf(bytes).high;
}
BENCHMARK(BM_RecordEdits)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_LoadDigest(benchmark::State& bench) {
    const std::vector<std::uint8_t> bytes = mixedBytes(1024 * kMiB, 3);
    std::vector<std::uint8_t> copy(bytes.size());
    std::memcpy(copy.data(), bytes.data(), copy.size());  // every page faulted in
    std::vector<double> ratio, gbs;
    for (auto _ : bench) {
        auto start = Clock::now();
        FileDigest digest;
        for (std::size_t at = 0; at < bytes.size(); at += 1 << 20)
            digest.add(std::span(bytes).subspan(at, 1 << 20));
        benchmark::DoNotOptimize(digest.value());
        const double hashed = secondsSince(start);
        start = Clock::now();
        std::memcpy(copy.data(), bytes.data(), copy.size());
        benchmark::DoNotOptimize(copy.data());
        const double copied = secondsSince(start);
        ratio.push_back(hashed / copied);
        gbs.push_back(static_cast<double>(bytes.size()) / hashed / 1e9);
    }
    const bench::Spread r = bench::spreadOf(ratio);
    bench.counters["digest_x_memcpy"] = r.median;
    bench.counters["digest_x_memcpy_low"] = r.low;
    bench.counters["digest_x_memcpy_high"] = r.high;
    bench.counters["digest_GB_per_s"] = bench::spreadOf(gbs).median;
}
BENCHMARK(BM_LoadDigest)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace veldran
