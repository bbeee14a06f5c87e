// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/WrittenPages.h"

#include <gtest/gtest.h>

#include <vector>

namespace veldran {
namespace {

constexpr std::int64_t kPage = 4096;

TEST(WrittenPagesTest, WritesComeBackAsRunsOfWholePagesCutAtTheLength) {
    struct Write {
        std::int64_t first, count;
    };
    struct Case {
        const char* name;
        std::vector<Write> writes;
        std::int64_t size;
        std::vector<FileRange> runs;
    };
    const std::vector<Case> cases{
        {"nothing", {}, 100 * kPage, {}},
        {"one byte", {{kPage + 5, 1}}, 100 * kPage, {{kPage, 2 * kPage}}},
        {"a write across a page's end", {{kPage - 1, 2}}, 100 * kPage, {{0, 2 * kPage}}},
        {"neighbours join",
         {{0, 1}, {kPage, 1}, {3 * kPage, 1}},
         100 * kPage,
         {{0, 2 * kPage}, {3 * kPage, 4 * kPage}}},
        {"the last page of a word and the first of the next",
         {{63 * kPage, 1}, {64 * kPage + 9, 1}},
         200 * kPage,
         {{63 * kPage, 65 * kPage}}},
        {"a run over whole words",
         {{10 * kPage, 200 * kPage}},
         300 * kPage,
         {{10 * kPage, 210 * kPage}}},
        {"every page of a word, alone",
         {{64 * kPage, 64 * kPage}},
         300 * kPage,
         {{64 * kPage, 128 * kPage}}},
        {"the top page of a word alone",
         {{127 * kPage + 1, 1}},
         300 * kPage,
         {{127 * kPage, 128 * kPage}}},
        {"cut at a length inside a page",
         {{2 * kPage, 10}},
         2 * kPage + 100,
         {{2 * kPage, 2 * kPage + 100}}},
        {"past the length", {{kPage, 1}, {5 * kPage, 1}}, 3 * kPage, {{kPage, 2 * kPage}}},
        {"an empty write", {{kPage, 0}}, 3 * kPage, {}},
        {"past 4 GiB",
         {{(std::int64_t{1} << 32) + 1, 1}},
         std::int64_t{1} << 33,
         {{std::int64_t{1} << 32, (std::int64_t{1} << 32) + kPage}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WrittenPages pages;
        pages.clear();
        for (const Write& w : c.writes) pages.mark(w.first, w.count);
        ASSERT_TRUE(pages.known());
        EXPECT_EQ(pages.ranges(c.size), c.runs);
    }
}

TEST(WrittenPagesTest, AnUnknownSetStaysUnknownUntilCleared) {
    WrittenPages pages;
    EXPECT_FALSE(pages.known());
    pages.mark(0, 10);
    EXPECT_FALSE(pages.known());
    pages.clear();
    pages.mark(0, 10);
    pages.forget();
    pages.mark(5 * kPage, 1);
    EXPECT_FALSE(pages.known());
    EXPECT_TRUE(pages.ranges(10 * kPage).empty());
    pages.clear();
    EXPECT_TRUE(pages.ranges(10 * kPage).empty());  // a save or load leaves nothing written
}

}  // namespace
}  // namespace veldran
