#include "platform/ProcessInfo.h"

#include <unistd.h>

#include <vector>

namespace veldran {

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
    std::string line;
    if (argv == nullptr) return line;
    for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
        if (i > 1) line.push_back(' ');
        line.append(argv[i]);
    }
    return line;
}

}  // namespace veldran
