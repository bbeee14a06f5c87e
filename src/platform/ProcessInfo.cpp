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
    if (argv == nullptr) return {};
    int count = 0;  // the arguments, up to the null that ends them even where argc says more
    while (count + 1 < argc && argv[count + 1] != nullptr) ++count;
    const auto refuse = [](const std::string& why) {
        return StartRequest{StartAction::Refuse,
                            {},
                            "veldran: " + why + "\nTry 'veldran --help' for more information.\n"};
    };
    std::string name;
    std::string_view request;  // the first "--help", "-h" or "--version"
    bool optionsEnded = false;
    bool first = true;
    for (int i = 1; i <= count; ++i) {
        const std::string_view arg = argv[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && arg.size() > 1 && arg.front() == '-') {
            if (arg != "--help" && arg != "-h" && arg != "--version") {
                return refuse("unknown option '" + std::string(arg) + "'");
            }
            if (request.empty()) request = arg;
            continue;
        }
        if (!first) name.push_back(' ');
        name.append(arg);
        first = false;
    }
    if (request.empty()) return {StartAction::OpenFile, std::move(name), {}};
    if (count > 1) return refuse("option '" + std::string(request) + "' must be the only argument");
    return {request == "--version" ? StartAction::ShowVersion : StartAction::ShowHelp, {}, {}};
}

}  // namespace veldran
