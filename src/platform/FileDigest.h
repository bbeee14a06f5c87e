// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A digest of a file's bytes, fed in order as they arrive, to tell later whether the file still
// holds the bytes that edits were made on. XXH3 (64 bits): non-cryptographic, since what it has
// to catch is another program's change, not an attacker's; it runs at several times the speed
// a file is read at, on the thread that reads it.

#include <cstdint>
#include <memory>
#include <span>

namespace veldran {

class FileDigest {
public:
    FileDigest();
    ~FileDigest();
    FileDigest(FileDigest&& other) noexcept;
    FileDigest& operator=(FileDigest&& other) noexcept;
    FileDigest(const FileDigest&) = delete;
    FileDigest& operator=(const FileDigest&) = delete;

    void add(std::span<const std::uint8_t> bytes);
    // The digest of everything added so far.
    [[nodiscard]] std::uint64_t value() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The digest of `bytes` alone, as a FileDigest fed them at once gives.
[[nodiscard]] std::uint64_t digestOf(std::span<const std::uint8_t> bytes);

}  // namespace veldran
