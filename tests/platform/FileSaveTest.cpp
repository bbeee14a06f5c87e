// SPDX-License-Identifier: GPL-3.0-or-later

// A save's contents, modes and names, and its two steps.

#include "platform/SaveTestSupport.h"

namespace veldran {
namespace {

using namespace filetest;
using namespace savetest;

// ---- contents, modes, names ----

TEST_F(FileSaveTest, SaveLeavesExactlyTheNewBytesAndNoTemporaryFile) {
    constexpr long kNoFile = -1;
    struct Case {
        const char* what;
        long oldSize;
        std::size_t newSize;
        bool linked;  // a second hard link: written in place
    };
    const Case cases[] = {
        {"new empty file", kNoFile, 0, false},
        {"new file", kNoFile, 5000, false},
        {"shorter over longer", 10000, 3000, false},
        {"longer over shorter", 3000, 10000, false},
        {"empty over content", 5000, 0, false},
        {"in place, shorter over longer", 10000, 3000, true},
        {"in place, longer over shorter", 3000, (3 << 20) + 5, true},
        {"in place, empty over content", 5000, 0, true},
        {"in place, over an empty file", 0, 5000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = caseFolder("case");
        std::optional<Bytes> old;
        if (c.oldSize != kNoFile) old = patternBytes(static_cast<std::size_t>(c.oldSize), 1);
        const Scene s = prepare(folder, old, patternBytes(c.newSize, 2), c.linked);
        const std::string name = folder + "/file";
        const ino_t before = old ? inodeOf(name) : 0;

        ASSERT_TRUE(replaceFileContents(name, s.fresh));
        EXPECT_TRUE(newOrOld(s, true));
        EXPECT_EQ(fs::file_size(name), c.newSize);
        if (c.linked) {
            EXPECT_EQ(inodeOf(name), before);
            EXPECT_EQ(readBytes(folder + "/second"), s.fresh);
            EXPECT_EQ(fs::hard_link_count(name), 2u);
        }
    }
}

// In place only the pieces that differ are written, and the file still shows that it was saved.
TEST_F(FileSaveTest, ARewriteInPlaceOfAFewChangesLeavesExactlyTheNewBytes) {
    const std::string folder = caseFolder("case");
    const Bytes old = patternBytes((9 << 20) + 3, 1);
    struct Case {
        const char* what;
        std::vector<std::size_t> changed;  // bytes that differ from the old content
        std::size_t size;
    };
    const Case cases[] = {
        {"a byte in the first piece and one in the last", {0, (8 << 20) + 1}, old.size()},
        {"nothing", {}, old.size()},
        {"a byte, and the end cut", {(4 << 20) - 1}, (6 << 20) + 7},
        {"a byte, and more at the end", {5}, (12 << 20) + 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes fresh = patternBytes(c.size, 1);
        for (const std::size_t at : c.changed) fresh[at] ^= 0xFF;
        const Scene s = prepare(folder, old, fresh, /*linked=*/true);
        const timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (folder + "/file").c_str(), past, 0), 0);
        ASSERT_TRUE(replaceFileContents(folder + "/file", fresh));
        EXPECT_TRUE(newOrOld(s, true));
        EXPECT_EQ(readBytes(folder + "/second"), fresh);
        struct stat info {};
        ASSERT_EQ(::stat((folder + "/file").c_str(), &info), 0);
        EXPECT_GT(info.st_mtime, 1000000000);
        fs::remove(folder + "/second");
    }
}

TEST_F(FileSaveTest, ANewFileGetsTheModeTheUmaskAllows) {
    struct Case {
        mode_t umask;
        mode_t mode;
    };
    const Case cases[] = {{022, 0644}, {077, 0600}, {0, 0666}, {027, 0640}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.umask);
        const std::string name = path("new");
        fs::remove(name);
        ::umask(c.umask);
        ASSERT_TRUE(replaceFileContents(name, patternBytes(10, 1)));
        EXPECT_EQ(modeOf(name), c.mode);
        // The same where the new file cannot be made unnamed; the helper inherits the umask.
        fs::remove(name);
        const HelperRun run =
            runHelper(helperCommand(name, 10, 1, "once"), "open:tmpfile:95", log_);
        EXPECT_TRUE(firedLast(run, "open:tmpfile:95"));
        EXPECT_EQ(run.code, 0);
        EXPECT_EQ(modeOf(name), c.mode);
    }
}

TEST_F(FileSaveTest, AnExistingFileKeepsItsModeAndOwner) {
    const bool root = ::geteuid() == 0;
    // A strict umask shows that the old mode is applied as it was, not filtered.
    ::umask(077);
    const mode_t modes[] = {0640, 0755, 0604, 0666, 04755, 02750};
    for (const bool linked : {false, true}) {
        for (const mode_t mode : modes) {
            SCOPED_TRACE(std::to_string(mode) + (linked ? " in place" : ""));
            const std::string folder = caseFolder("case");
            const std::string name = folder + "/kept";
            writeBytes(name, patternBytes(100, 1));
            if (linked) fs::create_hard_link(name, folder + "/second");
            // chown first: it clears the set-ID bits that chmod then sets.
            if (root) {
                ASSERT_EQ(::chown(name.c_str(), 1234, 5678), 0);
            }
            ASSERT_EQ(::chmod(name.c_str(), mode), 0);

            ASSERT_TRUE(replaceFileContents(name, patternBytes(50, 2)));
            EXPECT_EQ(modeOf(name), mode);
            if (root) {
                struct stat info {};
                ASSERT_EQ(::stat(name.c_str(), &info), 0);
                EXPECT_EQ(info.st_uid, 1234u);
                EXPECT_EQ(info.st_gid, 5678u);
            }
        }
    }
}

TEST_F(FileSaveTest, ASymbolicLinkIsFollowedAndStaysALink) {
    struct Link {
        std::string at;  // both relative to the case's folder
        std::string to;
        bool absolute = false;  // written into the link as an absolute name
    };
    struct Case {
        const char* what;
        std::vector<std::string> folders;
        std::vector<Link> links;
        std::string oldTarget;  // empty: the final target does not exist yet
        std::string save;       // the name saved to
        std::string written;    // empty: the save must fail
    };
    const Case cases[] = {
        {"relative link to a file", {}, {{"link", "target"}}, "target", "link", "target"},
        {"absolute link to a file", {}, {{"link", "target", true}}, "target", "link", "target"},
        {"dangling link", {}, {{"link", "created"}}, "", "link", "created"},
        {"dangling link read from its own folder",
         {"sub", "other"},
         {{"sub/link", "../other/created"}},
         "",
         "sub/link",
         "other/created"},
        {"chain ending in a file",
         {"sub"},
         {{"first", "sub/second"}, {"sub/second", "../target"}},
         "target",
         "first",
         "target"},
        {"chain ending nowhere",
         {},
         {{"first", "second"}, {"second", "created"}},
         "",
         "first",
         "created"},
        {"loop", {}, {{"first", "second"}, {"second", "first"}}, "", "first", ""},
        {"link to a folder", {"folder"}, {{"link", "folder"}}, "", "link", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string root = path(std::string("case-") + std::to_string(&c - cases));
        fs::create_directory(root);
        for (const auto& folder : c.folders) fs::create_directory(root + "/" + folder);
        for (const auto& link : c.links) {
            const std::string to = link.absolute ? root + "/" + link.to : link.to;
            ASSERT_EQ(::symlink(to.c_str(), (root + "/" + link.at).c_str()), 0);
        }
        if (!c.oldTarget.empty()) {
            writeBytes(root + "/" + c.oldTarget, patternBytes(300, 1));
            ASSERT_EQ(::chmod((root + "/" + c.oldTarget).c_str(), 0640), 0);
        }
        std::vector<std::string> namesBefore;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            namesBefore.push_back(entry.path().string());
        }

        const Bytes content = patternBytes(120, 5);
        const bool saved = replaceFileContents(root + "/" + c.save, content);
        EXPECT_EQ(saved, !c.written.empty());

        for (const auto& link : c.links) EXPECT_TRUE(isSymlink(root + "/" + link.at)) << link.at;
        std::vector<std::string> namesAfter;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            namesAfter.push_back(entry.path().string());
        }
        if (c.written.empty()) {
            EXPECT_EQ(namesAfter, namesBefore);
            continue;
        }
        const std::string written = root + "/" + c.written;
        EXPECT_FALSE(isSymlink(written));
        EXPECT_EQ(readBytes(written), content);
        if (!c.oldTarget.empty()) {
            EXPECT_EQ(modeOf(written), 0640u);
        }
        // Nothing but the written file may have appeared.
        if (c.oldTarget.empty()) namesBefore.push_back(written);
        std::sort(namesBefore.begin(), namesBefore.end());
        std::sort(namesAfter.begin(), namesAfter.end());
        EXPECT_EQ(namesAfter, namesBefore);
    }
}

TEST_F(FileSaveTest, OpenRefusesWhatIsNotARegularFileAndMakesNothing) {
    writeBytes(path("plain"), patternBytes(40, 1));
    fs::create_directory(path("folder"));
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0644), 0);
    const std::string names[] = {
        path("folder"),
        path("fifo"),
        path("plain/"),
        path("plain") + std::string(1, '\0') + "tail",  // cut at the NUL it would be "plain"
        path("nowhere/new"),
        "/dev/null",
        "",
    };
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        const std::size_t before = openDescriptors();
        EXPECT_FALSE(FileSave::open(name).has_value());
        EXPECT_EQ(openDescriptors(), before);
    }
    EXPECT_EQ(readBytes(path("plain")), patternBytes(40, 1));
    struct stat info {};
    ASSERT_EQ(::lstat(path("fifo").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_TRUE(fs::is_empty(path("folder")));
    EXPECT_EQ(entries(dir_), (std::vector<std::string>{"fifo", "folder", "plain"}));
}

TEST_F(FileSaveTest, ANameAtTheLengthLimitStillSaves) {
    const std::string leaf(255, 'L');
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "in place" : "replaced");
        const std::string folder = caseFolder("case");
        writeBytes(folder + "/" + leaf, patternBytes(64, 1));
        if (linked) fs::create_hard_link(folder + "/" + leaf, folder + "/second");
        const Bytes content = patternBytes(64, 3);
        ASSERT_TRUE(replaceFileContents(folder + "/" + leaf, content));
        EXPECT_EQ(readBytes(folder + "/" + leaf), content);
        EXPECT_EQ(entries(folder).size(), linked ? 2u : 1u);
    }
}

// ---- the two steps ----

TEST_F(FileSaveTest, NothingChangesUntilWriteAndWriteEndsTheSave) {
    struct Case {
        const char* what;
        bool exists;
        bool linked;
    };
    const Case cases[] = {
        {"new file", false, false},
        {"replaced", true, false},
        {"in place", true, true},
    };
    for (const auto& c : cases) {
        for (const bool written : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (written ? ", written" : ", dropped unwritten"));
            const std::string folder = caseFolder("case");
            std::optional<Bytes> old;
            if (c.exists) old = patternBytes(3000, 1);
            const Scene s = prepare(folder, old, patternBytes(2000, 2), c.linked);
            const std::size_t descriptors = openDescriptors();
            {
                auto save = FileSave::open(folder + "/file");
                ASSERT_TRUE(save.has_value());
                // The new file and the backup are made unnamed, and hold nothing yet.
                EXPECT_EQ(entries(folder), s.namesBefore);
                EXPECT_TRUE(newOrOld(s, false));
                if (old) {
                    EXPECT_EQ(readBytes(folder + "/file"), *old);
                }
                if (written) {
                    FileSave moved = std::move(*save);
                    EXPECT_FALSE(save->write(s.fresh));  // moved from
                    EXPECT_TRUE(moved.write(s.fresh));
                    EXPECT_FALSE(moved.write(s.fresh));         // the save has ended
                    EXPECT_EQ(openDescriptors(), descriptors);  // and let its descriptors go
                }
            }
            EXPECT_TRUE(newOrOld(s, written));
            EXPECT_EQ(openDescriptors(), descriptors);
        }
    }
}

}  // namespace
}  // namespace veldran
