#pragma once

// The one way the program starts child processes. Domain code asks this port; tests answer it
// with recorded outputs and check which command lines ran.

#include <QByteArray>
#include <QString>
#include <chrono>
#include <string>
#include <vector>

namespace velmora {

struct CommandOutput {
    QByteArray output;   // standard output and standard error through one pipe, interleaved
    bool started = false;
    bool timedOut = false;
    int exitCode = -1;   // -1 when it did not exit normally
};

class CommandRunner {
public:
    virtual ~CommandRunner() = default;

    // Runs `program` directly (no shell) with exactly `args`, inheriting environment and working
    // directory, and waits for it.
    virtual CommandOutput run(const std::string& program, const std::vector<std::string>& args) = 0;

    // `/bin/bash -c command`: the combined output decoded as UTF-8, untrimmed; empty text when the
    // shell cannot be started or the output is not valid UTF-8.
    QString runShellCommand(const QString& command);
};

// Quotes `value` for a POSIX shell so that it always stands for exactly itself as one word:
// 'it'\''s' style. Use it wherever outside text must appear inside a shell command line.
QString shellQuote(const QString& value);

// Runs real child processes. A child still running after `timeout` is killed with its process
// group; what it printed until then counts as its output.
class ProcessCommandRunner final : public CommandRunner {
public:
    explicit ProcessCommandRunner(std::chrono::milliseconds timeout = std::chrono::seconds(60));
    CommandOutput run(const std::string& program, const std::vector<std::string>& args) override;

private:
    std::chrono::milliseconds m_timeout;
};

} // namespace velmora
