// velmora-cli metric as a whole process on this machine.

#include "MacWords.h"
#include "platform/CommandRunner.h"

#include <QJsonArray>
#include <chrono>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Every line of the output that names a macOS thing, with the words it names.
QStringList macLines(const QByteArray& output)
{
    QStringList hits;
    for (const QString& line : QString::fromUtf8(output).split(u'\n')) {
        const QStringList words = velmora::testing::macWordsIn(line);
        if (!words.isEmpty())
            hits << words.join(u'/') + QStringLiteral(": ") + line.trimmed();
    }
    return hits;
}

} // namespace

TEST(MetricCommand, AllKindsAsJsonWithEveryField)
{
    ProcessCommandRunner runner;
    const CommandOutput out = runner.run(VELMORA_CLI, {"metric", "all", "--json"});
    ASSERT_EQ(out.exitCode, 0) << out.output.toStdString();
    const QJsonArray readings = QJsonDocument::fromJson(out.output).array();
    ASSERT_EQ(readings.size(), 14);
    EXPECT_EQ(readings.first().toObject().value("type").toString(), "CPU Usage");
    EXPECT_EQ(readings.last().toObject().value("type").toString(), "USB & Ports");
    for (const QJsonValue& v : readings) {
        const QJsonObject r = v.toObject();
        for (const char* key : {"type", "status", "currentValue", "details", "percentageValue", "canOptimize", "additionalDetails", "diagnostics"})
            EXPECT_TRUE(r.contains(key)) << key;
        EXPECT_NE(r.value("status").toString(), "analyzing");
        for (const QJsonValue& d : r.value("diagnostics").toArray())
            EXPECT_FALSE(d.toObject().value("aiPrompt").toString().isEmpty());
    }
}

TEST(MetricCommand, OneKindByCaseNameOrTitleAndUsageErrors)
{
    ProcessCommandRunner runner;
    for (const char* kind : {"memoryClean", "Memory Usage"}) {
        const CommandOutput out = runner.run(VELMORA_CLI, {"metric", kind, "--json"});
        ASSERT_EQ(out.exitCode, 0) << kind;
        EXPECT_EQ(QJsonDocument::fromJson(out.output).object().value("type").toString(), "Memory Usage") << kind;
    }
    const CommandOutput table = runner.run(VELMORA_CLI, {"metric", "cpuOptimize"});
    EXPECT_EQ(table.exitCode, 0);
    EXPECT_TRUE(table.output.startsWith("CPU Usage — ")) << table.output.toStdString();
    EXPECT_EQ(runner.run(VELMORA_CLI, {"metric", "nonsense"}).exitCode, 2);
    EXPECT_EQ(runner.run(VELMORA_CLI, {"metric", "all", "--yaml"}).exitCode, 2);
}

// What this Linux machine is told, in both output forms, names nothing of macOS.
TEST(MetricCommand, ThisMachineIsToldNothingInMacWords)
{
    ProcessCommandRunner runner;
    for (const std::vector<std::string>& args : {std::vector<std::string>{"metric", "all", "--json"}, std::vector<std::string>{"metric", "all"}}) {
        const CommandOutput out = runner.run(VELMORA_CLI, args);
        ASSERT_EQ(out.exitCode, 0) << out.output.toStdString();
        EXPECT_EQ(macLines(out.output), QStringList()) << args.back();
    }
}

// The overview adds the other modes' words (protection's checks, cleaning's categories) to the
// performance ones; it runs every check and a quick scan of the home folder, so it runs once, as
// JSON, which carries every text the plain form prints.
TEST(OverviewCommand, ThisMachineIsToldNothingInMacWords)
{
    ProcessCommandRunner runner(std::chrono::minutes(10));
    const CommandOutput out = runner.run(VELMORA_CLI, {"overview", "--json"});
    // 1 says that something needs attention; either way the whole overview was printed.
    ASSERT_TRUE(out.exitCode == 0 || out.exitCode == 1) << out.output.toStdString();
    ASSERT_TRUE(QJsonDocument::fromJson(out.output).isObject()) << out.output.toStdString();
    EXPECT_EQ(macLines(out.output), QStringList());
}
