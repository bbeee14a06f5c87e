// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/ReadAhead.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <system_error>

namespace veldran {

namespace {

constexpr std::int64_t kAll = std::numeric_limits<std::int64_t>::max();

}  // namespace

ReadAhead::ReadAhead(ReadFile file, std::int64_t length, std::span<std::uint8_t> destination,
                     FileDigest digest)
    : shared_(std::make_shared<Shared>(std::move(file), length, std::move(digest))) {
    // A small rest needs one small block; the bytes are left uninitialised for the reader.
    const auto blockBytes = static_cast<std::size_t>(
        std::clamp<std::int64_t>(length, 1, static_cast<std::int64_t>(kBlockBytes)));
    const std::size_t blocks = length > static_cast<std::int64_t>(kBlockBytes) ? kBlocks : 1;
    shared_->blocks.reserve(blocks);
    for (std::size_t i = 0; i < blocks; ++i) {
        shared_->blocks.emplace_back(new std::uint8_t[blockBytes]);
    }
    // The loader claims each part of the destination, in read() below, before it writes it.
    if (!destination.empty()) faulter_ = std::make_unique<PageFaulter>(destination);
    try {
        reader_ = HelperThread("veldran-read", [shared = shared_](const std::stop_token& stop) {
            readBlocks(*shared, stop);
        });
    } catch (const std::system_error&) {
        direct_ = true;    // without a thread the file is read as the loader asks
        faulter_.reset();  // and its pages are faulted in by the copies
    }
}

ReadAhead::~ReadAhead() {
    faulter_.reset();
    reader_.release();
}

void ReadAhead::readBlocks(Shared& shared, const std::stop_token& stop) {
    // The loader's stop wakes the reader out of its wait for a free block.
    const std::stop_callback wake(stop, [&shared] {
        {
            const MutexLock lock(shared.mutex);
            shared.stopping = true;
        }
        shared.changed.notify_all();
    });
    const auto blockBytes = static_cast<std::int64_t>(kBlockBytes);
    const auto slots = static_cast<std::int64_t>(shared.blocks.size());
    for (std::int64_t at = 0; at < shared.length; at += blockBytes) {
        const auto slot = static_cast<std::size_t>((at / blockBytes) % slots);
        {
            // The block's slot is free once the loader has taken all of the block before in it.
            MutexLock lock(shared.mutex);
            while (!shared.stopping && at / blockBytes >= shared.taken / blockBytes + slots) {
                lock.wait(shared.changed);
            }
            if (shared.stopping) break;
        }
        const std::int64_t wanted = std::min(blockBytes, shared.length - at);
        const std::int64_t got = shared.file.read(shared.blocks[slot].get(), wanted);
        {
            const MutexLock lock(shared.mutex);
            if (got != wanted) {
                // An error, or a file that shrank: what did arrive is handed over, then the
                // failure.
                if (got > 0) shared.readTotal += got;
                shared.failed = true;
                break;
            }
            shared.readTotal += got;
        }
        shared.changed.notify_all();
        // Hashed once handed over, while the loader copies it (only this thread refills the
        // slot): neither the loader nor the next read waits for it.
        shared.digest.add({shared.blocks[slot].get(), static_cast<std::size_t>(got)});
        bool all = false;
        {
            const MutexLock lock(shared.mutex);
            shared.digested += got;
            all = shared.digested == shared.length;
        }
        if (all) shared.changed.notify_all();
    }
    {
        const MutexLock lock(shared.mutex);
        shared.ended = true;
    }
    shared.changed.notify_all();
}

std::int64_t ReadAhead::read(std::uint8_t* destination, std::int64_t count) {
    Shared& shared = *shared_;
    if (direct_) {
        const std::int64_t got = shared.file.read(destination, count);
        if (got > 0) {
            shared.digest.add({destination, static_cast<std::size_t>(got)});
            const MutexLock lock(shared.mutex);
            shared.digested += got;
        }
        return got;
    }
    if (count < 0) return -1;
    const auto blockBytes = static_cast<std::int64_t>(kBlockBytes);
    std::int64_t done = 0;
    std::int64_t taken = 0;
    {
        MutexLock lock(shared.mutex);
        while (done < count) {
            while (shared.readTotal == shared.taken && !shared.ended) lock.wait(shared.changed);
            if (shared.readTotal == shared.taken) {
                if (shared.failed) return -1;
                break;  // the end of what there was to read
            }
            const auto slot =
                static_cast<std::size_t>(shared.taken / blockBytes) % shared.blocks.size();
            const std::int64_t offset = shared.taken % blockBytes;
            const std::int64_t n =
                std::min({shared.readTotal - shared.taken, blockBytes - offset, count - done});
            std::memcpy(destination + done, shared.blocks[slot].get() + offset,
                        static_cast<std::size_t>(n));
            done += n;
            shared.taken += n;
            if (shared.taken % blockBytes == 0) shared.changed.notify_all();  // a slot is free
        }
        taken = shared.taken;
    }
    // The bytes handed over go to their place in the destination next.
    if (faulter_) faulter_->claim(taken);
    return done;
}

std::int64_t ReadAhead::ready() const {
    if (direct_) return kAll;
    const std::int64_t faulted = faulter_ ? faulter_->faulted() : kAll;
    Shared& shared = *shared_;
    const MutexLock lock(shared.mutex);
    if (shared.failed) return kAll;  // so that the loader asks, and hears of the failure
    const std::int64_t faultedAhead = faulted == kAll ? kAll : faulted - shared.taken;
    return std::min(shared.readTotal - shared.taken, faultedAhead);
}

std::optional<std::uint64_t> ReadAhead::digest() const {
    Shared& shared = *shared_;
    MutexLock lock(shared.mutex);
    if (!direct_) {
        // All read, the last block may still be being hashed.
        while (shared.digested != shared.length && !shared.failed && !shared.ended &&
               shared.readTotal == shared.length) {
            lock.wait(shared.changed);
        }
    }
    if (shared.failed || shared.digested != shared.length) return std::nullopt;
    return shared.digest.value();
}

}  // namespace veldran
