// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A document as the window's thread keeps it, for the tests of the record of unsaved changes:
// its bytes, written only under the record's lock and told to the record's writer.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/RecordFiles.h"
#include "platform/RecordWriter.h"

namespace veldran::recordtest {

using Bytes = std::vector<std::uint8_t>;

// A document whose base is a file of `base` bytes named `path` ("" for a start's buffer). The
// document before it keeps its record (`keepPrevious`), read from its own Document, which must
// live until the writer has finished it.
class Document {
public:
    Document(RecordWriter& writer, Bytes base, std::string path = "/data/file.bin",
             bool keepPrevious = true)
        : writer_(writer), base_(std::move(base)), bytes_(base_), path_(std::move(path)) {
        const auto held = writer_.hold();
        writer_.startDocument(held, this->base(), bytes_.data(), std::ssize(bytes_), keepPrevious,
                              nullptr);
    }

    [[nodiscard]] RecordBase base() const {
        return {path_, FileIdentity{1, 2, static_cast<std::int64_t>(base_.size()), 3, 4}};
    }
    void write(std::int64_t at, std::uint8_t value) { write(at, Bytes{value}); }
    void write(std::int64_t at, const Bytes& values) {
        const auto held = writer_.hold();
        std::copy(values.begin(), values.end(), bytes_.begin() + at);
        writer_.written(held, at, std::ssize(values));
    }
    void resize(std::size_t size) {
        const auto held = writer_.hold();
        bytes_.resize(size, 0);
        bytes_.shrink_to_fit();  // a new block, as a cut or a large growth gives
        writer_.moved(held, bytes_.data(), std::ssize(bytes_));
    }
    [[nodiscard]] const Bytes& bytes() const { return bytes_; }
    [[nodiscard]] const Bytes& baseBytes() const { return base_; }

private:
    RecordWriter& writer_;
    Bytes base_;
    Bytes bytes_;
    std::string path_;
};

// What the record at `path` rebuilds on `base`; nothing when it is not one that counts.
[[nodiscard]] inline std::optional<Bytes> rebuilt(const std::string& path, Bytes base) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    const auto contents = readRecord(fd);
    std::optional<Bytes> out;
    if (contents && buildDocument(fd, *contents, base)) out = std::move(base);
    ::close(fd);
    return out;
}

[[nodiscard]] inline std::optional<RecordContents> contentsOf(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    auto contents = readRecord(fd);
    ::close(fd);
    return contents;
}

}  // namespace veldran::recordtest
