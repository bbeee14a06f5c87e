// SPDX-License-Identifier: GPL-3.0-or-later

#include "ChildBenchmark.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace veldran::bench {

std::optional<std::string> runChildBenchmark(const std::string& benchmark,
                                             const std::string& variable, const std::string& value,
                                             std::chrono::seconds limit, std::string& error) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        error = "pipe failed";
        return std::nullopt;
    }
    std::vector<std::string> env;
    const std::string assignment = variable + "=";
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, assignment.c_str(), assignment.size()) != 0) env.emplace_back(*e);
    }
    env.push_back(assignment + value);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string exe = "/proc/self/exe";
    std::string filter = "--benchmark_filter=^" + benchmark + "/";
    char* argv[] = {exe.data(), filter.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, exe.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        error = "could not start the child";
        return std::nullopt;
    }

    std::string output;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool timedOut = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        char chunk[4096];
        const ssize_t got = ::read(out[0], chunk, sizeof chunk);
        if (got <= 0) break;
        output.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(out[0]);
    if (timedOut) ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (timedOut || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = benchmark + " for " + value + (timedOut ? " timed out" : " failed") + ": " +
                output.substr(output.size() > 400 ? output.size() - 400 : 0);
        return std::nullopt;
    }
    return output;
}

}  // namespace veldran::bench
