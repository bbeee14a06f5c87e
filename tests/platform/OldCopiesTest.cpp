// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/OldCopies.h"

#include <sys/stat.h>
#include <utime.h>

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fake/TempDir.h"

namespace veldran {
namespace {

namespace fs = std::filesystem;

TEST(OldCopiesTest, NamesSayWhatTheyHoldAndFitTheSystemsLimit) {
    struct Case {
        std::string base;
        std::string beside;  // what the copy beside the file starts with
    };
    const Case cases[] = {
        {"data.bin", ".data.bin.veldran-old-"},
        {std::string(255, 'L'), "." + std::string(235, 'L') + ".veldran-old-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base.size());
        const std::string unique = uniqueLetters();
        ASSERT_EQ(unique.size(), kUniqueLength);
        const std::string beside = besideName(c.base, CopyKind::OldBytes, unique);
        EXPECT_EQ(beside, c.beside + unique);
        EXPECT_LE(beside.size(), std::size_t{NAME_MAX});
        EXPECT_NE(besideName(c.base, CopyKind::NewBytes, unique).find(".veldran-new-"),
                  std::string::npos);
        const std::string state = stateName("/home/user/work", c.base, unique);
        EXPECT_LE(state.size(), std::size_t{NAME_MAX});
        EXPECT_NE(state.find(".veldran-old-" + unique), std::string::npos);
        // Another folder, another name: files of the same name do not share their copies.
        EXPECT_NE(state, stateName("/home/user/other", c.base, unique));
    }
    EXPECT_NE(uniqueLetters(), uniqueLetters());
}

TEST(OldCopiesTest, FindsTheCopiesOfTheFileALinkNamesBesideItAndInTheStateFolder) {
    const fake::TempDir dir;
    const std::string folder = fs::canonical(dir.path()).string();
    fs::create_directory(folder + "/real");
    dir.write("real/data.bin", std::string(10, 'd'));
    fs::create_symlink("real/data.bin", folder + "/link.bin");
    const auto copy = [](const std::string& path, std::time_t seconds) {
        std::ofstream(path, std::ios::binary) << "old";
        EXPECT_EQ(::chmod(path.c_str(), kCopyMode), 0);
        const utimbuf times{seconds, seconds};
        ::utime(path.c_str(), &times);
    };
    const std::string newer =
        folder + "/real/" + besideName("data.bin", CopyKind::OldBytes, "BBBBBB");
    const std::string older =
        folder + "/real/" + besideName("data.bin", CopyKind::OldBytes, "AAAAAA");
    copy(newer, 2000000000);
    copy(older, 1000000000);
    // Not copies of this file's old bytes: a new content, another file's copy, another length.
    copy(folder + "/real/" + besideName("data.bin", CopyKind::NewBytes, "CCCCCC"), 0);
    copy(folder + "/real/" + besideName("other.bin", CopyKind::OldBytes, "DDDDDD"), 0);
    copy(folder + "/real/" + besideName("data.bin", CopyKind::OldBytes, "EEEEEEE"), 0);
    fs::create_directory(folder + "/real/" + besideName("data.bin", CopyKind::OldBytes, "FFFFFF"));
    // Nor what a save of this user's never made: another user's file, one of another mode, a
    // link to a copy.
    const std::string theirs =
        folder + "/real/" + besideName("data.bin", CopyKind::OldBytes, "IIIIII");
    copy(theirs, 0);
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    const std::string shared =
        folder + "/real/" + besideName("data.bin", CopyKind::OldBytes, "JJJJJJ");
    copy(shared, 0);
    ASSERT_EQ(::chmod(shared.c_str(), 0644), 0);
    fs::create_symlink(older,
                       folder + "/real/" + besideName("data.bin", CopyKind::OldBytes, "KKKKKK"));

    const auto state = stateFolder(true);
    ASSERT_TRUE(state.has_value());
    const std::string kept = *state + "/" + stateName(folder + "/real", "data.bin", "GGGGGG");
    copy(kept, 1500000000);
    copy(*state + "/" + stateName(folder + "/elsewhere", "data.bin", "HHHHHH"), 1500000000);

    std::vector<std::string> found;
    for (const OldCopy& c : findOldCopies(folder + "/link.bin")) found.push_back(c.path);
    EXPECT_EQ(found, (std::vector<std::string>{older, kept, newer}));
    const auto first = findOldCopies(folder + "/real/data.bin");
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0].seconds, 1000000000);
    EXPECT_EQ(first[0].modified.size(), std::string("2001-09-09 01:46").size());
    EXPECT_TRUE(findOldCopies(folder + "/real/missing.bin").empty());
    fs::remove_all(*state);
}

}  // namespace
}  // namespace veldran
