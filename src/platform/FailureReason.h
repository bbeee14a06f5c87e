// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Why opening or saving a file failed, in the words the failure's message box gives beneath its
// main text. A reason travels with the failure as its text, from wherever it was met.

#include <string>

namespace veldran::reason {

// The program's own checks.
inline constexpr const char* kNotRegular =
    "通常のファイルではありません（フォルダーやデバイスなど）";
inline constexpr const char* kEmpty = "ファイルが空です（0 バイト）";
inline constexpr const char* kTooLarge = "ファイルが大きすぎます";
inline constexpr const char* kNameTooLong = "ファイル名が長すぎます";
inline constexpr const char* kNotAName = "ファイル名として使えない名前です";
inline constexpr const char* kNoMemory = "メモリが足りません";
inline constexpr const char* kCutShort =
    "ファイルを最後まで読めませんでした（読み込み中に短くなったか、読み取りに失敗しました）";
inline constexpr const char* kNoNameChosen = "保存先のファイル名が選ばれませんでした";
inline constexpr const char* kFolderNotFound = "保存先のフォルダーが見つかりません";
inline constexpr const char* kReplacedMeanwhile = "保存の途中でファイルが入れ替わりました";
inline constexpr const char* kOldBytesUnreadable =
    "ファイルを読み取れないため、書き換える前に元の内容のコピーを作れません";
inline constexpr const char* kNoPlaceForCopy = "元の内容のコピーを置ける場所がありません";
inline constexpr const char* kChangedSinceSave =
    "途中で終わったセーブの後に、ファイルがほかのプログラムによって変更されたか置き換えられていま"
    "す";

// The reason for a system error (an errno value); the error's symbolic name where the program
// has no words of its own for it.
[[nodiscard]] std::string forError(int error);

}  // namespace veldran::reason
