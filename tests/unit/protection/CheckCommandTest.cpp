#include "platform/CommandRunner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace velmora;

namespace {
CommandOutput cli(const std::vector<std::string>& args)
{
    ProcessCommandRunner runner;
    return runner.run(VELMORA_CLI_PATH, args);
}
} // namespace

TEST(CheckCommand, AllGivesTwelveResultsForThisMachine)
{
    const CommandOutput out = cli({"check", "all", "--json"});
    ASSERT_EQ(out.exitCode, 0) << out.output.toStdString();
    const QJsonArray results = QJsonDocument::fromJson(out.output).array();
    ASSERT_EQ(results.size(), 12);
    EXPECT_EQ(results.first()["type"].toString(), QString("Malware Check"));
    EXPECT_EQ(results.last()["type"].toString(), QString("Hardware Sensors"));
    for (const auto& value : results) {
        const QJsonObject r = value.toObject();
        EXPECT_NE(r["status"].toString(), QString("scanning"));
        EXPECT_FALSE(r["details"].toString().isEmpty());
        EXPECT_FALSE(r["additionalInfo"].toObject().isEmpty());
    }
}

TEST(CheckCommand, OneKindByCaseNameOrTitleAndUsageErrors)
{
    for (const char* kind : {"usbDevices", "USB Devices"}) {
        const CommandOutput out = cli({"check", kind, "--json"});
        ASSERT_EQ(out.exitCode, 0) << kind;
        EXPECT_EQ(QJsonDocument::fromJson(out.output).object()["type"].toString(), QString("USB Devices"));
    }
    const CommandOutput text = cli({"check", "adwareCheck"});
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_TRUE(text.output.startsWith("Adware Check: "));
    EXPECT_EQ(cli({"check", "nonsense"}).exitCode, 2);
    EXPECT_EQ(cli({"check", "--verbose"}).exitCode, 2);
    EXPECT_EQ(cli({"check", "usbDevices", "adwareCheck"}).exitCode, 2);
}
