// SPDX-License-Identifier: GPL-3.0-or-later

// Random edits, undos, redos, window resizes and buffer size changes, checked step by step
// against a plain model of the buffer, both journals, the value total and the markers.

#include <gtest/gtest.h>

#include <deque>
#include <random>

#include "core/DataChange.h"
#include "core/Markers.h"
#include "core/UndoRedo.h"
#include "fake/Harness.h"
#include "fake/TestState.h"
#include "shell/MenuTree.h"

namespace veldran {
namespace {

struct Model {
    std::vector<std::uint8_t> bytes;
    std::deque<JournalEntry> undo, redo;
    std::size_t depth = 0;  // entries each journal holds
    std::int64_t delta = 0;
    int messages = 0;

    static void push(std::deque<JournalEntry>& journal, std::size_t depth, JournalEntry e) {
        if (journal.size() == depth) journal.erase(journal.begin());
        journal.push_back(e);
    }
    void edit(std::int64_t a, std::uint8_t v) {
        push(undo, depth, {a, bytes[a]});
        delta += v - bytes[a];
        bytes[a] = v;
    }
    void dropPastEnd(std::deque<JournalEntry>& journal) const {
        while (!journal.empty() && journal.back().Address >= std::ssize(bytes)) journal.pop_back();
    }
    void undoOne() {
        dropPastEnd(undo);
        if (undo.empty()) {
            ++messages;
            return;
        }
        const JournalEntry e = undo.back();
        push(redo, depth, {e.Address, bytes[e.Address]});
        delta += e.Value - bytes[e.Address];
        bytes[e.Address] = e.Value;
        undo.pop_back();
    }
    void redoOne() {
        dropPastEnd(redo);
        if (redo.empty()) {
            ++messages;
            return;
        }
        const JournalEntry e = redo.back();
        edit(e.Address, e.Value);
        redo.pop_back();
    }
};

void expectSame(const std::deque<JournalEntry>& model, const ChangeStack& real, const char* name) {
    ASSERT_EQ(real.Top(), static_cast<std::int32_t>(model.size()) - 1) << name;
    for (std::size_t i = 0; i < model.size(); ++i) {
        ASSERT_EQ(real.entry(static_cast<std::int32_t>(i)), model[i]) << name << " entry " << i;
    }
}

void runRandomSession(std::uint32_t seed, std::int32_t maxUndo, int steps) {
    std::mt19937 rng(seed);
    fake::Harness h;
    h.platform.window().resizeToGrid(16, 8);
    h.form.Form_Load();
    EditorState& s = h.state();
    s.MaxUndo = maxUndo;
    setUpJournals(s);

    Model m;
    m.bytes.assign(s.DataBuffer.bytes().begin(), s.DataBuffer.bytes().end());
    m.depth = static_cast<std::size_t>(maxUndo) + 1;
    s.Markers[0] = {3, 1, kCursorColour, true};
    const std::int64_t cursor = markerIndex(s, s.Markers[0]);

    for (int step = 0; step < steps; ++step) {
        const std::uint32_t op = rng() % 100;
        if (op < 50) {
            const auto a = static_cast<std::int64_t>(rng() % m.bytes.size());
            const auto v = static_cast<std::uint8_t>(rng());
            DataChange(s, a, v);
            m.edit(a, v);
        } else if (op < 72) {
            h.form.menuClick(MenuId::Edit, edit_item::kUndo);
            m.undoOne();
        } else if (op < 94) {
            h.form.menuClick(MenuId::Edit, edit_item::kRedo);
            m.redoOne();
        } else if (op < 98) {
            h.platform.window().resizeClient(18 + 8 * static_cast<int>(1 + rng() % 40),
                                             20 + 16 * static_cast<int>(rng() % 12));
        } else {
            // The buffer changes length, as a load or the capacity command does.
            const std::size_t size = 1 + rng() % 600;
            ASSERT_TRUE(s.DataBuffer.resize(size));
            m.bytes.resize(size, 0);
        }
        ASSERT_EQ(markerIndex(s, s.Markers[0]), cursor) << "step " << step;
        ASSERT_EQ(s.ValueDelta, m.delta) << "step " << step;
        ASSERT_EQ(static_cast<int>(h.platform.messageBox().shown.size()), m.messages);
        if (step % 97 == 0 || step == steps - 1) {
            ASSERT_EQ(fake::bufferBytes(s), m.bytes) << "step " << step;
            expectSame(m.undo, s.UndoStack, "undo");
            expectSame(m.redo, s.RedoStack, "redo");
        }
    }
}

TEST(JournalPropertyTest, RandomSessionsMatchThePlainModel) {
    struct Run {
        std::uint32_t seed;
        std::int32_t maxUndo;
        int steps;
    };
    for (const Run& r : {Run{1, 0, 10000}, Run{2, 2, 30000}, Run{3, 50, 40000}, Run{4, 7, 20000}}) {
        SCOPED_TRACE("seed " + std::to_string(r.seed));
        runRandomSession(r.seed, r.maxUndo, r.steps);
        if (HasFatalFailure()) return;
    }
}

}  // namespace
}  // namespace veldran
