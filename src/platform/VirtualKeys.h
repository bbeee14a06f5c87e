// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The key numbers the program works with: the virtual-key numbers of the desktop it was made
// for, which direct input writes as bytes. Letters are their capitals (0x41 to 0x5A), digits
// their characters (0x30 to 0x39), F1 to F24 run from 0x70.

namespace veldran::vk {

inline constexpr int kBack = 0x08, kTab = 0x09, kClear = 0x0C, kReturn = 0x0D;
inline constexpr int kShift = 0x10, kControl = 0x11, kAlt = 0x12, kPause = 0x13, kCapsLock = 0x14;
inline constexpr int kEscape = 0x1B, kConvert = 0x1C, kNonConvert = 0x1D, kSpace = 0x20;
inline constexpr int kPageUp = 0x21, kPageDown = 0x22, kEnd = 0x23, kHome = 0x24;
inline constexpr int kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28;
inline constexpr int kPrintScreen = 0x2C, kInsert = 0x2D, kDelete = 0x2E, kHelp = 0x2F;
inline constexpr int kDigit0 = 0x30, kLetterA = 0x41;
inline constexpr int kWindows = 0x5B, kMenu = 0x5D;
inline constexpr int kNumpad0 = 0x60, kMultiply = 0x6A, kAdd = 0x6B, kSubtract = 0x6D,
                     kDecimal = 0x6E, kDivide = 0x6F;
inline constexpr int kF1 = 0x70, kF10 = 0x79, kF11 = 0x7A, kF12 = 0x7B;
inline constexpr int kNumLock = 0x90, kScrollLock = 0x91;
// The punctuation keys of a US layout, by position.
inline constexpr int kSemicolon = 0xBA, kEquals = 0xBB, kComma = 0xBC, kMinus = 0xBD,
                     kPeriod = 0xBE, kSlash = 0xBF, kBackquote = 0xC0, kOpenBracket = 0xDB,
                     kBackslash = 0xDC, kCloseBracket = 0xDD, kQuote = 0xDE, kKey102 = 0xE2;

}  // namespace veldran::vk
