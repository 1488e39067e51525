#pragma once

// The twelve security checks. Each gathers its facts through the SecurityFacts port, turns the
// suspicious ones into findings and returns one result; none keeps state between calls, so two
// checks may run at the same time on different threads.

#include "platform/SecurityFacts.h"
#include "protection/ProtectionTypes.h"

#include <QSet>

namespace velmora {

class ProtectionSystemStats {
public:
    explicit ProtectionSystemStats(SecurityFacts& facts) : m_facts(facts) {}

    // Runs exactly the check of `type` and passes its result through.
    ProtectionCheckResult runCheck(ProtectionType type);

    ProtectionCheckResult malwareCheck();
    ProtectionCheckResult suspiciousFilesCheck();
    ProtectionCheckResult networkThreatsCheck();
    ProtectionCheckResult privacyLeaksCheck();
    ProtectionCheckResult browserSecurityCheck();
    ProtectionCheckResult quarantineCheck();
    ProtectionCheckResult adwareCheck();
    ProtectionCheckResult usbDevicesCheck();
    ProtectionCheckResult bluetoothDevicesCheck();
    ProtectionCheckResult systemIntegrityCheck();
    ProtectionCheckResult firmwareSecurityCheck();
    ProtectionCheckResult hardwareSensorsCheck();

    // Finding builders.
    ProtectionThreatEntry makeSetIDThreat(const QString& path);
    ProtectionThreatEntry makeListenerThreat(const TCPListener& listener);
    ProtectionThreatEntry makeKeyFileThreat(const QString& path);
    ProtectionThreatEntry makeQuarantineThreat(const QString& path);
    static ProtectionThreatEntry makeAdwareThreat(const QString& path);

    // Collectors whose unreadable value has a fixed text.
    QString readSIPStatus();          // "Unknown" when unreadable
    QString readGatekeeperStatus();   // "Unknown" when unreadable
    QString readSecureBootText();     // "N/A (Intel or info unavailable)" when unreadable
    QString readFirmwareText();       // "Unavailable" when unreadable
    BatteryFacts readBatteryFacts();  // each text "N/A" when unreadable
    QString readMemoryPressureText(); // "N/A" when unreadable

    static const QSet<QString>& safeListenerPorts();
    static const QStringList& executableDownloadExtensions();
    // Built once on first use; safe when two threads ask first at the same time.
    static const QSet<QString>& knownSafeUSBVendors();

    // `high` / `medium` / `low` by the worst severity among `threats`; `clean` without any.
    static ThreatStatus severityRankedStatus(const QList<ProtectionThreatEntry>& threats);
    // A decimal integer with an optional sign; anything else counts as 0.
    static long long parseCycleCount(const QString& text);

private:
    SecurityFacts& m_facts;
};

} // namespace velmora
