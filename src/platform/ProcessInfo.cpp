// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/ProcessInfo.h"

#include <string_view>
#include <vector>

#include "platform/Paths.h"

namespace veldran {

namespace {

std::string joinArgumentsFrom(int first, int argc, char** argv) {
    std::string line;
    if (argv == nullptr) return line;
    for (int i = first; i < argc && argv[i] != nullptr; ++i) {
        if (i > first) line.push_back(' ');
        line.append(argv[i]);
    }
    return line;
}

}  // namespace

std::string executableDirectory() {
    const std::optional<std::string> path = readLink("/proc/self/exe");
    return path ? splitPath(*path).directory : ".";
}

std::string joinArguments(int argc, char** argv) {
    return joinArgumentsFrom(1, argc, argv);
}

StartRequest parseCommandLine(int argc, char** argv) {
    if (argv == nullptr || argc < 2 || argv[1] == nullptr) return {};
    const std::string_view first = argv[1];
    const bool alone = argc == 2 || argv[2] == nullptr;
    if (alone && (first == "--help" || first == "-h")) return {StartAction::ShowHelp, {}};
    if (alone && first == "--version") return {StartAction::ShowVersion, {}};
    if (first == "--") return {StartAction::OpenFile, joinArgumentsFrom(2, argc, argv)};
    return {StartAction::OpenFile, joinArguments(argc, argv)};
}

}  // namespace veldran
