#pragma once

// Answers command lines with recorded outputs and remembers every command that ran, so a test
// can check both what a collector made of an output and exactly which command lines it used.

#include "platform/CommandRunner.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace velmora::testing {

class FakeCommandRunner : public CommandRunner {
public:
    // Output for `/bin/bash -c <commandLine>`.
    void answerShell(const std::string& commandLine, const std::string& output)
    {
        std::lock_guard lock(m_mutex);
        m_shell[commandLine] = output;
    }
    // Output for a program run directly; keyed by the program path.
    void answerProgram(const std::string& program, const std::string& output)
    {
        std::lock_guard lock(m_mutex);
        m_programs[program] = output;
    }

    CommandOutput run(const std::string& program, const std::vector<std::string>& args) override
    {
        std::lock_guard lock(m_mutex);
        std::vector<std::string> line{program};
        line.insert(line.end(), args.begin(), args.end());
        m_ran.push_back(line);
        CommandOutput out;
        out.started = true;
        out.exitCode = 0;
        if (program == "/bin/bash" && args.size() == 2 && args[0] == "-c") {
            const auto it = m_shell.find(args[1]);
            if (it != m_shell.end())
                out.output = QByteArray::fromStdString(it->second);
        } else {
            const auto it = m_programs.find(program);
            if (it != m_programs.end())
                out.output = QByteArray::fromStdString(it->second);
        }
        return out;
    }

    // Every run so far: program followed by its arguments.
    std::vector<std::vector<std::string>> ran() const
    {
        std::lock_guard lock(m_mutex);
        return m_ran;
    }
    // Just the shell command lines, in order.
    std::vector<std::string> shellCommands() const
    {
        std::lock_guard lock(m_mutex);
        std::vector<std::string> out;
        for (const auto& r : m_ran)
            if (r.size() == 3 && r[0] == "/bin/bash" && r[1] == "-c")
                out.push_back(r[2]);
        return out;
    }

private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::string> m_shell;
    std::map<std::string, std::string> m_programs;
    std::vector<std::vector<std::string>> m_ran;
};

} // namespace velmora::testing
