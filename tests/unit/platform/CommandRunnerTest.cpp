/*
 * Runs ProcessCommandRunner on real processes. stdout and stderr are merged in order and left
 * untrimmed, and invalid UTF-8 or a failed launch gives empty text. Arguments reach the program
 * without a shell, a timeout kills the process but keeps what it printed, and shellQuote turns any
 * text into one literal shell word.
 */
#include "platform/CommandRunner.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace velmora;

TEST(CommandRunner, ShellOutputInterleavesBothStreamsUntrimmed)
{
    ProcessCommandRunner runner;
    EXPECT_EQ(runner.runShellCommand("echo out; echo err >&2; printf ' tail '"), QString("out\nerr\n tail "));
}

TEST(CommandRunner, InvalidUtf8AndLaunchFailureGiveEmptyText)
{
    ProcessCommandRunner runner;
    EXPECT_TRUE(runner.runShellCommand("printf '\\377\\376abc'").isEmpty());
    const CommandOutput missing = runner.run("/nonexistent/program", {});
    EXPECT_FALSE(missing.started);
    EXPECT_TRUE(missing.output.isEmpty());
}

TEST(CommandRunner, ProgramArgumentsAreNeverInterpretedByAShell)
{
    ProcessCommandRunner runner;
    // Quotes, a semicolon, $$ and $(...) must come back byte for byte from echo, which happens
    // only if no shell parses the argument.
    const std::string hostile = "a b'; touch /tmp/velmora-pwned-$$; echo '$(id)";
    const CommandOutput out = runner.run("/bin/echo", {hostile});
    EXPECT_EQ(out.output.toStdString(), hostile + "\n");
    EXPECT_EQ(out.exitCode, 0);
}

TEST(CommandRunner, TimedOutCommandIsKilledAndKeepsItsOutputSoFar)
{
    ProcessCommandRunner runner(std::chrono::milliseconds(300));
    const CommandOutput out = runner.run("/bin/bash", {"-c", "echo early; sleep 30 | cat"});
    EXPECT_TRUE(out.timedOut);
    EXPECT_EQ(out.output, QByteArray("early\n"));
}

TEST(ShellQuote, HostileTextStaysOneLiteralWord)
{
    ProcessCommandRunner runner;
    // The empty string must still be one empty word, so printf prints nothing.
    const QStringList cases{"plain", "with space", "it's", "$(touch /tmp/x)", "a;b|c&d", "line\nbreak", "`id`", "'", ""};
    for (const QString& value : cases) {
        const QString echoed = runner.runShellCommand("printf '%s' " + shellQuote(value));
        EXPECT_EQ(echoed, value) << value.toStdString();
    }
}
