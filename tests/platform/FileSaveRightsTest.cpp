// SPDX-License-Identifier: GPL-3.0-or-later

// What a save lets the user do: only what writing the file would, in any folder that allows it.

#include "platform/SaveTestSupport.h"

namespace veldran {
namespace {

using namespace filetest;
using namespace savetest;

// ---- what the user may do ----

TEST_F(FileSaveTest, AnOrdinaryUserSavesOnlyWhatTheyMayWriteAndGrantsNothingMore) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to switch to an unprivileged user";
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    struct Case {
        const char* what;
        mode_t folderMode;
        uid_t owner;
        gid_t group;
        mode_t mode;
        std::string acl;            // system.posix_acl_access, if any
        const char* securityValue;  // security.veldran, which only root may set
        bool saved;
        bool inPlace;
    };
    const Case cases[] = {
        {"own read-only file", 0777, kNobody, kNobody, 0444, "", nullptr, false, false},
        {"another user's file", 0777, kOtherUser, kOtherUser, 0644, "", nullptr, false, false},
        {"an ACL that lets the user only read", 0777, kOtherUser, kOtherUser, 0660,
         aclGranting(kNobody, 4), nullptr, false, false},
        // The folder takes no new entry, so the copy of the old bytes goes to the state folder.
        {"own file in a folder the user may not write", 0755, kNobody, kNobody, 0644, "", nullptr,
         true, true},
        {"a group-writable file in a folder the user may not write", 0755, kOtherUser, kNobody,
         0664, "", nullptr, true, true},
        {"another user's file that all may write", 0777, kOtherUser, kOtherUser, 0666, "", nullptr,
         true, true},
        {"the same in a sticky folder", 01777, kOtherUser, kOtherUser, 0666, "", nullptr, true,
         true},
        {"an ACL that lets the user write", 0777, kOtherUser, kOtherUser, 0660,
         aclGranting(kNobody, 6), nullptr, true, true},
        {"own file of a group the user is not in", 0777, kNobody, kOtherUser, 0664, "", nullptr,
         true, true},
        {"own file with an attribute the user may not set", 0777, kNobody, kNobody, 0644, "",
         "kept", true, true},
        {"own file with an ACL", 0777, kNobody, kNobody, 0660, aclGranting(kOtherUser, 6), nullptr,
         true, false},
        {"own set-user-ID file", 0777, kNobody, kNobody, 04755, "", nullptr, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = caseFolder("case", c.folderMode);
        const Scene s = prepare(folder, patternBytes(5000, 1), patternBytes(4000, 2));
        const std::string name = folder + "/file";
        ASSERT_EQ(::chown(name.c_str(), c.owner, c.group), 0);
        ASSERT_EQ(::chmod(name.c_str(), c.mode), 0);
        if (!c.acl.empty()) {
            ASSERT_TRUE(setAttribute(name, "system.posix_acl_access", c.acl));
        }
        if (c.securityValue != nullptr) {
            ASSERT_TRUE(setAttribute(name, "security.veldran", c.securityValue))
                << std::strerror(errno);
        }
        const auto namesBefore = attributeNames(name);
        const auto aclBefore = attribute(name, "system.posix_acl_access");
        const ino_t inode = inodeOf(name);

        const auto saved = asNobody([&] { return replaceFileContents(name, s.fresh); });
        ASSERT_TRUE(saved.has_value());
        EXPECT_EQ(*saved, c.saved);
        EXPECT_TRUE(newOrOld(s, c.saved));
        struct stat info {};
        ASSERT_EQ(::stat(name.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, c.owner);
        EXPECT_EQ(info.st_gid, c.group);
        EXPECT_EQ(info.st_mode & 07777, c.mode);
        EXPECT_EQ(attributeNames(name), namesBefore);
        EXPECT_EQ(attribute(name, "system.posix_acl_access"), aclBefore);
        if (c.securityValue != nullptr) {
            EXPECT_EQ(attribute(name, "security.veldran"), c.securityValue);
        }
        if (c.saved) {
            EXPECT_EQ(inodeOf(name) == inode, c.inPlace);
        }
    }
}

TEST_F(FileSaveTest, AttributesAndAclsAreKeptAndTheFolderDefaultAclIsNotGained) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for file capabilities";
    vfs_cap_data capabilities{};
    capabilities.magic_etc = VFS_CAP_REVISION_2;
    capabilities.data[0].permitted = 1u << CAP_NET_BIND_SERVICE;
    const std::string capabilityBlob(reinterpret_cast<const char*>(&capabilities), XATTR_CAPS_SZ_2);
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, std::string>> attributes;
        bool folderDefaultAcl;
    };
    const Case cases[] = {
        {"user attributes", {{"user.one", "1"}, {"user.two", std::string(3000, 't')}}, false},
        {"an ACL", {{"system.posix_acl_access", aclGranting(kOtherUser, 6)}}, false},
        // Any write drops them; they come back only if set again afterwards.
        {"file capabilities", {{"security.capability", capabilityBlob}}, false},
        {"no ACL in a folder with a default ACL", {{"user.one", "1"}}, true},
    };
    for (const auto& c : cases) {
        for (const bool linked : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (linked ? ", in place" : ""));
            const std::string folder = caseFolder("case");
            const Scene s = prepare(folder, patternBytes(3000, 1), patternBytes(2000, 2), linked);
            const std::string name = folder + "/file";
            ASSERT_EQ(::chmod(name.c_str(), 0660), 0);
            for (const auto& [key, value] : c.attributes) {
                ASSERT_TRUE(setAttribute(name, key, value)) << key << ": " << std::strerror(errno);
            }
            if (c.folderDefaultAcl) {
                ASSERT_TRUE(
                    setAttribute(folder, "system.posix_acl_default", aclGranting(kOtherUser, 7)));
            }
            std::map<std::string, std::optional<std::string>> before;
            for (const auto& key : attributeNames(name)) before[key] = attribute(name, key.c_str());

            ASSERT_TRUE(replaceFileContents(name, s.fresh));
            EXPECT_TRUE(newOrOld(s, true));
            std::map<std::string, std::optional<std::string>> after;
            for (const auto& key : attributeNames(name)) after[key] = attribute(name, key.c_str());
            EXPECT_EQ(after, before);
            EXPECT_EQ(modeOf(name), 0660u);
        }
    }
}

TEST_F(FileSaveTest, AReadOnlyMountRefusesTheSaveEvenToRoot) {
    const std::string source = caseFolder("source");
    const Scene s = prepare(source, patternBytes(700, 1), patternBytes(800, 2));
    const std::string view = path("view");
    if (!mountReadOnlyView(source, view)) {
        GTEST_SKIP() << "cannot mount a read-only view here: " << std::strerror(errno);
    }
    EXPECT_FALSE(FileSave::open(view + "/file").has_value());
    EXPECT_FALSE(replaceFileContents(view + "/new", s.fresh));
    EXPECT_TRUE(newOrOld(s, false));
}

TEST_F(FileSaveTest, AnImmutableFolderTakesTheSaveInPlaceAndAnImmutableFileRefusesIt) {
    struct Case {
        const char* what;
        bool folderImmutable;  // otherwise the file is, which its open for writing shows
        bool linked;
        bool saved;
    };
    const Case cases[] = {
        {"immutable folder", true, false, true},
        {"immutable folder, a file with a second link", true, true, true},
        {"immutable file", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A folder of each case's own: an immutable one cannot be removed before the end.
        const std::string folder = caseFolder("case-" + std::to_string(&c - cases));
        const Scene s = prepare(folder, patternBytes(500, 1), patternBytes(800, 2), c.linked);
        const ino_t inode = inodeOf(folder + "/file");
        if (!makeImmutable(c.folderImmutable ? folder : folder + "/file")) {
            GTEST_SKIP() << "cannot set the immutable attribute here: " << std::strerror(errno);
        }
        EXPECT_EQ(replaceFileContents(folder + "/file", s.fresh), c.saved);
        EXPECT_TRUE(newOrOld(s, c.saved));
        EXPECT_EQ(inodeOf(folder + "/file"), inode);
        // Where no copy of the old bytes can be made anywhere, nothing changes.
        if (c.folderImmutable) {
            fs::remove_all(stateHome_);
            writeBytes(stateHome_, patternBytes(1, 1));  // a file where the folder must go
            EXPECT_FALSE(replaceFileContents(folder + "/file", patternBytes(900, 3)));
            EXPECT_EQ(readBytes(folder + "/file"), s.fresh);
            fs::remove(stateHome_);
            fs::create_directory(stateHome_);
        }
    }
}

}  // namespace
}  // namespace veldran
