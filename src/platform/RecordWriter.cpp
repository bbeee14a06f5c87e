// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/RecordWriter.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/EndingSignals.h"
#include "platform/FileDigest.h"
#include "platform/OldCopies.h"
#include "platform/Paths.h"
#include "platform/RecordFiles.h"
#include "platform/RetryingIo.h"

namespace veldran {

namespace {

// A record that has grown by this much beyond what one segment of its ranges would take, and
// by a quarter of that, is written anew: its bytes were written over and over.
constexpr std::int64_t kSlack = std::int64_t{4} << 10;
// The most ranges copied under the lock at once.
constexpr int kRangesPerHold = 4096;
constexpr int kNameAttempts = 100;

[[nodiscard]] std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

[[nodiscard]] bool syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = syncFile(fd) || errno == EINVAL;
    ::close(fd);
    return synced;
}

// A new file for a record's rewrite, for this program alone: locked before anything is in it,
// and still named once locked (a program that looks for leftovers may remove an unlocked one).
[[nodiscard]] int createLocked(const std::string& path) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd =
            ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return -1;
        struct stat info {};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &info) == 0 && info.st_nlink > 0) {
            if (::ftruncate(fd, 0) == 0) return fd;
        }
        ::close(fd);
    }
    return -1;
}

}  // namespace

struct RecordWriter::Doc {
    // Under the lock.
    std::optional<RecordBase> base;  // nothing: the changes are not recorded
    std::optional<std::uint64_t> digest;
    // While the digest of the bytes a save left is taken (takeDigest): of [0, digestAt) so far,
    // of [0, digestEnd) in all. No byte at or past digestAt has been written since.
    std::unique_ptr<FileDigest> digesting;
    std::int64_t digestAt = 0;
    std::int64_t digestEnd = 0;
    const std::uint8_t* bytes = nullptr;
    std::int64_t size = 0;
    std::shared_ptr<const void> owner;  // once the document has gone from the buffer
    bool retired = false;
    bool discard = false;
    RangeSet dirty;           // written since the last segment
    std::int64_t lowest = 0;  // the smallest size since the last segment
    bool sizeChanged = false;
    std::string adoptPath;
    std::string recordPath;  // written by the writer, read by the window
    // The writer's own.
    int fd = -1;
    std::int64_t length = 0;  // of the record, up to its last segment
    RangeSet recorded;        // every range the record holds, or more
    std::int64_t recordedZeroFrom = 0;
    std::int64_t createdMs = 0;
    bool digestWritten = false;
    bool mustRewrite = false;
};

// The file a segment goes to, with what is staged for it.
struct RecordWriter::Copy {
    int fd = -1;
    std::int64_t at = 0;  // where the next byte goes
    std::vector<std::uint8_t> stage;
    std::size_t staged = 0;
    FileDigest checksum;

    // Writes what is staged, taking it into the checksum.
    [[nodiscard]] bool drain() {
        if (staged == 0) return true;
        checksum.add({stage.data(), staged});
        bool touched = false;
        if (!writeAllAt(fd, {stage.data(), staged}, static_cast<off_t>(at), touched)) return false;
        at += static_cast<std::int64_t>(staged);
        staged = 0;
        return true;
    }
    [[nodiscard]] std::size_t room() const { return stage.size() - staged; }
    std::uint8_t* next() { return stage.data() + staged; }
};

RecordWriter::RecordWriter(std::string folder, std::function<void()> troubled)
    : folder_(std::move(folder)), troubled_(std::move(troubled)) {
    try {
        thread_ = HelperThread("veldran-record", [this](const std::stop_token&) { run(); });
    } catch (const std::system_error&) {
        // No thread, no record: the edits still work.
        failing_ = true;
        stopping_ = true;
        if (troubled_) troubled_();
    }
}

RecordWriter::~RecordWriter() {
    {
        const Held lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.stop();
}

void RecordWriter::written(const Held&, std::int64_t first, std::int64_t count) {
    Doc* d = current_.get();
    if (d == nullptr || !d->base || count < 1) return;
    d->dirty.add(first, count);
    if (copying_ == d && copyRanges_->intersects(std::max(first, copyCursor_), first + count)) {
        copyPartial_ = true;
    }
    if (!wakePending_) {
        wakePending_ = true;
        changed_.notify_one();
    }
}

void RecordWriter::moved(const Held&, const std::uint8_t* bytes, std::int64_t size) {
    Doc* d = current_.get();
    if (d == nullptr) return;
    d->bytes = bytes;
    // Bytes cut off before their digest was taken (beforeWrite was not told): it stays unknown.
    if (d->digesting && size < d->digestEnd && d->digestAt < d->digestEnd) d->digesting.reset();
    if (size == d->size) return;
    if (size < d->size) d->dirty.clipTo(size);
    d->lowest = std::min(d->lowest, size);
    d->size = size;
    d->sizeChanged = true;
    if (copying_ == d) copyPartial_ = true;
    changed_.notify_one();
}

void RecordWriter::startDocument(const Held&, std::optional<RecordBase> base,
                                 const std::uint8_t* bytes, std::int64_t size, bool keepPrevious,
                                 std::shared_ptr<const void> previousBytes) {
    if (current_) {
        current_->retired = true;
        current_->discard = !keepPrevious;
        // A record that goes needs no digest; one kept has it finished from its own bytes.
        if (current_->discard) current_->digesting.reset();
        current_->owner = std::move(previousBytes);
        previous_.push_back(std::move(current_));
    }
    current_ = std::make_shared<Doc>();
    Doc& d = *current_;
    d.base = std::move(base);
    d.bytes = bytes;
    d.size = size;
    d.lowest = size;
    d.recordedZeroFrom = d.base ? d.base->file.size : size;
    changed_.notify_one();
}

void RecordWriter::setDigest(std::uint64_t digest) {
    const Held lock(mutex_);
    if (!current_) return;
    current_->digest = digest;
    changed_.notify_one();
}

void RecordWriter::takeDigest(const Held&) {
    if (!current_) return;
    Doc& d = *current_;
    d.digest.reset();
    d.digesting = std::make_unique<FileDigest>();
    d.digestAt = 0;
    d.digestEnd = d.size;
    changed_.notify_one();
}

void RecordWriter::beforeWrite(const Held&, std::int64_t first, std::int64_t count) {
    Doc* d = current_.get();
    if (d == nullptr || !d->digesting || count < 1 || first + count <= d->digestAt) return;
    digestThrough(*d, first + count);
}

void RecordWriter::digestThrough(Doc& d, std::int64_t upTo) {
    const std::int64_t end = std::min({upTo, d.digestEnd, d.size});
    if (end > d.digestAt) {
        d.digesting->add({d.bytes + d.digestAt, static_cast<std::size_t>(end - d.digestAt)});
        d.digestAt = end;
    }
    if (d.digestAt < d.digestEnd) return;
    d.digest = d.digesting->value();
    d.digesting.reset();
    changed_.notify_one();
}

void RecordWriter::finishDigest(Doc& d, Held& lock) {
    while (d.digesting) {
        digestThrough(d, d.digestAt + kPieceBytes);
        // Between pieces the window may write; std::mutex hands over only if asked to.
        lock.unlock();
        std::this_thread::yield();
        lock.lock();
    }
}

void RecordWriter::adopt(const std::string& path) {
    const Held lock(mutex_);
    if (!current_ || !current_->base) return;
    current_->adoptPath = path;
    changed_.notify_one();
}

void RecordWriter::finishPrevious() {
    Held lock(mutex_);
    done_.wait(lock, [&] { return previous_.empty() || stopping_; });
}

void RecordWriter::flush() {
    Held lock(mutex_);
    const std::uint64_t asked = turns_;
    hurry_ = true;
    changed_.notify_one();
    // A failing writer tries once more at once.
    done_.wait(lock, [&] { return idle() || (failing_ && turns_ > asked) || !thread_.running(); });
    hurry_ = false;
}

std::string RecordWriter::currentRecord() {
    const Held lock(mutex_);
    return current_ ? current_->recordPath : std::string();
}

bool RecordWriter::failing() {
    const Held lock(mutex_);
    return failing_;
}

bool RecordWriter::wantsWrite(const Doc& d) const {
    if (!d.base || d.discard) return false;
    return !d.dirty.empty() || d.sizeChanged || !d.adoptPath.empty() ||
           (d.fd >= 0 && (d.mustRewrite || (d.digest && !d.digestWritten)));
}

bool RecordWriter::idle() const {
    return previous_.empty() && !busy_ &&
           (!current_ || (!wantsWrite(*current_) && !current_->digesting));
}

void RecordWriter::run() {
    Held lock(mutex_);
    const auto interrupted = [&] { return stopping_ || hurry_ || !previous_.empty(); };
    while (!stopping_) {
        changed_.wait(lock, [&] {
            return interrupted() || (current_ && (current_->digesting || wantsWrite(*current_)));
        });
        if (stopping_) break;
        busy_ = true;
        if (!previous_.empty()) {
            const std::shared_ptr<Doc> d = previous_.front();
            finish(*d, lock);
            previous_.pop_front();
        } else if (current_ && current_->digesting) {
            // Before the changes since the save are written: their segment then holds it.
            const std::shared_ptr<Doc> d = current_;
            finishDigest(*d, lock);
        } else if (current_ && wantsWrite(*current_)) {
            // Further changes gather for a moment, or for a while after a failure.
            const auto until = failing_ ? retryAt_ : std::chrono::steady_clock::now() + kGather;
            if (!changed_.wait_until(lock, until, interrupted) || hurry_) {
                const std::shared_ptr<Doc> d = current_;
                record(*d, lock);
                // A failed write is tried again after kRetry, hurried or not.
                if (failing_) hurry_ = false;
            }
        } else {
            hurry_ = false;  // nothing left to hurry
        }
        busy_ = false;
        ++turns_;
        done_.notify_all();
    }
    // The end: what is pending is written once more, failing or not.
    busy_ = true;
    while (!previous_.empty()) {
        const std::shared_ptr<Doc> d = previous_.front();
        finish(*d, lock);
        previous_.pop_front();
    }
    if (current_) {
        finishDigest(*current_, lock);
        if (wantsWrite(*current_)) record(*current_, lock);
        closeRecord(*current_);
    }
    busy_ = false;
    done_.notify_all();
}

void RecordWriter::finish(Doc& d, Held& lock) {
    if (d.discard) {
        closeRecord(d);
        const std::string path = d.recordPath;
        lock.unlock();
        if (!path.empty()) (void)removeRecord(path);
        lock.lock();
    } else {
        finishDigest(d, lock);
        if (wantsWrite(d)) record(d, lock);
        closeRecord(d);
    }
    std::shared_ptr<const void> owner = std::move(d.owner);
    lock.unlock();
    owner.reset();  // a large block is given back off the lock
    lock.lock();
}

void RecordWriter::closeRecord(Doc& d) {
    if (d.fd >= 0) ::close(std::exchange(d.fd, -1));
}

void RecordWriter::noteFailure(Held& lock) {
    retryAt_ = std::chrono::steady_clock::now() + kRetry;
    if (failing_) return;
    failing_ = true;
    if (!troubled_) return;
    lock.unlock();
    troubled_();
    lock.lock();
}

bool RecordWriter::copyRanges(Doc& d, Held& lock, const RangeSet& ranges, Copy& c) {
    if (d.discard) return false;
    int held = 0;
    for (const Interval r : ranges) {
        if (c.room() < kRangeHeadBytes || ++held >= kRangesPerHold) {
            held = 0;
            lock.unlock();
            const bool drained = c.room() >= kRangeHeadBytes || c.drain();
            lock.lock();
            if (!drained || d.discard) return false;
        }
        putRangeHead(c.next(), r.start, r.length());
        c.staged += kRangeHeadBytes;
        for (std::int64_t at = r.start; at < r.end;) {
            if (c.room() == 0) {
                lock.unlock();
                const bool drained = c.drain();
                lock.lock();
                if (!drained || d.discard) return false;
            }
            const std::int64_t n =
                std::min<std::int64_t>(r.end - at, static_cast<std::int64_t>(c.room()));
            // Bytes cut off meanwhile read as zero; the segment is partial then, and the next
            // one, at once, holds the cut.
            const std::int64_t present = std::clamp<std::int64_t>(d.size - at, 0, n);
            if (present > 0) std::memcpy(c.next(), d.bytes + at, static_cast<std::size_t>(present));
            if (present < n) {
                std::memset(c.next() + present, 0, static_cast<std::size_t>(n - present));
                copyPartial_ = true;
            }
            c.staged += static_cast<std::size_t>(n);
            at += n;
            copyCursor_ = at;
        }
    }
    return true;
}

void RecordWriter::record(Doc& d, Held& lock) {
    const bool rewrite = d.fd < 0 || d.mustRewrite || !d.adoptPath.empty();
    const std::string adopting = d.adoptPath;
    std::string target = !adopting.empty() ? adopting : d.recordPath;
    const std::string previousPath = d.recordPath;
    const RecordBase base = *d.base;
    lock.unlock();

    // A polite signal to end waits until the record is whole again.
    const EndingSignalsHeld held;
    Copy c;
    c.stage.resize(static_cast<std::size_t>(kPieceBytes));
    std::string rewritePath;
    bool ok = true;
    if (rewrite) {
        ok = makeFolders(folder_);
        for (int attempt = 0; ok && target.empty() && attempt < kNameAttempts; ++attempt) {
            const std::string name = joinPath(folder_, recordName(base.path, uniqueLetters()));
            if (::access(name.c_str(), F_OK) != 0 && errno == ENOENT) target = name;
        }
        ok = ok && !target.empty();
        if (ok) {
            rewritePath = target + std::string(kRewriteSuffix);
            c.fd = createLocked(rewritePath);
            ok = c.fd >= 0;
        }
        if (ok) {
            const std::int64_t created = d.createdMs != 0 ? d.createdMs : nowMs();
            const auto header = encodeRecordHeader(base, created);
            bool touched = false;
            ok = writeAllAt(c.fd, header, 0, touched);
            c.at = static_cast<std::int64_t>(header.size());
            d.createdMs = created;
        }
    } else {
        c.fd = d.fd;
        c.at = d.length;
    }

    lock.lock();
    // Every segment written now, in case they must be written again.
    RangeSet written;
    std::int64_t keptLowest = d.size;
    bool first = true;
    bool partial = true;
    bool digestKnown = false;
    while (ok && partial) {
        RangeSet ranges = std::move(d.dirty);
        d.dirty.clear();
        std::int64_t kept = std::exchange(d.lowest, d.size);
        const std::int64_t size = d.size;
        d.sizeChanged = false;
        wakePending_ = false;
        const std::optional<std::uint64_t> digest = d.digest;
        const bool whole = first && rewrite;
        lock.unlock();

        written.add(ranges);
        keptLowest = std::min(keptLowest, kept);
        if (whole) {
            // Everything the record holds, and what changed since.
            RangeSet all = d.recorded;
            all.clipTo(kept);
            all.add(ranges);
            ranges = std::move(all);
            kept = std::min(kept, d.recordedZeroFrom);
        }
        c.checksum = FileDigest();
        SegmentHead head{nowMs(), size, kept, digest, ranges.rangeCount(), ranges.byteCount()};
        putSegmentHead(c.next(), head);
        c.staged += kSegmentHeadBytes;

        lock.lock();
        copying_ = &d;
        copyRanges_ = &ranges;
        copyCursor_ = 0;
        // What came between the look at the changes and now.
        copyPartial_ = d.sizeChanged || d.dirty.intersects(ranges);
        ok = copyRanges(d, lock, ranges, c);
        partial = copyPartial_;
        copying_ = nullptr;
        copyRanges_ = nullptr;
        lock.unlock();

        if (ok && c.room() < kSegmentFlagsBytes) ok = c.drain();
        if (ok) {
            putSegmentFlags(c.next(), digest.has_value(), partial);
            c.staged += kSegmentFlagsBytes;
            ok = c.drain();
        }
        if (ok) {
            std::uint8_t sum[8];
            putChecksum(sum, c.checksum.value());
            bool touched = false;
            ok = writeAllAt(c.fd, sum, static_cast<off_t>(c.at), touched);
            c.at += 8;
        }
        if (ok) {
            // The record holds these ranges from now on, or more.
            if (whole) {
                d.recorded = std::move(ranges);
            } else {
                d.recorded.clipTo(kept);
                d.recorded.add(ranges);
            }
            d.recordedZeroFrom = std::min(d.recordedZeroFrom, kept);
            digestKnown = digest.has_value();
        }
        first = false;
        lock.lock();
    }
    lock.unlock();

    lock.lock();
    // A document given up meanwhile (saved, reverted) needs no record at all.
    const bool abandoned = d.discard;
    lock.unlock();
    ok = ok && !abandoned && syncFile(c.fd);
    if (ok && rewrite) {
        // The old record, if any, stays whole until the new one takes its name.
        const bool fresh = target != previousPath && target != adopting;
        const int renamed = fresh ? ::renameat2(AT_FDCWD, rewritePath.c_str(), AT_FDCWD,
                                                target.c_str(), RENAME_NOREPLACE)
                                  : ::rename(rewritePath.c_str(), target.c_str());
        ok = renamed == 0;
        if (ok) {
            rewritePath.clear();
            (void)syncFolder(folder_);
            if (!previousPath.empty() && previousPath != target) (void)removeRecord(previousPath);
        }
    }
    bool torn = false;
    if (!ok && rewrite) {
        if (!rewritePath.empty()) (void)::unlink(rewritePath.c_str());
        if (c.fd >= 0) ::close(c.fd);
    } else if (!ok) {
        // A torn segment would end the record before anything appended after it.
        torn = !truncateTo(d.fd, static_cast<off_t>(d.length));
    }

    lock.lock();
    if (abandoned) return;
    if (ok) {
        if (rewrite) {
            closeRecord(d);
            d.fd = c.fd;
            d.recordPath = target;
            if (d.adoptPath == adopting) d.adoptPath.clear();
        }
        d.length = c.at;
        d.digestWritten = digestKnown;
        d.mustRewrite =
            d.length - compactRecordSize(base.path, d.recorded) > std::max(kSlack, d.length / 4);
        failing_ = false;
        return;
    }
    // Everything taken is still to be written.
    d.mustRewrite = d.mustRewrite || torn;
    d.dirty.add(written);
    d.lowest = std::min(d.lowest, keptLowest);
    d.sizeChanged = true;
    noteFailure(lock);
}

}  // namespace veldran
