/*
 * Checks the fixed protection vocabulary: the twelve protection kinds with their titles, icons and
 * explanatory texts, the threat status and severity lookups, reference texts found by title,
 * freshly made records, and the text helpers for characters, paths and shell quoting. Each test
 * stands alone, and the wording lookups all read from darwinSecurityTexts().
 */
#include "protection/ProtectionText.h"
#include "protection/ProtectionTypes.h"

#include <gtest/gtest.h>

using namespace velmora;

TEST(ProtectionType, TitlesInOrderAndExactLookup)
{
    const auto all = allProtectionTypes();
    // The count and the two ends pin both the size and the order of the list, so adding or moving
    // a kind must update these expectations.
    ASSERT_EQ(all.size(), 12u);
    EXPECT_EQ(all.front(), ProtectionType::malwareCheck);
    EXPECT_EQ(all.back(), ProtectionType::hardwareSensors);
    EXPECT_EQ(protectionTypeFromRawValue(u"Malware Check"), ProtectionType::malwareCheck);
    // Title lookup is exact, so a difference only in case finds no kind.
    EXPECT_EQ(protectionTypeFromRawValue(u"malware check"), std::nullopt);
    for (ProtectionType t : all) {
        // For every kind, rawValue and protectionTypeFromRawValue must be inverses, and each kind
        // must have an icon and a "what it checks" text.
        EXPECT_EQ(protectionTypeFromRawValue(rawValue(t)), t);
        EXPECT_FALSE(protectionTypeIcon(t).isEmpty());
        EXPECT_FALSE(protectionTypeWhatItChecks(t, darwinSecurityTexts()).isEmpty());
    }
    EXPECT_EQ(protectionTypeIcon(ProtectionType::usbDevices), QString("cable.connector"));
    EXPECT_EQ(protectionTypeSubtitle(ProtectionType::hardwareSensors, darwinSecurityTexts()), QString("Monitor CPU temp, fans & power anomalies"));
    EXPECT_TRUE(protectionTypeWhyItMatters(ProtectionType::firmwareSecurity, darwinSecurityTexts()).startsWith("Compromised firmware survives"));
}

TEST(ProtectionTypes, StatusLookupsAndSeverityColours)
{
    struct Row { ThreatStatus status; const char* label; const char* icon; const char* color; };
    const Row rows[] = {
        {ThreatStatus::scanning, "Scanning...", "arrow.trianglehead.2.clockwise.rotate.90", "blue"},
        {ThreatStatus::clean, "Clean", "checkmark.shield.fill", "green"},
        {ThreatStatus::low, "Low Risk", "shield.lefthalf.filled", "yellow"},
        {ThreatStatus::medium, "Medium Risk", "exclamationmark.shield.fill", "orange"},
        {ThreatStatus::high, "High Risk", "xmark.shield.fill", "red"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(threatStatusLabel(r.status), QString(r.label));
        EXPECT_EQ(threatStatusIcon(r.status), QString(r.icon));
        EXPECT_EQ(threatStatusColor(r.status), QString(r.color));
    }
    const std::pair<const char*, const char*> severities[] = {
        {"High", "red"}, {"Medium", "orange"}, {"Low", "yellow"}, {"high", "yellow"}, {"", "yellow"}};
    for (const auto& [severity, color] : severities)
        EXPECT_EQ(severityColor(threatSeverityFromText(QString(severity))), QString(color)) << severity;
}

TEST(ProtectionTypes, ThreatSeverityWordsRoundTrip)
{
    const std::pair<ThreatSeverity, const char*> words[] = {{ThreatSeverity::low, "Low"}, {ThreatSeverity::medium, "Medium"}, {ThreatSeverity::high, "High"}};
    for (const auto& [severity, word] : words) {
        EXPECT_EQ(threatSeverityText(severity), QString(word));
        EXPECT_EQ(threatSeverityFromText(QString(word)), severity) << word;
    }
    // Any text that is not exactly one of the three words parses as low, including a wrong case, a
    // leading space, an unknown word and the empty string.
    for (const char* other : {"high", "MEDIUM", " Low", "Critical", ""})
        EXPECT_EQ(threatSeverityFromText(QString(other)), ThreatSeverity::low) << other;
    // The enumerators must be ordered low < medium < high, so comparisons can pick the worst
    // severity.
    EXPECT_LT(ThreatSeverity::low, ThreatSeverity::medium);
    EXPECT_LT(ThreatSeverity::medium, ThreatSeverity::high);
}

TEST(ProtectionTypes, ReferenceTextsByExactTitle)
{
    const auto sensors = referenceTexts("Hardware Sensors", darwinSecurityTexts());
    ASSERT_TRUE(sensors.has_value());
    EXPECT_EQ(sensors->importance, QString("Medium - abnormal sensor readings can indicate hardware compromise or overheating"));
    EXPECT_EQ(sensors->commonIssues, QString("Thermal throttling from malware, fan anomalies, unexpected power draws"));
    EXPECT_EQ(sensors->ourSolution, QString("Our Hardware Sensor Monitor tracks CPU, fan, and power anomalies"));
    for (ProtectionType t : allProtectionTypes())
        EXPECT_TRUE(referenceTexts(rawValue(t), darwinSecurityTexts()).has_value()) << rawValue(t).toStdString();
    // Only protection titles have reference texts; a status label, the empty string or a title in
    // the wrong case give nullopt.
    EXPECT_FALSE(referenceTexts("Scanning...", darwinSecurityTexts()).has_value());
    EXPECT_FALSE(referenceTexts("", darwinSecurityTexts()).has_value());
    EXPECT_FALSE(referenceTexts("hardware sensors", darwinSecurityTexts()).has_value());
}

TEST(ProtectionTypes, NewRecordsAreDistinctRowsAndPlaceholdersAreEmpty)
{
    const auto item = ProtectionCheckItem::scanningPlaceholder(ProtectionType::adwareCheck);
    EXPECT_EQ(item.status, ThreatStatus::scanning);
    EXPECT_TRUE(item.details.isEmpty());
    EXPECT_TRUE(item.threats.isEmpty());
    EXPECT_TRUE(item.additionalInfo.isEmpty());
    // Every record gets a fresh id, so two placeholders for the same kind differ, and so do two
    // threat entries with identical fields.
    EXPECT_NE(item.id, ProtectionCheckItem::scanningPlaceholder(ProtectionType::adwareCheck).id);
    EXPECT_NE(ProtectionThreatEntry::make("a", "b", ThreatSeverity::low, "c").id, ProtectionThreatEntry::make("a", "b", ThreatSeverity::low, "c").id);
}

TEST(ProtectionText, CharactersPathsAndShellWords)
{
    // Grapheme clusters, not code units: a flag is one character.
    EXPECT_EQ(firstCharacters("ab🇩🇪cd", 3), QString("ab🇩🇪"));
    // A count larger than the text returns the whole text.
    EXPECT_EQ(firstCharacters("short", 60), QString("short"));
    // A trailing slash is ignored when taking the last component.
    EXPECT_EQ(lastPathComponent("/a/b/c.app/"), QString("c.app"));
    // The extension keeps its case, and a name with no dot gives a null QString.
    EXPECT_EQ(pathExtension("/x/Key.PEM"), QString("PEM"));
    EXPECT_EQ(pathExtension("/x/id_rsa"), QString());
    // A plain path is left unquoted, while spaces or shell metacharacters wrap the whole path in
    // single quotes, so ";rm -rf ~" stays inside one word.
    EXPECT_EQ(shellWord("/usr/local/bin/tool"), QString("/usr/local/bin/tool"));
    EXPECT_EQ(shellWord("/tmp/a b"), QString("'/tmp/a b'"));
    EXPECT_EQ(shellWord("/tmp/x;rm -rf ~"), QString("'/tmp/x;rm -rf ~'"));
}
