// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Keeps the record of the document's unsaved changes on disk (RecordFormat.h), on a thread of
// its own, so that no edit waits for the disk.
//
// The window's thread writes the buffer's bytes and changes its block only while it holds
// hold(), and says what it did: the ranges it wrote (written) and the block's new place or size
// (moved). It never waits for more than the writer's copy of one piece of at most kPieceBytes.
// The writer thread takes the ranges written since its last turn, reads their bytes from the
// buffer a piece at a time under the same lock, and appends them to the record as one segment,
// flushed to disk: within kGather plus the time of the write after the first change. A segment
// that the window went on writing into while it was being copied is marked partial and followed
// at once by another.
//
// When another document comes into the buffer, the one before is finished on the writer thread,
// from its own bytes, which the window hands over; its record stays, or goes when the user has
// given it up (a revert) or it has been saved.
//
// The writer thread touches nothing but this object's own fields, the bytes of the buffer under
// the lock (reading only) and the files of the state folder. Started last by the constructor;
// the destructor writes what is still pending and then stops it.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/HelperThread.h"
#include "platform/RangeSet.h"
#include "platform/RecordFormat.h"

namespace veldran {

class RecordWriter {
public:
    using Held = std::unique_lock<std::mutex>;

    // How long the writer lets further changes gather before it writes them.
    static constexpr std::chrono::milliseconds kGather{200};
    // After a failed write, how long before the next try.
    static constexpr std::chrono::seconds kRetry{5};
    // The most the writer copies under the lock at once.
    static constexpr std::int64_t kPieceBytes = std::int64_t{1} << 20;

    // Records go into `folder`, made for the user alone when the first is written. `troubled` is
    // called, on the writer's thread, each time a record could not be written after the writes
    // before it had succeeded (or the thread could not start, on the caller's).
    RecordWriter(std::string folder, std::function<void()> troubled);
    // Writes what is pending, then stops the thread.
    ~RecordWriter();
    RecordWriter(const RecordWriter&) = delete;
    RecordWriter& operator=(const RecordWriter&) = delete;

    // --- the window's thread ---

    // The buffer's lock: held while its bytes are written or its block changes.
    [[nodiscard]] Held hold() { return Held(mutex_); }
    // Bytes [first, first + count) of the buffer were written.
    void written(const Held& held, std::int64_t first, std::int64_t count);
    // The buffer's block now lies at `bytes` and holds `size` bytes.
    void moved(const Held& held, const std::uint8_t* bytes, std::int64_t size);
    // Another document is in the buffer at `bytes`: one based on `base`, or one whose changes are
    // not recorded (nothing). The document before keeps its record (`keepPrevious`), finished
    // from `previousBytes`, which keep its bytes alive until then; or its record goes.
    void startDocument(const Held& held, std::optional<RecordBase> base, const std::uint8_t* bytes,
                       std::int64_t size, bool keepPrevious,
                       std::shared_ptr<const void> previousBytes);
    // The digest of the current document's file, once the load has read all of it.
    void setDigest(std::uint64_t digest);
    // The current document's bytes are, as they stand now, its file's (a save wrote them): the
    // writer takes their digest, a piece at a time under the lock, as setDigest's.
    void takeDigest(const Held& held);
    // Bytes [first, first + count) of the buffer are about to be written or cut off: a digest
    // still being taken (takeDigest) is taken through them first, here, on the caller's thread.
    void beforeWrite(const Held& held, std::int64_t first, std::int64_t count);
    // The current document's record is to replace the record at `path` (whose changes it now
    // holds), so that one record is left.
    void adopt(const std::string& path);
    // Waits until the records of the documents before the current one are written and closed.
    void finishPrevious();
    // Waits until every change so far is on disk, or its write has failed.
    void flush();

    [[nodiscard]] const std::string& folder() const { return folder_; }
    // The current document's record, empty while it has none; for tests and measurements.
    [[nodiscard]] std::string currentRecord();
    // Whether the last write failed.
    [[nodiscard]] bool failing();

private:
    struct Doc;
    struct Copy;

    void run();
    [[nodiscard]] bool wantsWrite(const Doc& d) const;
    [[nodiscard]] bool idle() const;
    // Takes the digest of `d` on through byte `upTo`, under the lock; sets its digest once whole.
    void digestThrough(Doc& d, std::int64_t upTo);
    // The whole digest of `d`, a piece at a time, letting the window in between.
    void finishDigest(Doc& d, Held& lock);
    void finish(Doc& d, Held& lock);
    // Writes the changes of `d` since its last segment; under `lock` before and after.
    void record(Doc& d, Held& lock);
    [[nodiscard]] bool copyRanges(Doc& d, Held& lock, const RangeSet& ranges, Copy& copy);
    void closeRecord(Doc& d);
    void noteFailure(Held& lock);

    const std::string folder_;
    const std::function<void()> troubled_;

    std::mutex mutex_;
    std::condition_variable changed_;  // to the writer: something to do
    std::condition_variable done_;     // to the window: a turn of the writer ended
    std::shared_ptr<Doc> current_;
    std::deque<std::shared_ptr<Doc>> previous_;
    bool wakePending_ = false;
    bool hurry_ = false;
    bool busy_ = false;  // the writer is in a turn
    std::uint64_t turns_ = 0;
    bool stopping_ = false;
    bool failing_ = false;
    std::chrono::steady_clock::time_point retryAt_{};
    // While a segment is copied from the current document: what is left of it to copy lies at
    // or past copyCursor_ in *copyRanges_; a write there makes the segment partial.
    const Doc* copying_ = nullptr;
    const RangeSet* copyRanges_ = nullptr;
    std::int64_t copyCursor_ = 0;
    bool copyPartial_ = false;

    HelperThread thread_;  // last: started when everything above is ready
};

}  // namespace veldran
