// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/RecordFormat.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <limits>
#include <map>

#include "platform/OldCopies.h"
#include "platform/Paths.h"
#include "platform/RetryingIo.h"

namespace veldran {

namespace {

constexpr std::array<std::uint8_t, 8> kHeaderMagic{'V', 'L', 'D', 'N', 'R', 'E', 'C', '\n'};
constexpr std::uint32_t kSegmentMagic = 0x31474553;  // "SEG1"
constexpr std::uint32_t kEndMagic = 0x31444E45;      // "END1"
constexpr std::uint32_t kDigestKnown = 1;
constexpr std::uint32_t kPartial = 2;
constexpr std::size_t kHeaderFixed = 76;  // before the name
constexpr std::size_t kSegmentHead = kSegmentHeadBytes;
constexpr std::size_t kSegmentTail = kSegmentFlagsBytes + 8;  // the flags and the checksum
// No file name is longer than the system takes; anything longer is not a header.
constexpr std::size_t kLongestName = 4096;
constexpr std::size_t kReadPiece = std::size_t{1} << 20;
// Beyond any buffer a machine holds; a size past it is no record's.
constexpr std::int64_t kLargestSize = std::int64_t{1} << 56;

class Writer {
public:
    void u32(std::uint32_t v) { put(v, 4); }
    void u64(std::uint64_t v) { put(v, 8); }
    void i64(std::int64_t v) { put(static_cast<std::uint64_t>(v), 8); }
    void raw(std::span<const std::uint8_t> bytes) {
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    std::vector<std::uint8_t> out;

private:
    void put(std::uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
};

[[nodiscard]] std::uint64_t getLe(const std::uint8_t* at, int bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(at[i]) << (8 * i);
    return v;
}
[[nodiscard]] std::uint32_t u32At(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(getLe(at, 4));
}
[[nodiscard]] std::uint64_t u64At(const std::uint8_t* at) {
    return getLe(at, 8);
}
[[nodiscard]] std::int64_t i64At(const std::uint8_t* at) {
    return static_cast<std::int64_t>(getLe(at, 8));
}

// Which bytes of the document come from where in the record; a later piece replaces what it
// covers of earlier ones.
class PieceMap {
public:
    void assign(std::int64_t start, std::int64_t end, std::int64_t offset) {
        clear(start, end);
        pieces_.emplace(start, Place{end, offset});
    }
    void clipTo(std::int64_t size) { clear(size, std::numeric_limits<std::int64_t>::max()); }
    [[nodiscard]] std::vector<RecordPiece> list() const {
        std::vector<RecordPiece> out;
        out.reserve(pieces_.size());
        for (const auto& [start, place] : pieces_) out.push_back({start, place.end, place.offset});
        return out;
    }

private:
    struct Place {
        std::int64_t end;
        std::int64_t offset;  // of the piece's first byte
    };
    // Removes [start, end) from every piece, keeping what lies outside it.
    void clear(std::int64_t start, std::int64_t end) {
        auto at = pieces_.lower_bound(start);
        if (at != pieces_.begin()) {
            const auto before = std::prev(at);
            if (before->second.end > start) {
                const Place whole = before->second;
                before->second.end = start;
                if (whole.end > end) {
                    pieces_.emplace(end, Place{whole.end, whole.offset + (end - before->first)});
                    return;
                }
            }
        }
        while (at != pieces_.end() && at->first < end) {
            if (at->second.end > end) {
                const Place rest{at->second.end, at->second.offset + (end - at->first)};
                pieces_.erase(at);
                pieces_.emplace(end, rest);
                return;
            }
            at = pieces_.erase(at);
        }
    }
    std::map<std::int64_t, Place> pieces_;
};

struct ParsedRange {
    std::int64_t start;
    std::int64_t length;
    std::int64_t offset;
};

struct ParsedSegment {
    SegmentHead head;
    bool partial = false;
    std::vector<ParsedRange> ranges;
    std::int64_t end = 0;  // offset just past it
};

[[nodiscard]] bool readAt(int fd, std::uint8_t* into, std::size_t count, std::int64_t offset) {
    return readFullyAt(fd, into, count, static_cast<off_t>(offset)) == static_cast<ssize_t>(count);
}

// The segment at `offset`, if it is whole and its checksum holds.
[[nodiscard]] std::optional<ParsedSegment> parseSegment(int fd, std::int64_t offset,
                                                        std::int64_t fileLength) {
    const std::int64_t room = fileLength - offset;
    if (room < static_cast<std::int64_t>(kSegmentHead + kSegmentTail)) return std::nullopt;
    std::array<std::uint8_t, kSegmentHead> head{};
    if (!readAt(fd, head.data(), head.size(), offset)) return std::nullopt;
    if (u32At(head.data()) != kSegmentMagic) return std::nullopt;
    ParsedSegment s;
    s.head.writtenMs = i64At(head.data() + 8);
    s.head.size = i64At(head.data() + 16);
    s.head.keptPrefix = i64At(head.data() + 24);
    const std::uint64_t digest = u64At(head.data() + 32);
    s.head.rangeCount = i64At(head.data() + 40);
    s.head.payload = i64At(head.data() + 48);
    const SegmentHead& h = s.head;
    // Every count checked against what the file can hold before anything is sized from it.
    if (h.size < 1 || h.size >= kLargestSize || h.keptPrefix < 0 || h.keptPrefix > h.size ||
        h.rangeCount < 0 || h.payload < 0 || h.rangeCount > room / kRangeOverhead ||
        h.payload > room || h.rangeCount * kRangeOverhead + h.payload + kSegmentOverhead > room) {
        return std::nullopt;
    }
    FileDigest checksum;
    checksum.add(head);
    std::int64_t at = offset + static_cast<std::int64_t>(kSegmentHead);
    std::int64_t previousEnd = 0;
    std::int64_t payload = 0;
    std::vector<std::uint8_t> piece;
    s.ranges.reserve(static_cast<std::size_t>(h.rangeCount));
    for (std::int64_t r = 0; r < h.rangeCount; ++r) {
        std::array<std::uint8_t, kRangeOverhead> rangeHead{};
        if (!readAt(fd, rangeHead.data(), rangeHead.size(), at)) return std::nullopt;
        checksum.add(rangeHead);
        const std::int64_t start = i64At(rangeHead.data());
        const std::int64_t length = i64At(rangeHead.data() + 8);
        // Ascending, apart, inside the buffer.
        if (start < previousEnd || length < 1 || length > h.size - start) return std::nullopt;
        payload += length;
        if (payload > h.payload) return std::nullopt;
        at += kRangeOverhead;
        s.ranges.push_back({start, length, at});
        piece.resize(static_cast<std::size_t>(std::min<std::int64_t>(length, kReadPiece)));
        for (std::int64_t done = 0; done < length;) {
            const auto n = static_cast<std::size_t>(
                std::min<std::int64_t>(length - done, static_cast<std::int64_t>(piece.size())));
            if (!readAt(fd, piece.data(), n, at + done)) return std::nullopt;
            checksum.add({piece.data(), n});
            done += static_cast<std::int64_t>(n);
        }
        at += length;
        previousEnd = start + length;
    }
    if (payload != h.payload) return std::nullopt;
    std::array<std::uint8_t, kSegmentTail> tail{};
    if (!readAt(fd, tail.data(), tail.size(), at)) return std::nullopt;
    checksum.add({tail.data(), 8});
    const std::uint32_t flags = u32At(tail.data());
    if (u32At(tail.data() + 4) != kEndMagic || u64At(tail.data() + 8) != checksum.value() ||
        (flags & ~(kDigestKnown | kPartial)) != 0) {
        return std::nullopt;
    }
    if ((flags & kDigestKnown) != 0) s.head.digest = digest;
    s.partial = (flags & kPartial) != 0;
    s.end = at + static_cast<std::int64_t>(kSegmentTail);
    return s;
}

}  // namespace

std::vector<std::uint8_t> encodeRecordHeader(const RecordBase& base, std::int64_t createdMs) {
    Writer w;
    w.raw(kHeaderMagic);
    w.u32(kRecordVersion);
    w.u32(static_cast<std::uint32_t>(kHeaderFixed + base.path.size() + 8));
    w.i64(createdMs);
    w.u64(base.path.empty() ? 0 : 1);
    w.u64(base.file.device);
    w.u64(base.file.inode);
    w.i64(base.file.size);
    w.i64(base.file.modifiedSeconds);
    w.i64(base.file.modifiedNanoseconds);
    w.u32(static_cast<std::uint32_t>(base.path.size()));
    w.raw({reinterpret_cast<const std::uint8_t*>(base.path.data()), base.path.size()});
    w.u64(digestOf(w.out));
    return std::move(w.out);
}

namespace {

void putLe(std::uint8_t* out, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

void putSegmentHead(std::uint8_t* out, const SegmentHead& head) {
    putLe(out, kSegmentMagic, 4);
    putLe(out + 4, 0, 4);
    putLe(out + 8, static_cast<std::uint64_t>(head.writtenMs), 8);
    putLe(out + 16, static_cast<std::uint64_t>(head.size), 8);
    putLe(out + 24, static_cast<std::uint64_t>(head.keptPrefix), 8);
    putLe(out + 32, head.digest.value_or(0), 8);
    putLe(out + 40, static_cast<std::uint64_t>(head.rangeCount), 8);
    putLe(out + 48, static_cast<std::uint64_t>(head.payload), 8);
}

void putRangeHead(std::uint8_t* out, std::int64_t start, std::int64_t length) {
    putLe(out, static_cast<std::uint64_t>(start), 8);
    putLe(out + 8, static_cast<std::uint64_t>(length), 8);
}

void putSegmentFlags(std::uint8_t* out, bool digestKnown, bool partial) {
    putLe(out, (digestKnown ? kDigestKnown : 0) | (partial ? kPartial : 0), 4);
    putLe(out + 4, kEndMagic, 4);
}

void putChecksum(std::uint8_t* out, std::uint64_t checksum) {
    putLe(out, checksum, 8);
}

std::int64_t compactRecordSize(const std::string& path, const RangeSet& ranges) {
    return static_cast<std::int64_t>(kHeaderFixed + path.size() + 8) + kSegmentOverhead +
           ranges.rangeCount() * kRangeOverhead + ranges.byteCount();
}

std::int64_t RecordContents::changedBytes() const {
    std::int64_t total = 0;
    for (const RecordPiece& p : pieces) total += p.end - p.start;
    return total;
}

std::optional<std::uint32_t> recordVersion(int fd) {
    std::array<std::uint8_t, 12> start{};
    if (!readAt(fd, start.data(), start.size(), 0) ||
        !std::equal(kHeaderMagic.begin(), kHeaderMagic.end(), start.begin())) {
        return std::nullopt;
    }
    return u32At(start.data() + 8);
}

std::optional<RecordContents> readRecord(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    const std::int64_t fileLength = info.st_size;
    std::array<std::uint8_t, kHeaderFixed> fixed{};
    if (fileLength < static_cast<std::int64_t>(kHeaderFixed + 8) ||
        !readAt(fd, fixed.data(), fixed.size(), 0) ||
        !std::equal(kHeaderMagic.begin(), kHeaderMagic.end(), fixed.begin()) ||
        u32At(fixed.data() + 8) != kRecordVersion) {
        return std::nullopt;
    }
    const std::uint32_t headerLength = u32At(fixed.data() + 12);
    const std::uint32_t nameLength = u32At(fixed.data() + 72);
    if (nameLength > kLongestName || headerLength != kHeaderFixed + nameLength + 8 ||
        headerLength > fileLength) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> header(headerLength);
    if (!readAt(fd, header.data(), header.size(), 0) ||
        u64At(header.data() + headerLength - 8) !=
            digestOf({header.data(), headerLength - std::size_t{8}})) {
        return std::nullopt;
    }
    RecordContents c;
    c.createdMs = i64At(header.data() + 16);
    const bool isFile = u64At(header.data() + 24) == 1;
    c.base.file = {u64At(header.data() + 32), u64At(header.data() + 40), i64At(header.data() + 48),
                   i64At(header.data() + 56), i64At(header.data() + 64)};
    c.base.path.assign(reinterpret_cast<const char*>(header.data() + kHeaderFixed), nameLength);
    if (isFile == c.base.path.empty() || c.base.file.size < 1 || c.base.file.size >= kLargestSize ||
        holdsNul(c.base.path)) {
        return std::nullopt;
    }

    // Every segment that is whole, up to the first that is not; only those up to the last one
    // that is not partial count.
    std::vector<ParsedSegment> segments;
    std::size_t counted = 0;
    for (std::int64_t at = headerLength; at < fileLength;) {
        auto s = parseSegment(fd, at, fileLength);
        if (!s) break;
        at = s->end;
        segments.push_back(std::move(*s));
        if (!segments.back().partial) counted = segments.size();
    }
    if (counted == 0) return std::nullopt;

    PieceMap map;
    c.size = c.base.file.size;
    c.zeroFrom = c.size;
    for (std::size_t i = 0; i < counted; ++i) {
        const ParsedSegment& s = segments[i];
        c.zeroFrom = std::min(c.zeroFrom, s.head.keptPrefix);
        map.clipTo(s.head.keptPrefix);
        c.size = s.head.size;
        for (const ParsedRange& r : s.ranges) map.assign(r.start, r.start + r.length, r.offset);
        c.writtenMs = s.head.writtenMs;
        c.digest = s.head.digest;
        c.length = s.end;
        if (s.partial) ++c.partialSegments;
    }
    c.pieces = map.list();
    return c;
}

bool buildDocument(int fd, const RecordContents& contents, std::vector<std::uint8_t>& base) {
    const auto kept = static_cast<std::size_t>(
        std::min<std::int64_t>(contents.zeroFrom, static_cast<std::int64_t>(base.size())));
    base.resize(kept);
    base.resize(static_cast<std::size_t>(contents.size), 0);
    for (const RecordPiece& p : contents.pieces) {
        if (!readAt(fd, base.data() + p.start, static_cast<std::size_t>(p.end - p.start),
                    p.offset)) {
            return false;
        }
    }
    return true;
}

std::string recordPrefix(const std::string& path) {
    // The name, its folder's digest, the unique letters and the suffix, with a dot between each.
    const std::size_t added = 3 + 16 + kUniqueLength + kRecordSuffix.size() + kRewriteSuffix.size();
    if (path.empty()) return "unnamed.";
    const PathParts parts = splitPath(path);
    return cutName(parts.base, added) + '.' + folderDigest(parts.directory) + '.';
}

std::string recordName(const std::string& path, std::string_view unique) {
    return recordPrefix(path) + std::string(unique) + std::string(kRecordSuffix);
}

}  // namespace veldran
