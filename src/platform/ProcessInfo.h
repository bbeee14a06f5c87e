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

// Refuse: the command line holds an option the program does not know, or one that must stand
// alone beside other arguments; nothing opens.
enum class StartAction { OpenFile, ShowHelp, ShowVersion, Refuse };

struct StartRequest {
    StartAction action = StartAction::OpenFile;
    std::string fileName;  // for OpenFile; empty when no file is named
    std::string refusal;   // for Refuse: the lines for the standard error, naming the option
};

// The directory of the running executable (from /proc/self/exe), or "." when it cannot be told.
[[nodiscard]] std::string executableDirectory();
// The arguments after the program's name joined with single blanks, bytes kept as they are.
[[nodiscard]] std::string joinArguments(int argc, char** argv);
// An argument before the first "--" that starts with "-" (but is not "-" itself) is an option:
// "--help" (or "-h") or "--version" as the only argument asks for that text, and any other
// option, or one of those beside other arguments, is refused. The other arguments, the first
// "--" left out, are the file name, joined with single blanks as joinArguments joins them, so
// that after a "--" a name may look like an option.
[[nodiscard]] StartRequest parseCommandLine(int argc, char** argv);

}  // namespace veldran
