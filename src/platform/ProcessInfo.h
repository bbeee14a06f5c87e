// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The program's own facts: its title, the directory that holds it, its command line.

#include <string>

namespace veldran {

inline constexpr const char* kProgramTitle = "veldran";

struct ProcessInfo {
    std::string title = kProgramTitle;
    std::string appDirectory;  // no trailing '/' unless it is the root
    std::string commandLine;   // the file name the command line gives, empty for none
    std::string recordFolder;  // where unsaved changes are recorded; empty for nowhere
};

enum class StartAction { OpenFile, ShowHelp, ShowVersion };

struct StartRequest {
    StartAction action = StartAction::OpenFile;
    std::string fileName;  // for OpenFile; empty when no file is named
};

// The directory of the running executable (from /proc/self/exe), or "." when it cannot be told.
[[nodiscard]] std::string executableDirectory();
// The arguments after the program's name joined with single blanks, bytes kept as they are.
[[nodiscard]] std::string joinArguments(int argc, char** argv);
// "--help" (or "-h") or "--version" as the only argument asks for that text; a first "--" makes the
// rest the file name; any other command line is the file name, as joinArguments gives it.
[[nodiscard]] StartRequest parseCommandLine(int argc, char** argv);

}  // namespace veldran
