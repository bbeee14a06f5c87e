#include "platform/ProcessInfo.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

namespace veldran {
namespace {

TEST(ProcessInfoTest, ExecutableDirectoryHoldsTheRunningProgram) {
    const std::string dir = executableDirectory();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.front(), '/');
    if (dir != "/") {
        EXPECT_NE(dir.back(), '/');
    }

    // Compared by identity, not by name, so that the test does not depend on how it was built.
    struct stat self {};
    ASSERT_EQ(::stat("/proc/self/exe", &self), 0);
    bool found = false;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        struct stat info {};
        if (::stat(entry.path().c_str(), &info) == 0 && info.st_dev == self.st_dev &&
            info.st_ino == self.st_ino) {
            found = true;
        }
    }
    EXPECT_TRUE(found) << dir;
}

TEST(ProcessInfoTest, JoinArgumentsKeepsTheBytesAfterTheProgramName) {
    const struct {
        const char* name;
        std::vector<std::string> argv;
        std::string expected;
    } cases[] = {
        {"no arguments", {"veldran"}, ""},
        {"one", {"veldran", "a.bin"}, "a.bin"},
        {"several", {"veldran", "a", "b", "c"}, "a b c"},
        {"blanks inside an argument stay", {"veldran", "my file.bin", "x"}, "my file.bin x"},
        {"empty arguments keep their blanks", {"veldran", "", "x", ""}, " x "},
        {"quotes stay", {"veldran", "\"a b\""}, "\"a b\""},
        {"bytes that are not UTF-8", {"veldran", "\x83\x5C\xFF.bin"}, "\x83\x5C\xFF.bin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> storage = c.argv;
        std::vector<char*> argv;
        for (std::string& arg : storage) argv.push_back(arg.data());
        argv.push_back(nullptr);
        EXPECT_EQ(joinArguments(static_cast<int>(storage.size()), argv.data()), c.expected);
    }
    EXPECT_EQ(joinArguments(0, nullptr), "");
}

}  // namespace
}  // namespace veldran
