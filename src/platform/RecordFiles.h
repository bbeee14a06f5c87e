// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The records of unsaved changes in the state folder: finding them, opening one that no running
// program is writing, removing one. A program holds an exclusive lock (flock) on each record it
// writes, for as long as the document is its own; a record without a lock was left by a program
// that has ended.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/RecordFormat.h"

namespace veldran {

// The records in `folder` whose names start with `prefix` ("" for all), the newest first.
[[nodiscard]] std::vector<std::string> listRecords(const std::string& folder,
                                                   const std::string& prefix);

// A record open for reading under a shared lock, so that no program takes it over meanwhile.
class OpenRecord {
public:
    // Nothing for a record that is missing, in use by a running program, or not readable as one.
    [[nodiscard]] static std::optional<OpenRecord> open(const std::string& path);
    OpenRecord(OpenRecord&& other) noexcept;
    OpenRecord& operator=(OpenRecord&& other) noexcept;
    OpenRecord(const OpenRecord&) = delete;
    OpenRecord& operator=(const OpenRecord&) = delete;
    ~OpenRecord();

    [[nodiscard]] const std::string& path() const { return path_; }
    [[nodiscard]] int fd() const { return fd_; }
    [[nodiscard]] const RecordContents& contents() const { return contents_; }

private:
    OpenRecord(std::string path, int fd, RecordContents contents);
    std::string path_;
    int fd_ = -1;
    RecordContents contents_;
};

// Removes a record and makes the removal last; false when it could not be removed.
bool removeRecord(const std::string& path);

// Removes what a program that ended left in `folder` that holds nothing of its own: rewrites
// never renamed over their record (the record still holds all of it), and records of this
// version without one segment that counts. Records in use, and of other versions, stay.
void removeLeftovers(const std::string& folder);

}  // namespace veldran
