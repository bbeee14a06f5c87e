#include "platform/ProcessInfo.h"

#include <unistd.h>

#include <string_view>
#include <vector>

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
    // readlink neither terminates nor says whether it cut the name: grow until it fits.
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return ".";
        if (static_cast<std::size_t>(n) < buffer.size()) {
            const std::string path(buffer.data(), static_cast<std::size_t>(n));
            const std::size_t slash = path.rfind('/');
            if (slash == std::string::npos) return ".";
            if (slash == 0) return "/";
            return path.substr(0, slash);
        }
        if (buffer.size() >= (1u << 20)) return ".";
        buffer.resize(buffer.size() * 2);
    }
}

std::string joinArguments(int argc, char** argv) {
    return joinArgumentsFrom(1, argc, argv);
}

StartRequest parseCommandLine(int argc, char** argv) {
    if (argv == nullptr || argc < 2 || argv[1] == nullptr) return {};
    const std::string_view first = argv[1];
    const bool alone = argc == 2 || argv[2] == nullptr;
    if (alone && first == "--help") return {StartAction::ShowHelp, {}};
    if (alone && first == "--version") return {StartAction::ShowVersion, {}};
    if (first == "--") return {StartAction::OpenFile, joinArgumentsFrom(2, argc, argv)};
    return {StartAction::OpenFile, joinArguments(argc, argv)};
}

}  // namespace veldran
