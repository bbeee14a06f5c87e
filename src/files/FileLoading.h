// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <string>

#include "core/EditorState.h"
#include "platform/Platform.h"

namespace veldran {

inline constexpr const char* kOpenFailedMessage = "ファイルのオープン失敗";

// The "Expressions" key for a file name: what follows its first ".", or the whole name.
[[nodiscard]] std::string extensionKey(const std::string& FileName);

// What becomes of the unsaved changes of the document a load replaces: kept in their record
// (open, a drop), or given up (revert).
enum class PreviousChanges { Keep, GiveUp };

// Loads a file: the first screenful at once, the rest by the loader's timer. A failure is
// reported to the user. When the buffer no longer holds any file's content after a failure,
// CurrentFile is emptied, so that a save asks for a name instead of writing zeros over a file,
// and the caption is the program's title, as for the unnamed buffer of start-up. Once the whole
// file has arrived, a record of unsaved changes made on it is offered back.
void fLoad(EditorState& state, Platform& platform, const std::string& FileName,
           PreviousChanges previous = PreviousChanges::Keep);

// How long one tick of the loader's timer goes on copying chunks: short enough that input, a
// screen reader's calls and repaints wait for no more than that, long enough that the load runs
// at the speed of the disk rather than of the timer. The file is read ahead on other threads, so
// a tick only copies.
inline constexpr std::chrono::milliseconds kLoadTickBudget{2};

// One tick of the loader's timer: chunks back to back for kLoadTickBudget, each with its text,
// and the end of the load after the last one. A chunk that has not been read ahead yet waits
// for a later tick.
void fOpenTimer_Timer(EditorState& state, Platform& platform);
// The same with another budget; at least one chunk is copied whatever the budget, if one is
// ready.
void loadChunksFor(EditorState& state, Platform& platform, std::chrono::nanoseconds budget);

}  // namespace veldran
