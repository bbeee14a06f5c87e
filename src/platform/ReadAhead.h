// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The rest of a file being loaded, read ahead on threads of the loader's own, so that the
// loader's ticks only copy and the window answers between them whatever the disk's speed.
//
// One thread reads the file into a few blocks (a few MiB in all) ahead of the loader. A page
// faulter has the pages of the block the loader copies into backed ahead of it: a fresh page
// costs microseconds to fault in (more than reading its bytes from the page cache), which the
// loader would otherwise pay on the window's thread. No thread writes anything the program
// reads: the reader fills blocks of its own, the faulter only makes the kernel back pages that
// stay as they are, zero.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "platform/ByteSource.h"
#include "platform/FileAccess.h"
#include "platform/FileDigest.h"
#include "platform/PageFaulter.h"

namespace veldran {

class ReadAhead final : public ByteSource {
public:
    // The next `length` bytes of `file`, which the loader copies, in order, into `destination`
    // (the pages it faults in; empty for none). `digest` holds the bytes before them, and takes
    // these as they are read.
    ReadAhead(ReadFile file, std::int64_t length, std::span<std::uint8_t> destination,
              FileDigest digest = {});
    // Stops both threads and waits for them.
    ~ReadAhead() override;
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // Waits for bytes that have not been read yet. Their place in the destination is the
    // caller's from then on (the page faulter touches none of it).
    [[nodiscard]] std::int64_t read(std::uint8_t* destination, std::int64_t count) override;
    // The bytes that read() hands over without waiting and whose place in the destination has
    // been faulted in; all that is left once reading has ended, or failed.
    [[nodiscard]] std::int64_t ready() const override;
    [[nodiscard]] std::optional<std::uint64_t> digest() const override;

    // The size of each block read ahead, and how many there are at most.
    static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
    static constexpr std::size_t kBlocks = 4;

private:
    void readBlocks();

    ReadFile file_;
    const std::int64_t length_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::unique_ptr<std::uint8_t[]>> blocks_;  // byte i of the rest in i / kBlockBytes
    std::int64_t readTotal_ = 0;                           // bytes read from the file
    std::int64_t taken_ = 0;                               // bytes handed over by read()
    bool ended_ = false;   // the reader stopped: at the length, an error or a stop
    bool failed_ = false;  // the file gave less than its length, or an error
    bool stopping_ = false;
    bool direct_ = false;        // no thread could start: read() reads the file itself
    FileDigest digest_;          // the reader's, or read()'s when direct
    std::int64_t digested_ = 0;  // bytes in the digest

    std::unique_ptr<PageFaulter> faulter_;  // none without a destination
    std::thread reader_;
};

}  // namespace veldran
