// SPDX-License-Identifier: GPL-3.0-or-later

#include "files/Recovery.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "core/BufferWrites.h"
#include "core/DataChange.h"
#include "files/FileSaving.h"
#include "files/MemoryNeed.h"
#include "platform/FileIdentity.h"
#include "platform/FileSave.h"
#include "platform/ProcessInfo.h"
#include "platform/RecordFiles.h"
#include "platform/RecordWriter.h"
#include "platform/RetryingIo.h"
#include "view/GridLayout.h"
#include "view/RowRendering.h"

namespace veldran {

namespace {

constexpr std::int64_t kReplayPiece = std::int64_t{1} << 20;

[[nodiscard]] std::string changesText(const RecordContents& c) {
    // To the minute, as the notice of a copy of old bytes gives its time.
    return std::to_string(c.changedBytes()) + " バイト、" +
           localDateTime(c.writtenMs / 1000).substr(0, 16);
}

// Whether the file `c` was made on is exactly the one just loaded.
[[nodiscard]] bool madeOnThese(const EditorState& state, const RecordContents& c) {
    return state.DocumentBase && c.base == *state.DocumentBase && c.digest &&
           state.DocumentDigest && *c.digest == *state.DocumentDigest;
}

[[nodiscard]] bool fileIsGone(const std::string& path) {
    if (identityOf(path)) return false;
    return errno == ENOENT || errno == ENOTDIR;
}

// Writes the record's changes into the buffer, which holds what they were made on, as edits:
// through the edit primitive in bulk, lowest index first, as a paste of the same bytes would.
[[nodiscard]] bool replay(EditorState& state, Platform& platform, const OpenRecord& record) {
    const RecordContents& c = record.contents();
    const std::int64_t total = c.changedBytes();
    const BusyPointer busy(platform.window(), total >= static_cast<std::int64_t>(kBusyWorkBytes));
    // The journal's room first: a restore that cannot journal changes nothing.
    state.UndoStack.reserve(static_cast<std::size_t>(total));
    const auto size = static_cast<std::int64_t>(state.DataBuffer.size());
    // Grown within what a load may take, as the add-capacity command was.
    if (c.size > size && !fitsInMemory(c.size - size, memoryRoom())) return false;
    // Cut and grown as the document was; the bytes in between are zero, as then.
    if (c.zeroFrom < size && !resizeBuffer(state, static_cast<std::size_t>(c.zeroFrom))) {
        return false;
    }
    if (c.size != static_cast<std::int64_t>(state.DataBuffer.size()) &&
        !resizeBuffer(state, static_cast<std::size_t>(c.size))) {
        return false;
    }
    std::vector<std::uint8_t> piece(static_cast<std::size_t>(std::min(total, kReplayPiece)));
    std::int64_t done = 0;
    for (const RecordPiece& p : c.pieces) {
        for (std::int64_t at = p.start; at < p.end;) {
            const std::int64_t n = std::min(p.end - at, kReplayPiece);
            if (readFullyAt(record.fd(), piece.data(), static_cast<std::size_t>(n),
                            static_cast<off_t>(p.offset + (at - p.start))) != n) {
                return false;
            }
            done += n;
            (void)changeBytes(state, at, std::span(piece).first(static_cast<std::size_t>(n)),
                              static_cast<std::size_t>(total - done));
            at += n;
        }
    }
    return true;
}

void restore(EditorState& state, Platform& platform, const OpenRecord& record) {
    const bool replayed = replay(state, platform, record);
    GraphChange(state, platform);
    Form_Resize(state, platform);
    if (!replayed) {
        platform.messageBox().show("保存されていない変更を復元できませんでした。", kProgramTitle);
        return;
    }
    // One record is left: this document's, holding what the old one held.
    if (state.Record != nullptr) state.Record->adopt(record.path());
}

// The record's document built on `base`, saved under a name the user chooses; the record goes
// once that file is on disk.
void saveUnderNewName(Platform& platform, const OpenRecord& record,
                      std::vector<std::uint8_t> base) {
    const auto name = platform.dialogs().showSave();
    if (!name) return;
    const BusyPointer busy(platform.window(), base.size() >= kBusySaveSize);
    if (!buildDocument(record.fd(), record.contents(), base) || !replaceFileContents(*name, base)) {
        platform.messageBox().show(kSaveFailedMessage, kProgramTitle);
        return;
    }
    (void)removeRecord(record.path());
}

}  // namespace

std::string recoveryQuestion(std::int64_t bytes, std::int64_t writtenMs) {
    RecordContents c;
    c.pieces.push_back({0, bytes, 0});
    c.writtenMs = writtenMs;
    return "保存されていない変更があります（" + changesText(c) + "）。復元しますか？";
}

void offerRecovery(EditorState& state, Platform& platform) {
    if (state.Record == nullptr || !state.DocumentBase || state.DocumentBase->path.empty()) return;
    // A record this program was still finishing (the document before was this file) counts too.
    state.Record->finishPrevious();
    const std::string& path = state.DocumentBase->path;
    for (const std::string& name : listRecords(state.Record->folder(), recordPrefix(path))) {
        auto record = OpenRecord::open(name);
        if (!record || record->contents().base.path != path) continue;
        const RecordContents& c = record->contents();
        if (madeOnThese(state, c)) {
            switch (platform.messageBox().ask(recoveryQuestion(c.changedBytes(), c.writtenMs),
                                              kProgramTitle, true)) {
                case Answer::Yes:
                    restore(state, platform, *record);
                    break;
                case Answer::No:
                    (void)removeRecord(record->path());
                    break;
                case Answer::Cancel:
                    break;
            }
        } else {
            const std::string text =
                "保存されていない変更があります（" + changesText(c) +
                "）が、ファイルはその後ほかのプログラムによって変更されています。変更はこの"
                "ファイルには当てはめません。\n変更を新しいファイルに保存しますか？変更のない"
                "バイトは今のファイルの内容になります。（いいえ：記録を残します）";
            if (platform.messageBox().ask(text, kProgramTitle, false) == Answer::Yes) {
                const auto bytes = state.DataBuffer.bytes();
                saveUnderNewName(platform, *record, {bytes.begin(), bytes.end()});
            }
        }
        return;  // the newest only; the others stay for a later open
    }
}

void offerStartUpRecords(EditorState& state, Platform& platform, bool startedWithoutFile) {
    if (state.Record == nullptr) return;
    const std::string& folder = state.Record->folder();
    removeLeftovers(folder);
    if (startedWithoutFile) {
        for (const std::string& name : listRecords(folder, recordPrefix(""))) {
            auto record = OpenRecord::open(name);
            if (!record || !record->contents().base.path.empty()) continue;
            const RecordContents& c = record->contents();
            const Answer answer = platform.messageBox().ask(
                recoveryQuestion(c.changedBytes(), c.writtenMs), kProgramTitle, true);
            if (answer == Answer::Yes) {
                restore(state, platform, *record);
                break;
            }
            if (answer == Answer::No) (void)removeRecord(record->path());
        }
    }
    for (const std::string& name : listRecords(folder, "")) {
        auto record = OpenRecord::open(name);
        if (!record || record->contents().base.path.empty()) continue;
        const RecordContents& c = record->contents();
        if (!fileIsGone(c.base.path)) continue;
        const std::string text = "ファイル「" + c.base.path +
                                 "」はもうありません。このファイルの保存されていない変更があり"
                                 "ます（" +
                                 changesText(c) +
                                 "）。\n変更をファイルに保存しますか？変更のないバイトは 0 "
                                 "になります。（いいえ：記録を削除します。キャンセル：記録を残"
                                 "します）";
        switch (platform.messageBox().ask(text, kProgramTitle, true)) {
            case Answer::Yes:
                saveUnderNewName(
                    platform, *record,
                    std::vector<std::uint8_t>(static_cast<std::size_t>(c.base.file.size), 0));
                break;
            case Answer::No:
                (void)removeRecord(record->path());
                break;
            case Answer::Cancel:
                break;
        }
    }
}

void reportRecordTrouble(EditorState& state, Platform& platform) {
    if (state.Record == nullptr || state.RecordTroubleShown || !state.Record->failing()) return;
    state.RecordTroubleShown = true;
    platform.messageBox().show("保存されていない変更を記録できません（" + state.Record->folder() +
                                   "）。保存するまでは、プログラムが終わると変更は失われます。",
                               kProgramTitle);
}

}  // namespace veldran
