// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/FileDigest.h"

// Compiled into the program: no library to ship beside it, and the digest cannot change with a
// library's version.
#define XXH_INLINE_ALL
#include <xxhash.h>

#include <new>

namespace veldran {

struct FileDigest::State {
    XXH3_state_t xxh;
};

FileDigest::FileDigest() : state_(std::make_unique<State>()) {
    (void)XXH3_64bits_reset(&state_->xxh);
}

FileDigest::~FileDigest() = default;
FileDigest::FileDigest(FileDigest&& other) noexcept = default;
FileDigest& FileDigest::operator=(FileDigest&& other) noexcept = default;

void FileDigest::add(std::span<const std::uint8_t> bytes) {
    if (!bytes.empty()) (void)XXH3_64bits_update(&state_->xxh, bytes.data(), bytes.size());
}

std::uint64_t FileDigest::value() const {
    return XXH3_64bits_digest(&state_->xxh);
}

std::uint64_t digestOf(std::span<const std::uint8_t> bytes) {
    return XXH3_64bits(bytes.data(), bytes.size());
}

}  // namespace veldran
