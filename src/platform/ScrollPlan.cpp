// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/ScrollPlan.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

namespace veldran {

namespace {

using Row = SurfaceFrame::Row;

constexpr std::size_t kMaxShifts = 8;

bool bandsApart(std::span<const Row> rows, int bandHeight) {
    for (std::size_t i = 1; i < rows.size(); ++i)
        if (std::int64_t{rows[i].y} - rows[i - 1].y < bandHeight) return false;
    return true;
}

ScanSpan visibleBand(int y, int bandHeight, int height) {
    const auto clampY = [&](std::int64_t v) {
        return static_cast<int>(std::clamp<std::int64_t>(v, 0, height));
    };
    return {clampY(y), clampY(std::int64_t{y} + bandHeight)};
}

// Which scanlines some mark of a frame crosses, as running counts. `underRows` counts only the
// marks that rows were told after, which a row may cover.
class MarkedScanlines {
public:
    MarkedScanlines(const SurfaceFrame& frame, int height, bool underRows)
        : before_(static_cast<std::size_t>(height) + 1, 0) {
        std::vector<int> depth(static_cast<std::size_t>(height) + 1, 0);
        for (const SurfaceFrame::Mark& mark : frame.marks()) {
            if (underRows && mark.rowsBefore >= frame.rows().size()) continue;
            const ScanSpan span = markScanlines(mark, height);
            if (span.empty()) continue;
            ++depth[static_cast<std::size_t>(span.top)];
            --depth[static_cast<std::size_t>(span.bottom)];
        }
        int open = 0;
        for (std::size_t s = 0; s + 1 < before_.size(); ++s) {
            open += depth[s];
            before_[s + 1] = before_[s] + (open > 0 ? 1 : 0);
        }
    }
    [[nodiscard]] bool any(ScanSpan span) const {
        return before_[static_cast<std::size_t>(span.bottom)] >
               before_[static_cast<std::size_t>(span.top)];
    }

private:
    std::vector<int> before_;  // [s]: marked scanlines above s
};

class Planner {
public:
    Planner(const SurfaceFrame& shown, const SurfaceFrame& next, int bandHeight, int height)
        : old_(shown.rows()),
          new_(next.rows()),
          bandHeight_(bandHeight),
          height_(height),
          oldMarks_(shown, height, false),
          newMarks_(next, height, true) {}

    // Scanlines of `next` that can come from the shown image at this shift; `kept` says which
    // rows when given.
    int keptScanlines(std::int64_t shift, std::vector<char>* kept) const {
        int total = 0;
        for (std::size_t i = 0; i < new_.size(); ++i) {
            const Row& row = new_[i];
            const ScanSpan band = visibleBand(row.y, bandHeight_, height_);
            if (band.empty() || newMarks_.any(band)) continue;
            if (band.top - shift < 0 || band.bottom - shift > height_) continue;
            const Row* source = oldRowAt(row.y - shift);
            if (source == nullptr) continue;
            const ScanSpan from{static_cast<int>(band.top - shift),
                                static_cast<int>(band.bottom - shift)};
            if (oldMarks_.any(from) || !row.sameContent(*source)) continue;
            total += band.bottom - band.top;
            if (kept != nullptr) (*kept)[i] = 1;
        }
        return total;
    }

    // What no shift can beat: every visible band with no new mark under it.
    [[nodiscard]] int bound() const {
        int total = 0;
        for (const Row& row : new_) {
            const ScanSpan band = visibleBand(row.y, bandHeight_, height_);
            if (!band.empty() && !newMarks_.any(band)) total += band.bottom - band.top;
        }
        return total;
    }

    // Shifts at which a few rows of `next`, spread over it, meet a row of `shown`, shortest
    // first. Rows that repeat (a file of zeros) meet at every shift; a few are enough.
    [[nodiscard]] std::vector<std::int64_t> candidates() const {
        std::vector<std::int64_t> shifts = {0};
        if (new_.empty()) return shifts;
        for (const std::size_t i : {std::size_t{0}, new_.size() / 2, new_.size() - 1}) {
            for (const Row& row : old_) {
                const std::int64_t shift = std::int64_t{new_[i].y} - row.y;
                if (shift > -height_ && shift < height_ && new_[i].sameContent(row))
                    shifts.push_back(shift);
            }
        }
        const auto shorter = [](std::int64_t a, std::int64_t b) {
            return std::abs(a) < std::abs(b) || (std::abs(a) == std::abs(b) && a < b);
        };
        std::sort(shifts.begin(), shifts.end(), shorter);
        shifts.erase(std::unique(shifts.begin(), shifts.end()), shifts.end());
        if (shifts.size() > kMaxShifts) shifts.resize(kMaxShifts);
        return shifts;
    }

private:
    const Row* oldRowAt(std::int64_t y) const {
        const auto at = std::lower_bound(old_.begin(), old_.end(), y,
                                         [](const Row& row, std::int64_t v) { return row.y < v; });
        return at != old_.end() && at->y == y ? &*at : nullptr;
    }

    std::span<const Row> old_;
    std::span<const Row> new_;
    int bandHeight_;
    int height_;
    MarkedScanlines oldMarks_;
    MarkedScanlines newMarks_;  // only those under a row: the rest are drawn over kept bands
};

}  // namespace

bool planScroll(const SurfaceFrame& shown, const SurfaceFrame& next, int bandHeight,
                int imageHeight, ScrollPlan& plan) {
    if (bandHeight <= 0 || imageHeight <= 0 || !bandsApart(shown.rows(), bandHeight) ||
        !bandsApart(next.rows(), bandHeight))
        return false;
    const Planner planner(shown, next, bandHeight, imageHeight);
    const int bound = planner.bound();
    if (bound == 0) return false;
    std::int64_t best = 0;
    int bestScanlines = 0;
    for (const std::int64_t shift : planner.candidates()) {
        const int scanlines = planner.keptScanlines(shift, nullptr);
        if (scanlines > bestScanlines) {
            best = shift;
            bestScanlines = scanlines;
            if (scanlines == bound) break;
        }
    }
    if (bestScanlines == 0) return false;

    plan.shift = static_cast<int>(best);
    plan.kept.assign(next.rows().size(), 0);
    planner.keptScanlines(best, &plan.kept);
    plan.keptRows = static_cast<int>(std::count(plan.kept.begin(), plan.kept.end(), 1));
    plan.moves.clear();
    plan.redraw.clear();
    // Kept bands are disjoint and in order: join those that touch, and take what lies between.
    int covered = 0;
    for (std::size_t i = 0; i < plan.kept.size(); ++i) {
        if (plan.kept[i] == 0) continue;
        const ScanSpan band = visibleBand(next.rows()[i].y, bandHeight, imageHeight);
        if (band.top > covered) plan.redraw.push_back({covered, band.top});
        if (plan.shift != 0) {
            if (!plan.moves.empty() && plan.moves.back().bottom == band.top)
                plan.moves.back().bottom = band.bottom;
            else
                plan.moves.push_back(band);
        }
        covered = band.bottom;
    }
    if (covered < imageHeight) plan.redraw.push_back({covered, imageHeight});
    return true;
}

}  // namespace veldran
