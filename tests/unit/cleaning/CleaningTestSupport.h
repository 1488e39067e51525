#pragma once

// Builds the Linux cleaning folders on a throw-away home, and runs a piece of a test in a child
// process (as another user, or in a private mount namespace) and brings back its answer.

#include "TempHome.h"
#include "cleaning/CleaningFileSystem.h"
#include "platform/linux/LinuxCleaningPaths.h"

#include <functional>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace velmora::testing {

inline std::shared_ptr<LinuxCleaningPaths> linuxPathsFor(const TempHome& home)
{
    const auto env = home.environment();
    return std::make_shared<LinuxCleaningPaths>([env](const std::string& name) -> std::optional<std::string> {
        const auto it = env.find(name);
        return it == env.end() ? std::nullopt : it->second;
    });
}

// Runs `body` in a forked child and returns what it returned, or "child failed" when it crashed.
inline std::string inChild(const std::function<std::string()>& body)
{
    int fds[2];
    if (pipe(fds) != 0)
        return "pipe failed";
    const pid_t pid = fork();
    if (pid == 0) {
        ::close(fds[0]);
        const std::string answer = body();
        (void)!write(fds[1], answer.data(), answer.size());
        ::close(fds[1]);
        _exit(0);
    }
    ::close(fds[1]);
    std::string answer;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status))
        return "child failed";
    return answer;
}

} // namespace velmora::testing
