// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/OldCopies.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>

#include "platform/Paths.h"

namespace veldran {

namespace {

constexpr std::string_view kOldTag = "veldran-old-";
constexpr std::string_view kNewTag = "veldran-new-";
constexpr std::string_view kPiecesTag = "veldran-pieces-";
constexpr std::size_t kDigestLength = 16;

// FNV-1a: stable across runs and builds, which the names of copies left behind rely on.
[[nodiscard]] std::string digest(const std::string& text) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (const unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out(kDigestLength, '0');
    for (std::size_t i = kDigestLength; i-- > 0; hash >>= 4) out[i] = kHex[hash & 0xF];
    return out;
}

[[nodiscard]] std::string localTime(std::time_t seconds) {
    std::tm parts{};
    if (::localtime_r(&seconds, &parts) == nullptr) return {};
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &parts);
    return std::string(text, length);
}

[[nodiscard]] std::optional<std::string> homeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return std::string(home);
    std::array<char, 4096> buffer{};
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') {
        return std::nullopt;
    }
    return std::string(found->pw_dir);
}

// The regular files of a folder whose names start with `prefix` and go on for exactly
// kUniqueLength more characters, and that a save of this user's made: theirs, with the mode a
// copy is made with. In a folder others may write (/tmp), anyone can give a file such a name.
void collect(const std::string& folder, const std::string& prefix, std::vector<OldCopy>& copies) {
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) return;
    const int fd = ::dirfd(listing);
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name.size() != prefix.size() + kUniqueLength || !name.starts_with(prefix)) continue;
        struct stat info {};
        if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() ||
            (info.st_mode & 07777) != kCopyMode) {
            continue;
        }
        const std::string path = (folder == "/" ? folder : folder + '/') + std::string(name);
        copies.push_back(
            {path, localTime(info.st_mtime), static_cast<std::int64_t>(info.st_mtime)});
    }
    ::closedir(listing);
}

[[nodiscard]] std::string_view tagOf(CopyKind kind) {
    switch (kind) {
        case CopyKind::OldBytes:
            return kOldTag;
        case CopyKind::NewBytes:
            return kNewTag;
        case CopyKind::OldPieces:
            return kPiecesTag;
    }
    return kOldTag;
}

}  // namespace

std::string besideName(const std::string& base, CopyKind kind, std::string_view unique) {
    const std::string_view tag = tagOf(kind);
    const std::size_t added = 2 + tag.size() + kUniqueLength;
    return '.' + cutName(base, added) + '.' + std::string(tag) + std::string(unique);
}

std::string stateName(const std::string& folder, const std::string& base, std::string_view unique,
                      CopyKind kind) {
    const std::string_view tag = tagOf(kind);
    const std::size_t added = 2 + kDigestLength + tag.size() + kUniqueLength;
    return cutName(base, added) + '.' + digest(folder) + '.' + std::string(tag) +
           std::string(unique);
}

std::string folderDigest(const std::string& folder) {
    return digest(folder);
}

std::string cutName(const std::string& base, std::size_t added) {
    return base.substr(0, NAME_MAX - added);
}

std::string uniqueLetters() {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::array<unsigned char, kUniqueLength> raw{};
    if (::getrandom(raw.data(), raw.size(), GRND_NONBLOCK) != static_cast<ssize_t>(raw.size())) {
        static std::atomic<std::uint64_t> counter{0};
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        std::uint64_t mixed = static_cast<std::uint64_t>(now.tv_nsec) ^
                              (counter.fetch_add(1) << 32) ^ static_cast<std::uint64_t>(::getpid());
        for (auto& byte : raw) {
            mixed = mixed * 6364136223846793005ULL + 1442695040888963407ULL;
            byte = static_cast<unsigned char>(mixed >> 56);
        }
    }
    std::string letters;
    for (const unsigned char byte : raw) letters += kLetters[byte % (sizeof kLetters - 1)];
    return letters;
}

std::optional<std::string> stateFolderName() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/') return std::string(state) + "/veldran";
    const auto home = homeFolder();
    if (!home) return std::nullopt;
    return *home + "/.local/state/veldran";
}

std::optional<std::string> stateFolder(bool create) {
    const auto name = stateFolderName();
    if (!name) return std::nullopt;
    const std::string& folder = *name;
    if (create) {
        if (!makeFolders(folder)) return std::nullopt;
    } else {
        struct stat info {};
        if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
    }
    return folder;
}

std::vector<OldCopy> findOldCopies(const std::string& name, CopyKind kind) {
    std::vector<OldCopy> copies;
    const auto file = fileInFolder(name);
    if (!file) return copies;
    const auto& [directory, base] = *file;

    const int fd = ::open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    std::optional<std::string> absolute;
    if (fd >= 0) {
        absolute = folderPath(fd);
        ::close(fd);
    }
    collect(absolute.value_or(directory), besideName(base, kind, ""), copies);
    if (absolute) {
        if (const auto state = stateFolder(false)) {
            collect(*state, stateName(*absolute, base, "", kind), copies);
        }
    }
    std::stable_sort(copies.begin(), copies.end(),
                     [](const OldCopy& a, const OldCopy& b) { return a.seconds < b.seconds; });
    return copies;
}

}  // namespace veldran
