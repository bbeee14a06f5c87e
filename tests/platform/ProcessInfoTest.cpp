// SPDX-License-Identifier: GPL-3.0-or-later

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

TEST(ProcessInfoTest, ParseCommandLineTellsRequestsAndRefusalsFromFileNames) {
    constexpr StartAction kOpen = StartAction::OpenFile;
    constexpr StartAction kHelp = StartAction::ShowHelp;
    constexpr StartAction kVersion = StartAction::ShowVersion;
    constexpr StartAction kRefuse = StartAction::Refuse;
    const struct {
        std::vector<std::string> argv;
        StartAction action;
        std::string fileName;  // for kRefuse: the first line of the refusal
    } cases[] = {
        {{"veldran"}, kOpen, ""},
        {{"veldran", "a.bin"}, kOpen, "a.bin"},
        {{"veldran", "my", "file.bin"}, kOpen, "my file.bin"},
        {{"veldran", "--help"}, kHelp, ""},
        {{"veldran", "--version"}, kVersion, ""},
        {{"veldran", "-h"}, kHelp, ""},
        {{"veldran", "-"}, kOpen, "-"},
        {{"veldran", ""}, kOpen, ""},
        // An option the program does not know, anywhere before a "--", opens nothing; nor does
        // a request beside other arguments.
        {{"veldran", "-x"}, kRefuse, "veldran: unknown option '-x'"},
        {{"veldran", "--frobnicate"}, kRefuse, "veldran: unknown option '--frobnicate'"},
        {{"veldran", "a.bin", "-x"}, kRefuse, "veldran: unknown option '-x'"},
        {{"veldran", "--help", "-x"}, kRefuse, "veldran: unknown option '-x'"},
        {{"veldran", "--Help"}, kRefuse, "veldran: unknown option '--Help'"},
        {{"veldran", "--help "}, kRefuse, "veldran: unknown option '--help '"},
        {{"veldran", "-H"}, kRefuse, "veldran: unknown option '-H'"},
        {{"veldran", "---"}, kRefuse, "veldran: unknown option '---'"},
        {{"veldran", "-x", "--"}, kRefuse, "veldran: unknown option '-x'"},
        {{"veldran", "--help", "x"}, kRefuse, "veldran: option '--help' must be the only argument"},
        {{"veldran", "x", "--help"}, kRefuse, "veldran: option '--help' must be the only argument"},
        {{"veldran", "-h", "x"}, kRefuse, "veldran: option '-h' must be the only argument"},
        {{"veldran", "--version", "--help"},
         kRefuse,
         "veldran: option '--version' must be the only argument"},
        // A "--" ends the options: the rest, joined, whatever it looks like.
        {{"veldran", "--", "-x"}, kOpen, "-x"},
        {{"veldran", "--", "--help"}, kOpen, "--help"},
        {{"veldran", "--", "-h"}, kOpen, "-h"},
        {{"veldran", "--", "--version"}, kOpen, "--version"},
        {{"veldran", "--", "--"}, kOpen, "--"},
        {{"veldran", "--", "my", "--help"}, kOpen, "my --help"},
        {{"veldran", "--", ""}, kOpen, ""},
        {{"veldran", "--"}, kOpen, ""},
        {{"veldran", "a", "--", "-b"}, kOpen, "a -b"},
        {{"veldran", "--", "\x83\x5C\xFF.bin"}, kOpen, "\x83\x5C\xFF.bin"},
    };
    for (const auto& c : cases) {
        std::string trace;
        for (const std::string& arg : c.argv) trace += "[" + arg + "]";
        SCOPED_TRACE(trace);
        std::vector<std::string> storage = c.argv;
        std::vector<char*> argv;
        for (std::string& arg : storage) argv.push_back(arg.data());
        argv.push_back(nullptr);
        const StartRequest request =
            parseCommandLine(static_cast<int>(storage.size()), argv.data());
        EXPECT_EQ(request.action, c.action);
        if (c.action != kRefuse) {
            EXPECT_EQ(request.fileName, c.fileName);
            EXPECT_EQ(request.refusal, "");
            continue;
        }
        EXPECT_EQ(request.fileName, "");
        EXPECT_EQ(request.refusal, c.fileName + "\nTry 'veldran --help' for more information.\n");
    }
}

TEST(ProcessInfoTest, ParseCommandLineStopsAtTheEndOfTheVector) {
    // argv[argc] is null; an argc that overstates it must not read beyond.
    char program[] = "veldran";
    char help[] = "--help";
    char dashes[] = "--";
    char* helpOnly[] = {program, help, nullptr};
    EXPECT_EQ(parseCommandLine(5, helpOnly).action, StartAction::ShowHelp);
    char* dashesOnly[] = {program, dashes, nullptr};
    const StartRequest rest = parseCommandLine(4, dashesOnly);
    EXPECT_EQ(rest.action, StartAction::OpenFile);
    EXPECT_EQ(rest.fileName, "");
    char* programOnly[] = {program, nullptr};
    EXPECT_EQ(parseCommandLine(3, programOnly).fileName, "");
    EXPECT_EQ(parseCommandLine(0, nullptr).action, StartAction::OpenFile);
    EXPECT_EQ(parseCommandLine(0, nullptr).fileName, "");
}

}  // namespace
}  // namespace veldran
