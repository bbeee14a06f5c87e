// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/WrittenPages.h"

#include <algorithm>
#include <bit>
#include <new>

namespace veldran {

void WrittenPages::clear() noexcept {
    words_.clear();
    known_ = true;
}

void WrittenPages::forget() noexcept {
    // Gives the bitmap's memory back: an unknown set never reads it again.
    std::vector<std::uint64_t>().swap(words_);
    known_ = false;
}

void WrittenPages::mark(std::int64_t first, std::int64_t count) noexcept {
    if (!known_ || count <= 0 || first < 0) return;
    const auto firstPage = static_cast<std::uint64_t>(first / kBackupPage);
    const auto lastPage = static_cast<std::uint64_t>((first + count - 1) / kBackupPage);
    const std::size_t words = static_cast<std::size_t>(lastPage / 64) + 1;
    if (words > words_.size()) {
        try {
            words_.resize(words);
        } catch (const std::bad_alloc&) {
            forget();
            return;
        }
    }
    for (std::uint64_t page = firstPage; page <= lastPage;) {
        const std::uint64_t word = page / 64;
        const std::uint64_t bit = page % 64;
        const std::uint64_t upTo = std::min<std::uint64_t>(lastPage - page + bit + 1, 64);
        const std::uint64_t mask =
            (upTo == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << upTo) - 1) &
            ~((std::uint64_t{1} << bit) - 1);
        words_[static_cast<std::size_t>(word)] |= mask;
        page = (word + 1) * 64;
    }
}

std::vector<FileRange> WrittenPages::ranges(std::int64_t size) const {
    std::vector<FileRange> runs;
    if (!known_) return runs;
    const auto pageStart = [](std::size_t word, int bit) {
        return static_cast<std::int64_t>(word * 64 + static_cast<std::size_t>(bit)) * kBackupPage;
    };
    for (std::size_t w = 0; w < words_.size(); ++w) {
        std::uint64_t bits = words_[w];
        while (bits != 0) {
            const int from = std::countr_zero(bits);
            // The run goes to the first clear bit above `from`, or past this word.
            const std::uint64_t above = bits | ((std::uint64_t{1} << from) - 1);
            const int to = above == ~std::uint64_t{0} ? 64 : std::countr_one(above);
            const std::int64_t first = pageStart(w, from);
            const std::int64_t end = std::min(pageStart(w, to), size);
            if (first >= size) return runs;
            if (!runs.empty() && runs.back().end == first) {
                runs.back().end = end;
            } else {
                runs.push_back({first, end});
            }
            bits = to == 64 ? 0 : bits & ~((std::uint64_t{1} << to) - 1);
        }
    }
    return runs;
}

}  // namespace veldran
