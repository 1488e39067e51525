// `velmora-cli overview` run as a process on a made-up machine (see FakeMachineCli.cpp): the
// ranked list in both outputs, and the exit code monitors read.
#include "TempHome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

using velmora::testing::TempHome;

namespace {

// Keeps the exit code and the raw stdout bytes. Stderr is only read for the message shown when the
// process did not exit normally.
struct CliRun {
    int exitCode = -1;
    QByteArray out;
};

// Runs the fake-machine binary with "overview" put before the given arguments. The XDG variables
// are cleared so that every cache, data, state and config path comes from HOME, which is the
// temporary home.
CliRun overview(const TempHome& home, const char* machine, QStringList args)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME"})
        env.remove(name);
    env.insert("HOME", QString::fromStdString(home.root().native()));
    // "troubled" gives a poor memory reading and a medium network threat; any other value gives a
    // healthy machine.
    env.insert("VELMORA_FAKE_MACHINE", machine);
    process.setProcessEnvironment(env);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QStringLiteral(VELMORA_FAKE_MACHINE_CLI), QStringList{"overview"} + args);
    EXPECT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << process.readAllStandardError().toStdString();
    return {process.exitCode(), process.readAllStandardOutput()};
}

// The two files add up to 2.4 MB + 3.1 MB = 5.5 MB, the figure each headline reports. The
// thumbnail becomes the System Cache row and the trashed file becomes the Trash row.
struct OverviewCommandRun : ::testing::Test {
    TempHome home;
    OverviewCommandRun()
    {
        home.file(".cache/thumbnails/large/a.png", 2'400'000);
        home.file(".local/share/Trash/files/old.iso", 3'100'000);
    }
};

TEST_F(OverviewCommandRun, SomethingToAttendToIsRankedFirstAndExitsOne)
{
    const CliRun json = overview(home, "troubled", {"--json"});
    // Exit code 1 means at least one row needs attention; monitors read this code.
    EXPECT_EQ(json.exitCode, 1) << json.out.toStdString();
    const QJsonObject doc = QJsonDocument::fromJson(json.out).object();
    // The two rows that need attention are the memory and network findings. Neither cleaning
    // category is big enough to count, which leaves the risk at Medium.
    EXPECT_EQ(doc["headline"].toString(), QString("2 things need attention · 5.5 MB to reclaim · Medium Risk"));
    EXPECT_EQ(doc["attentionCount"].toInt(), 2);
    EXPECT_EQ(doc["reclaimableBytes"].toInteger(), 5'500'000);
    const QJsonArray rows = doc["findings"].toArray();
    // Two attention rows come first, then the two cleaning rows, largest first: Trash at 3.1 MB
    // before System Cache at 2.4 MB.
    ASSERT_EQ(rows.size(), 4) << json.out.toStdString();
    EXPECT_EQ(rows[0]["title"].toString(), QString("Memory Usage: Poor (94%)"));
    EXPECT_EQ(rows[0]["mode"].toString(), QString("Performance"));
    EXPECT_TRUE(rows[0]["needsAttention"].toBool());
    EXPECT_EQ(rows[1]["title"].toString(), QString("Network Threats: Port 23 open"));
    EXPECT_EQ(rows[1]["level"].toString(), QString("Medium"));
    EXPECT_EQ(rows[2]["target"].toString(), QString("Trash"));
    EXPECT_EQ(rows[2]["bytes"].toInteger(), 3'100'000);
    EXPECT_FALSE(rows[2]["needsAttention"].toBool());
    EXPECT_EQ(rows[3]["target"].toString(), QString("System Cache"));

    const CliRun text = overview(home, "troubled", {});
    EXPECT_EQ(text.exitCode, 1);
    const QList<QByteArray> lines = text.out.split('\n');
    ASSERT_GE(lines.size(), 3);
    // The text output's first line is exactly the JSON headline, so both outputs come from the
    // same ranking.
    EXPECT_EQ(lines[0], doc["headline"].toString().toUtf8());
    // Only the end of the line is checked, so whatever marker comes before the mode is free to
    // change.
    EXPECT_TRUE(lines[1].endsWith("Performance — Memory Usage: Poor (94%)")) << text.out.toStdString();
    EXPECT_TRUE(text.out.contains("Protection — Network Threats: Port 23 open\n")) << text.out.toStdString();
}

TEST_F(OverviewCommandRun, NothingToAttendToExitsZero)
{
    const CliRun json = overview(home, "healthy", {"--json"});
    EXPECT_EQ(json.exitCode, 0) << json.out.toStdString();
    const QJsonObject doc = QJsonDocument::fromJson(json.out).object();
    // A healthy machine still reports the reclaimable space, but with nothing needing attention
    // the exit code is 0.
    EXPECT_EQ(doc["headline"].toString(), QString("Nothing needs attention · 5.5 MB to reclaim · All Clear"));
    EXPECT_EQ(doc["attentionCount"].toInt(), 0);
    for (const auto& row : doc["findings"].toArray())
        EXPECT_FALSE(row.toObject()["needsAttention"].toBool()) << row.toObject()["title"].toString().toStdString();

    const CliRun text = overview(home, "healthy", {});
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_TRUE(text.out.startsWith("Nothing needs attention · 5.5 MB to reclaim · All Clear\n")) << text.out.toStdString();
}

} // namespace
