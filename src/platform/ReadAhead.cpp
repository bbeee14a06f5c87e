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
    : file_(std::move(file)), length_(length), digest_(std::move(digest)) {
    // A small rest needs one small block; the bytes are left uninitialised for the reader.
    const auto blockBytes = static_cast<std::size_t>(
        std::clamp<std::int64_t>(length_, 1, static_cast<std::int64_t>(kBlockBytes)));
    const std::size_t blocks = length_ > static_cast<std::int64_t>(kBlockBytes) ? kBlocks : 1;
    for (std::size_t i = 0; i < blocks; ++i) {
        blocks_.emplace_back(new std::uint8_t[blockBytes]);
    }
    try {
        reader_ = std::thread([this] { readBlocks(); });
    } catch (const std::system_error&) {
        direct_ = true;  // without a thread the file is read as the loader asks
        return;
    }
    // The loader claims each part of the destination, in read() below, before it writes it.
    if (!destination.empty()) faulter_ = std::make_unique<PageFaulter>(destination);
}

ReadAhead::~ReadAhead() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (reader_.joinable()) reader_.join();
    faulter_.reset();
}

void ReadAhead::readBlocks() {
    const auto blockBytes = static_cast<std::int64_t>(kBlockBytes);
    for (std::int64_t at = 0; at < length_; at += blockBytes) {
        const std::size_t slot = static_cast<std::size_t>(at / blockBytes) % blocks_.size();
        {
            // The block's slot is free once the loader has taken all of the block before in it.
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] {
                return stopping_ || at / blockBytes < taken_ / blockBytes + std::ssize(blocks_);
            });
            if (stopping_) break;
        }
        const std::int64_t wanted = std::min(blockBytes, length_ - at);
        const std::int64_t got = file_.read(blocks_[slot].get(), wanted);
        {
            const std::lock_guard lock(mutex_);
            if (got != wanted) {
                // An error, or a file that shrank: what did arrive is handed over, then the
                // failure.
                if (got > 0) readTotal_ += got;
                failed_ = true;
                break;
            }
            readTotal_ += got;
            changed_.notify_all();
        }
        // Hashed once handed over, while the loader copies it (only this thread refills the
        // slot): neither the loader nor the next read waits for it.
        digest_.add({blocks_[slot].get(), static_cast<std::size_t>(got)});
        const std::lock_guard lock(mutex_);
        digested_ += got;
        if (digested_ == length_) changed_.notify_all();
    }
    const std::lock_guard lock(mutex_);
    ended_ = true;
    file_.close();
    changed_.notify_all();
}

std::int64_t ReadAhead::read(std::uint8_t* destination, std::int64_t count) {
    if (direct_) {
        const std::int64_t got = file_.read(destination, count);
        if (got > 0) {
            digest_.add({destination, static_cast<std::size_t>(got)});
            digested_ += got;
        }
        return got;
    }
    if (count < 0) return -1;
    const auto blockBytes = static_cast<std::int64_t>(kBlockBytes);
    std::int64_t done = 0;
    std::unique_lock lock(mutex_);
    while (done < count) {
        changed_.wait(lock, [&] { return readTotal_ > taken_ || ended_; });
        if (readTotal_ == taken_) {
            if (failed_) return -1;
            break;  // the end of what there was to read
        }
        const std::size_t slot = static_cast<std::size_t>(taken_ / blockBytes) % blocks_.size();
        const std::int64_t offset = taken_ % blockBytes;
        const std::int64_t n = std::min({readTotal_ - taken_, blockBytes - offset, count - done});
        std::memcpy(destination + done, blocks_[slot].get() + offset, static_cast<std::size_t>(n));
        done += n;
        taken_ += n;
        if (taken_ % blockBytes == 0) changed_.notify_all();  // a block's slot is free again
    }
    const std::int64_t taken = taken_;
    lock.unlock();
    // The bytes handed over go to their place in the destination next.
    if (faulter_) faulter_->claim(taken);
    return done;
}

std::int64_t ReadAhead::ready() const {
    if (direct_) return kAll;
    const std::int64_t faulted = faulter_ ? faulter_->faulted() : kAll;
    const std::lock_guard lock(mutex_);
    if (failed_) return kAll;  // so that the loader asks, and hears of the failure
    const std::int64_t faultedAhead = faulted == kAll ? kAll : faulted - taken_;
    return std::min(readTotal_ - taken_, faultedAhead);
}

std::optional<std::uint64_t> ReadAhead::digest() const {
    if (direct_) {
        if (digested_ != length_) return std::nullopt;
        return digest_.value();
    }
    std::unique_lock lock(mutex_);
    // All read, the last block may still be being hashed.
    changed_.wait(
        lock, [&] { return digested_ == length_ || failed_ || ended_ || readTotal_ < length_; });
    if (failed_ || digested_ != length_) return std::nullopt;
    return digest_.value();
}

}  // namespace veldran
