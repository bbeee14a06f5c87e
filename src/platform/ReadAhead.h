// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The rest of a file being loaded, read ahead on threads of the loader's own, so that the
// loader's ticks only copy and the window answers between them whatever the disk's speed.
//
// One thread reads the file into a few blocks (a few MiB in all) ahead of the loader. A page
// faulter has the pages of the destination the loader copies into backed ahead of it: a fresh
// page costs microseconds to fault in (more than reading its bytes from the page cache), which
// the loader would otherwise pay on the window's thread.
//
// What the reader touches is its own: the file, the blocks, the digest and the counters of a
// record it shares with the loader, which the last of the two to let go frees. So ending a load
// never waits for the disk: the reader is told to stop and left to finish the read it is in, which
// writes only into its own block (the file is open for reading only). The faulter works on the
// destination, so it is stopped and waited for before the loader lets go of the destination.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

#include "platform/ByteSource.h"
#include "platform/FileAccess.h"
#include "platform/FileDigest.h"
#include "platform/HelperThread.h"
#include "platform/PageFaulter.h"
#include "platform/ThreadSafety.h"

namespace veldran {

class ReadAhead final : public ByteSource {
public:
    // The next `length` bytes of `file`, which the loader copies, in order, into `destination`
    // (the pages it faults in; empty for none). `digest` holds the bytes before them, and takes
    // these as they are read. Where no thread can start, read() reads the file itself;
    // std::bad_alloc comes through, with nothing left running.
    ReadAhead(ReadFile file, std::int64_t length, std::span<std::uint8_t> destination,
              FileDigest digest = {});
    // Stops the faulter and waits for it (at most a step of its faults); tells the reader to
    // stop without waiting for it.
    ~ReadAhead() override;
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // Waits for bytes that have not been read yet. Their place in the destination is the
    // caller's from then on (the page faulter touches none of it).
    [[nodiscard]] std::int64_t read(std::uint8_t* destination, std::int64_t count) override;
    // The bytes that read() hands over without waiting and whose place in the destination has
    // been faulted in; all that is left once reading has ended, or failed.
    [[nodiscard]] std::int64_t ready() const override;
    // Waits until the last block read has been hashed too.
    [[nodiscard]] std::optional<std::uint64_t> digest() const override;

    // The size of each block read ahead, and how many there are at most.
    static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
    static constexpr std::size_t kBlocks = 4;

private:
    struct Shared;
    static void readBlocks(Shared& shared, const std::stop_token& stop);

    std::shared_ptr<Shared> shared_;
    bool direct_ = false;                   // no thread could start: read() reads the file itself
    std::unique_ptr<PageFaulter> faulter_;  // none without a destination
    HelperThread reader_;                   // last: started once the rest exists
};

// The reader's record. Byte i of the rest is in block (i / kBlockBytes) % blocks.size(); a
// block's bytes are the reader's until readTotal has passed them, then the loader's until taken
// has, which the two only change under the lock. The reader hashes a block after it has handed
// it over (only the reader refills it); the digest is read once digested has reached the length.
struct ReadAhead::Shared {
    Shared(ReadFile opened, std::int64_t rest, FileDigest before)
        : file(std::move(opened)), length(rest), digest(std::move(before)) {}

    ReadFile file;  // the reader's while it runs; the loader's when no thread started
    const std::int64_t length;
    std::vector<std::unique_ptr<std::uint8_t[]>> blocks;  // made before the reader starts
    FileDigest digest;  // the reader's, or read()'s when no thread started

    Mutex mutex;
    std::condition_variable changed;
    std::int64_t readTotal GUARDED_BY(mutex) = 0;  // bytes read from the file
    std::int64_t taken GUARDED_BY(mutex) = 0;      // bytes handed over by read()
    bool ended GUARDED_BY(mutex) = false;   // the reader stopped: at the length, an error or a stop
    bool failed GUARDED_BY(mutex) = false;  // the file gave less than its length, or an error
    bool stopping GUARDED_BY(mutex) = false;      // the loader has let go
    std::int64_t digested GUARDED_BY(mutex) = 0;  // bytes in the digest
};

}  // namespace veldran
