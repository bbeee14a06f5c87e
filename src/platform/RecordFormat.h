// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The record of a document's unsaved changes, one file in the state folder per document: which
// file the changes were made on, and for every range changed since the load or the last save the
// bytes as they now are.
//
// Layout, every number little-endian:
//   header    "VLDNREC\n", version (u32), header length (u32), created (i64, ms since the
//             epoch), kind (u8: 0 a buffer that was never a file, 1 a file; 7 bytes of 0), the
//             file's device, inode (u64), size, modification time (i64 seconds, i64 ns), the
//             length of its absolute name (u32) and the name, then a checksum (u64) of all that
//   segments  appended one after the other, each whole by itself:
//             "SEG1", 0 (u32), written (i64 ms), the buffer's size (i64), the size it was cut to
//             since the previous segment (i64: bytes from there on were zero before this
//             segment's ranges), the digest of the file's bytes (u64), range count (i64), bytes
//             in ranges (i64); per range its start and length (i64) and its bytes; then flags
//             (u32: 1 the digest is known, 2 partial), "END1", and a checksum (u64) of the
//             segment from its first byte.
// A segment whose checksum does not hold (a write cut by a power cut or a kill) ends the record:
// it and everything after it are ignored. A partial segment was copied while the window went on
// writing some of its bytes; it counts only once a later whole segment follows, which holds
// every byte written meanwhile. Checksums are XXH3 (FileDigest).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileDigest.h"
#include "platform/FileIdentity.h"
#include "platform/RangeSet.h"

namespace veldran {

inline constexpr std::uint32_t kRecordVersion = 1;
// Bytes a segment costs beyond its ranges, and a range beyond its bytes.
inline constexpr std::int64_t kSegmentOverhead = 72;
inline constexpr std::int64_t kRangeOverhead = 16;

// What the changes were made on.
struct RecordBase {
    std::string path;   // absolute; empty for a buffer that was never a file
    FileIdentity file;  // as the load or the last save saw it; its size is the base's size
    bool operator==(const RecordBase&) const = default;
};

[[nodiscard]] std::vector<std::uint8_t> encodeRecordHeader(const RecordBase& base,
                                                           std::int64_t createdMs);

struct SegmentHead {
    std::int64_t writtenMs = 0;
    std::int64_t size = 0;        // the buffer's size
    std::int64_t keptPrefix = 0;  // the smallest size the buffer had since the previous segment
    std::optional<std::uint64_t> digest;  // of the base file's bytes, once known
    std::int64_t rangeCount = 0;
    std::int64_t payload = 0;  // bytes in ranges
};

// One segment, written in order: its head, then for each range its head and its bytes, then its
// flags; then the checksum of all of these.
inline constexpr std::size_t kSegmentHeadBytes = 56;
inline constexpr std::size_t kRangeHeadBytes = 16;
inline constexpr std::size_t kSegmentFlagsBytes = 8;
void putSegmentHead(std::uint8_t* out, const SegmentHead& head);
void putRangeHead(std::uint8_t* out, std::int64_t start, std::int64_t length);
void putSegmentFlags(std::uint8_t* out, bool digestKnown, bool partial);
void putChecksum(std::uint8_t* out, std::uint64_t checksum);
// The size of a record holding one segment with `ranges`, for a base named `path`.
[[nodiscard]] std::int64_t compactRecordSize(const std::string& path, const RangeSet& ranges);

// The bytes [start, end) of the document lie at `offset` in the record.
struct RecordPiece {
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::int64_t offset = 0;
    bool operator==(const RecordPiece&) const = default;
};

// What a record says, up to its last whole segment that counts.
struct RecordContents {
    RecordBase base;
    std::int64_t createdMs = 0;
    std::int64_t writtenMs = 0;  // of the last segment that counts
    std::optional<std::uint64_t> digest;
    std::int64_t size = 0;             // the buffer's size
    std::int64_t zeroFrom = 0;         // bytes from here on, outside the pieces, are zero
    std::vector<RecordPiece> pieces;   // ascending, disjoint
    std::int64_t length = 0;           // bytes of the record up to the end of that segment
    std::int64_t partialSegments = 0;  // among those that count

    // Bytes the record holds.
    [[nodiscard]] std::int64_t changedBytes() const;
};

// The version a record's header names; nothing when the file does not start as a record.
[[nodiscard]] std::optional<std::uint32_t> recordVersion(int fd);

// Reads a record from an open file; nothing when its header is not whole or not a version this
// program reads, or no segment counts.
[[nodiscard]] std::optional<RecordContents> readRecord(int fd);

// The document the record describes, built on `base` (the file's bytes, or zeros): what a
// buffer holds after the changes, for tests and for saving it under another name.
[[nodiscard]] bool buildDocument(int fd, const RecordContents& contents,
                                 std::vector<std::uint8_t>& base);

// Names in the state folder. A file's records are "NAME.FOLDER.XXXXXX.veldran-unsaved" (FOLDER a
// digest of the file's folder, as for copies of old bytes), a buffer that was never a file's
// "unnamed.XXXXXX.veldran-unsaved"; a record being rewritten is written beside it under its name
// and "-new".
inline constexpr std::string_view kRecordSuffix = ".veldran-unsaved";
inline constexpr std::string_view kRewriteSuffix = "-new";
[[nodiscard]] std::string recordName(const std::string& path, std::string_view unique);
// What every record name of the file `path` starts with.
[[nodiscard]] std::string recordPrefix(const std::string& path);

}  // namespace veldran
