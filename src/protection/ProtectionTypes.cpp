/*
 * Implements the Protection vocabulary: the kinds' case names, icons and texts from one
 * order-indexed table, the fixed label, icon, colour and key of each status and severity, the
 * overall level across finished checks, and the readers of findings and results. Check results
 * reach the screens through their properties, which forward to the status lookups here, and the
 * command line through toJson, which nests each finding's own toJson. Descriptive and reference
 * texts come from the platform's table, keyed by the kind's case name.
 */
#include "protection/ProtectionTypes.h"

#include <QJsonArray>
#include <QVariantMap>

namespace velmora {

namespace {
// Indexed by the enumeration's declaration order.
constexpr std::array<std::pair<const char16_t*, const char16_t*>, 12> kCases{{
    {u"malwareCheck", u"shield.lefthalf.filled.slash"},
    {u"suspiciousFiles", u"doc.badge.ellipsis"},
    {u"networkThreats", u"network.badge.shield.half.filled"},
    {u"privacyLeaks", u"eye.slash.fill"},
    {u"browserSecurity", u"safari"},
    {u"quarantineFiles", u"lock.doc.fill"},
    {u"adwareCheck", u"exclamationmark.shield.fill"},
    {u"usbDevices", u"cable.connector"},
    {u"bluetoothDevices", u"dot.radiowaves.left.and.right"},
    {u"systemIntegrity", u"checkmark.seal.fill"},
    {u"firmwareSecurity", u"cpu.fill"},
    {u"hardwareSensors", u"thermometer.medium"},
}};

QString typeText(ProtectionType type, const SecurityTexts& texts, const char* what)
{
    // Builds "type.<case>.<what>", as in "type.quarantineFiles.whyItMatters"; the Latin-1 buffer
    // lasts to the end of the statement, so it outlives the call.
    return texts.text((QStringLiteral("type.") + protectionTypeCaseName(type) + u'.' + QLatin1String(what)).toLatin1().constData());
}
} // namespace

// The table row is the enumerator's value, so kCases must follow the declaration order.
QString protectionTypeIcon(ProtectionType type) { return QString::fromUtf16(kCases[static_cast<std::size_t>(type)].second); }
QString protectionTypeCaseName(ProtectionType type) { return QString::fromUtf16(kCases[static_cast<std::size_t>(type)].first); }
QString protectionTypeSubtitle(ProtectionType type, const SecurityTexts& texts) { return typeText(type, texts, "subtitle"); }
QString protectionTypeWhatItChecks(ProtectionType type, const SecurityTexts& texts) { return typeText(type, texts, "whatItChecks"); }
QString protectionTypeWhyItMatters(ProtectionType type, const SecurityTexts& texts) { return typeText(type, texts, "whyItMatters"); }


// The label the screens show and the command line writes as statusLabel.
QString threatStatusLabel(ThreatStatus status)
{
    switch (status) {
    case ThreatStatus::scanning: return QStringLiteral("Scanning...");
    case ThreatStatus::clean: return QStringLiteral("Clean");
    case ThreatStatus::partial: return QStringLiteral("Incomplete");
    case ThreatStatus::low: return QStringLiteral("Low Risk");
    case ThreatStatus::medium: return QStringLiteral("Medium Risk");
    case ThreatStatus::high: return QStringLiteral("High Risk");
    }
    // Reached only by a value outside the listed cases, which gets an empty label.
    return {};
}

QString threatStatusIcon(ThreatStatus status)
{
    switch (status) {
    case ThreatStatus::scanning: return QStringLiteral("arrow.trianglehead.2.clockwise.rotate.90");
    case ThreatStatus::clean: return QStringLiteral("checkmark.shield.fill");
    // Incomplete shares the low-risk shield but takes scanning's blue below, so it reads as
    // unfinished rather than as a risk.
    case ThreatStatus::partial: return QStringLiteral("shield.lefthalf.filled");
    case ThreatStatus::low: return QStringLiteral("shield.lefthalf.filled");
    case ThreatStatus::medium: return QStringLiteral("exclamationmark.shield.fill");
    case ThreatStatus::high: return QStringLiteral("xmark.shield.fill");
    }
    return {};
}

QString threatStatusColor(ThreatStatus status)
{
    switch (status) {
    case ThreatStatus::scanning: return QStringLiteral("blue");
    case ThreatStatus::clean: return QStringLiteral("green");
    case ThreatStatus::partial: return QStringLiteral("blue");
    case ThreatStatus::low: return QStringLiteral("yellow");
    case ThreatStatus::medium: return QStringLiteral("orange");
    case ThreatStatus::high: return QStringLiteral("red");
    }
    return {};
}

QString threatStatusKey(ThreatStatus status)
{
    switch (status) {
    case ThreatStatus::scanning: return QStringLiteral("scanning");
    case ThreatStatus::clean: return QStringLiteral("clean");
    case ThreatStatus::partial: return QStringLiteral("partial");
    case ThreatStatus::low: return QStringLiteral("low");
    case ThreatStatus::medium: return QStringLiteral("medium");
    case ThreatStatus::high: return QStringLiteral("high");
    }
    return {};
}

QString overallThreatLevel(const std::vector<CheckStanding>& checks)
{
    int high = 0;
    int medium = 0;
    int low = 0;
    int partial = 0;
    for (const CheckStanding& c : checks) {
        high += c.status == ThreatStatus::high;
        medium += c.status == ThreatStatus::medium;
        low += c.status == ThreatStatus::low;
        // A scanning check weighs nothing even with its flag set; the flag, not the partial
        // status, counts the early stops.
        partial += c.status != ThreatStatus::scanning && c.partial;
    }
    // The worst finished status wins, so one high and three partial checks give "High Risk
    // (partial)"; with no risk at all, any early stop turns "All Clear" into "No Risk Found
    // (partial)".
    QString level = high > 0     ? QStringLiteral("High Risk")
                  : medium > 0   ? QStringLiteral("Medium Risk")
                  : low > 0      ? QStringLiteral("Low Risk")
                  : partial > 0  ? QStringLiteral("No Risk Found")
                                 : QStringLiteral("All Clear");
    // A level drawn from checks that did not finish says so.
    if (partial > 0)
        level += QStringLiteral(" (partial)");
    return level;
}

QString threatSeverityText(ThreatSeverity severity)
{
    switch (severity) {
    case ThreatSeverity::low: return QStringLiteral("Low");
    case ThreatSeverity::medium: return QStringLiteral("Medium");
    case ThreatSeverity::high: return QStringLiteral("High");
    }
    return {};
}

ThreatSeverity threatSeverityFromText(QStringView text)
{
    // Case matters: "high" or any unknown word falls through to low.
    if (text == u"High")
        return ThreatSeverity::high;
    if (text == u"Medium")
        return ThreatSeverity::medium;
    return ThreatSeverity::low;
}

QString severityColor(ThreatSeverity severity)
{
    switch (severity) {
    case ThreatSeverity::low: return QStringLiteral("yellow");
    case ThreatSeverity::medium: return QStringLiteral("orange");
    case ThreatSeverity::high: return QStringLiteral("red");
    }
    return {};
}

std::optional<ProtectionReferenceTexts> referenceTexts(const QString& title, const SecurityTexts& texts)
{
    const auto type = protectionTypeFromRawValue(title);
    if (!type)
        return std::nullopt;
    // Keys read "reference.<case>.<field>", as in "reference.usbDevices.ourSolution"; each is
    // turned into Latin-1 for the platform's text lookup.
    const QString base = QStringLiteral("reference.") + protectionTypeCaseName(*type) + u'.';
    return ProtectionReferenceTexts{texts.text((base + QStringLiteral("importance")).toLatin1().constData()), texts.text((base + QStringLiteral("commonIssues")).toLatin1().constData()),
                                    texts.text((base + QStringLiteral("ourSolution")).toLatin1().constData())};
}

QString ProtectionThreatEntry::severityText() const { return threatSeverityText(severity); }
QString ProtectionThreatEntry::severityColorName() const { return severityColor(severity); }

QJsonObject ProtectionThreatEntry::toJson() const
{
    // The severity goes out as its word ("Medium"); id, group and groupTotal are left out.
    return QJsonObject{{"name", name}, {"path", path}, {"severity", threatSeverityText(severity)}, {"recommendation", recommendation}};
}

// The status readers forward to the shared lookups, so the screens and the command line use the
// same words.
QString ProtectionCheckResult::icon() const { return protectionTypeIcon(type); }
QString ProtectionCheckResult::statusKey() const { return threatStatusKey(status); }
QString ProtectionCheckResult::statusLabel() const { return threatStatusLabel(status); }
QString ProtectionCheckResult::statusIcon() const { return threatStatusIcon(status); }
QString ProtectionCheckResult::statusColor() const { return threatStatusColor(status); }

QVariantList ProtectionCheckResult::sortedFacts() const
{
    QVariantList out;
    // Each fact becomes a {key, value} map, the shape the facts grid reads.
    for (auto it = additionalInfo.cbegin(); it != additionalInfo.cend(); ++it)  // QMap iterates by ascending key
        out << QVariantMap{{"key", it.key()}, {"value", it.value()}};
    return out;
}

QJsonObject ProtectionCheckResult::toJson() const
{
    QJsonObject facts;
    // Facts become one JSON object, and findings keep their list order.
    for (auto it = additionalInfo.cbegin(); it != additionalInfo.cend(); ++it)
        facts.insert(it.key(), it.value());
    QJsonArray findings;
    for (const ProtectionThreatEntry& t : threats)
        findings.append(t.toJson());
    // The type goes out as its title ("Malware Check") and the status both as its key and its
    // label; partial and continuesInBackground are not written.
    return QJsonObject{{"type", rawValue(type)},       {"status", threatStatusKey(status)}, {"statusLabel", threatStatusLabel(status)},
                       {"details", details},           {"additionalInfo", facts},           {"threats", findings}};
}

} // namespace velmora
