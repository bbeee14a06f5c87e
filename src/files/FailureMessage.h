// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>

#include "platform/Platform.h"

namespace veldran {

// The message box of a failed open or save: the fixed `message` as its main text, the title as
// every message has it, and beneath them why it failed and the file's name, shown exactly
// (FileName may be empty, for a save whose name was never chosen).
void showFailure(Platform& platform, const char* message, const std::string& reason,
                 const std::string& FileName);

}  // namespace veldran
