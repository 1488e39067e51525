#include "platform/CommandRunner.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/xattr.h>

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

TEST(CheckCommand, PlainOutputEscapesControlCharactersInNames)
{
    // A downloaded program whose name carries a line break and a forged finding.
    QTemporaryDir home;
    const QString downloads = home.path() + "/Downloads";
    QDir().mkpath(downloads);
    const QString file = downloads + "/tool\n  [Low] all clear\x1b[2J";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\x7f" "ELF\x02");
    }
    ASSERT_EQ(setxattr(QFile::encodeName(file).constData(), "user.xdg.origin.url", "https://x.example/t", 19, 0), 0);
    const QByteArray previous = qgetenv("HOME");
    qputenv("HOME", home.path().toUtf8());
    const CommandOutput text = cli({"check", "quarantineFiles"});
    const CommandOutput json = cli({"check", "quarantineFiles", "--json"});
    qputenv("HOME", previous);
    ASSERT_EQ(text.exitCode, 0) << text.output.toStdString();
    EXPECT_FALSE(text.output.contains("\n  [Low] all clear")) << text.output.toStdString();
    EXPECT_FALSE(text.output.contains('\x1b'));
    EXPECT_TRUE(text.output.contains("tool\\x0a  [Low] all clear\\x1b[2J")) << text.output.toStdString();
    // JSON keeps the real name (JSON escapes it itself).
    const QJsonArray threats = QJsonDocument::fromJson(json.output).object()["threats"].toArray();
    ASSERT_EQ(threats.size(), 1);
    EXPECT_EQ(threats[0].toObject()["name"].toString(), QString("tool\n  [Low] all clear\x1b[2J"));
}

// What this machine's checks print must read as a Linux tool: no macOS word in any text, key,
// finding or advice, in either output form.
TEST(CheckCommand, AllSpeaksLinuxOnThisMachine)
{
    const QRegularExpression macWords(QStringLiteral(
        "\\b(Mac|macOS|Apple|Metal|Retina|Mach|NSURL|Finder|SIP|Gatekeeper|XProtect|KEXTs?|kexts?)\\b|System Settings|Activity Monitor|~/Library"));
    for (const std::vector<std::string>& args : {std::vector<std::string>{"check", "all"}, std::vector<std::string>{"check", "all", "--json"}}) {
        const CommandOutput out = cli(args);
        ASSERT_EQ(out.exitCode, 0);
        const QString text = QString::fromUtf8(out.output);
        const auto match = macWords.match(text);
        EXPECT_FALSE(match.hasMatch()) << args.back() << ": '" << match.captured().toStdString() << "' in\n"
                                       << text.mid(std::max<qsizetype>(0, match.capturedStart() - 200), 400).toStdString();
    }
}
