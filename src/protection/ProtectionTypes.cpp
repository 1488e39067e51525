#include "protection/ProtectionTypes.h"

namespace velmora {

QString threatStatusLabel(ThreatStatus status)
{
    switch (status) {
    case ThreatStatus::scanning: return QStringLiteral("Scanning...");
    case ThreatStatus::clean: return QStringLiteral("Clean");
    case ThreatStatus::low: return QStringLiteral("Low Risk");
    case ThreatStatus::medium: return QStringLiteral("Medium Risk");
    case ThreatStatus::high: return QStringLiteral("High Risk");
    }
    return {};
}

QString threatStatusIcon(ThreatStatus status)
{
    switch (status) {
    case ThreatStatus::scanning: return QStringLiteral("arrow.trianglehead.2.clockwise.rotate.90");
    case ThreatStatus::clean: return QStringLiteral("checkmark.shield.fill");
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
    case ThreatStatus::low: return QStringLiteral("low");
    case ThreatStatus::medium: return QStringLiteral("medium");
    case ThreatStatus::high: return QStringLiteral("high");
    }
    return {};
}

QString severityColor(const QString& severity)
{
    if (severity == u"High")
        return QStringLiteral("red");
    if (severity == u"Medium")
        return QStringLiteral("orange");
    return QStringLiteral("yellow");
}

std::optional<ProtectionReferenceTexts> referenceTexts(const QString& title)
{
    struct Row {
        const char16_t* title;
        const char16_t* importance;
        const char16_t* commonIssues;
        const char16_t* ourSolution;
    };
    static constexpr Row kRows[] = {
        {u"Malware Check", u"Critical - protects against malicious software", u"Trojans, viruses, ransomware, spyware",
         u"Our Malware Scanner uses Apple XProtect and behavioral analysis"},
        {u"Suspicious Files", u"High - SUID binaries can be exploited", u"Unauthorized privilege escalation, backdoors",
         u"Our File Integrity Monitor tracks suspicious file changes"},
        {u"Network Threats", u"High - open ports can be entry points", u"Unauthorized listeners, port scanning, network intrusions",
         u"Our Network Monitor detects unusual traffic and open ports"},
        {u"Privacy Leaks", u"Critical - exposed keys compromise security", u"Private keys in Downloads, exposed certificates",
         u"Our Privacy Scanner finds exposed sensitive files"},
        {u"Browser Security", u"Medium - extensions can track or inject code", u"Malicious extensions, tracking cookies, data leaks",
         u"Our Browser Security Audit reviews all extensions"},
        {u"Quarantine Files", u"Medium - quarantined files may be dangerous", u"Downloaded malware, untrusted executables",
         u"Our Download Scanner reviews quarantined items"},
        {u"Adware Check", u"High - adware degrades experience and privacy", u"Browser hijackers, pop-ups, unwanted toolbars",
         u"Our Adware Remover detects and eliminates PUPs"},
        {u"USB Devices", u"High - unknown USB devices can introduce malware or steal data",
         u"BadUSB attacks, unauthorized storage, rogue HID devices", u"Our USB Monitor tracks all connected and historical USB devices"},
        {u"Bluetooth Devices", u"Medium - unknown Bluetooth pairings can eavesdrop or intercept data",
         u"BlueSnarfing, rogue peripherals, stale pairings", u"Our Bluetooth Auditor reviews paired and recently seen devices"},
        {u"System Integrity", u"Critical - SIP and integrity checks protect core system files",
         u"Disabled SIP, tampered system binaries, rootkits", u"Our System Integrity Monitor verifies SIP status and core file hashes"},
        {u"Firmware Security", u"Critical - compromised firmware persists across OS reinstalls",
         u"Outdated firmware, unsigned kexts, boot security bypass", u"Our Firmware Auditor checks Secure Boot and firmware integrity"},
        {u"Hardware Sensors", u"Medium - abnormal sensor readings can indicate hardware compromise or overheating",
         u"Thermal throttling from malware, fan anomalies, unexpected power draws",
         u"Our Hardware Sensor Monitor tracks CPU, fan, and power anomalies"},
    };
    for (const Row& row : kRows) {
        if (title == QStringView(row.title))
            return ProtectionReferenceTexts{QString::fromUtf16(row.importance), QString::fromUtf16(row.commonIssues),
                                            QString::fromUtf16(row.ourSolution)};
    }
    return std::nullopt;
}

} // namespace velmora
