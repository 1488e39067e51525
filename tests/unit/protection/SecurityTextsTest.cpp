// The platforms' word tables side by side: each says everything the rules ask for, the Linux
// one in Linux words only.

#include "platform/SecurityTexts.h"
#include "protection/ProtectionTypes.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace velmora;

namespace {
// Ids that name one platform's own safeguards and launch kinds.
bool platformOwn(const QString& id)
{
    return id.startsWith("integrity.sg.") || id.startsWith("integrity.launch.kind.") || id.startsWith("integrity.launch.disable.");
}

const QRegularExpression& macWords()
{
    static const QRegularExpression words(QStringLiteral(
        "\\b(Mac|macOS|Apple|Metal|Retina|Mach|NSURL|Finder|SIP|Gatekeeper|XProtect|KEXTs?|kexts?|LaunchAgents?|LaunchDaemons?|FileVault|Keychain|Safari)\\b"
        "|System Settings|Activity Monitor|~/Library|/Library/|Cmd\\+R|launchctl|csrutil|spctl|com\\.apple|Macintosh HD|APFS"));
    return words;
}
} // namespace

TEST(SecurityTexts, BothPlatformsSayEverythingTheRulesAsk)
{
    const auto& mac = darwinSecurityTexts().all();
    const auto& lx = linuxSecurityTexts().all();
    for (auto it = mac.cbegin(); it != mac.cend(); ++it) {
        if (!platformOwn(it.key())) {
            EXPECT_TRUE(lx.contains(it.key())) << "Linux lacks " << it.key().toStdString();
        }
    }
    for (auto it = lx.cbegin(); it != lx.cend(); ++it) {
        if (!platformOwn(it.key())) {
            EXPECT_TRUE(mac.contains(it.key())) << "macOS lacks " << it.key().toStdString();
        }
    }
    // Every kind has its panel and reference texts on both.
    for (ProtectionType type : allProtectionTypes()) {
        for (const SecurityTexts* texts : {&darwinSecurityTexts(), &linuxSecurityTexts()}) {
            EXPECT_FALSE(protectionTypeSubtitle(type, *texts).isEmpty());
            EXPECT_FALSE(protectionTypeWhatItChecks(type, *texts).isEmpty());
            EXPECT_FALSE(protectionTypeWhyItMatters(type, *texts).isEmpty());
        }
    }
}

TEST(SecurityTexts, LinuxTableHoldsNoMacWord)
{
    const auto& lx = linuxSecurityTexts().all();
    for (auto it = lx.cbegin(); it != lx.cend(); ++it) {
        const auto m = macWords().match(it.value());
        EXPECT_FALSE(m.hasMatch()) << it.key().toStdString() << ": '" << m.captured().toStdString() << "' in " << it.value().toStdString();
    }
    // The pattern itself finds what it must (the product's own table is full of it).
    EXPECT_TRUE(macWords().match(darwinSecurityTexts().text("integrity.sg.sip.advice")).hasMatch());
    EXPECT_FALSE(macWords().match(QStringLiteral("MAC Framework: AppArmor (enforcing)")).hasMatch());
}

TEST(SecurityTexts, PlaceholdersAreFilledOnceAndUnknownOnesStay)
{
    // A file name that looks like a placeholder is written as it is, never expanded again.
    EXPECT_EQ(fillPlaceholders("rm {path} && rm {path}", {{"path", "'{name}'"}, {"name", "x"}}), QString("rm '{name}' && rm '{name}'"));
    EXPECT_EQ(fillPlaceholders("a {b} {unknown} {", {{"b", "B"}}), QString("a B {unknown} {"));
    EXPECT_TRUE(darwinSecurityTexts().text("no.such.id").isEmpty());
}
