// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A benchmark that must run in a fresh process of its own (to measure what a process costs):
// this binary is started again with only that benchmark and one variable set for it.

#include <chrono>
#include <optional>
#include <string>

namespace veldran::bench {

// The child's output once it has exited normally, or nothing with `error` set when it failed or
// ran past `limit`.
[[nodiscard]] std::optional<std::string> runChildBenchmark(const std::string& benchmark,
                                                           const std::string& variable,
                                                           const std::string& value,
                                                           std::chrono::seconds limit,
                                                           std::string& error);

}  // namespace veldran::bench
