#pragma once

// The twelve security checks, one rule set for every platform. Each gathers its facts through the
// SecurityFacts port, turns the suspicious ones into findings worded by the platform's text table
// and returns one result; none keeps state between calls, so two checks may run at the same time
// on different threads. A check whose facts stopped early says how far they got and is never
// `clean` (see partialStatus).

#include "platform/SecurityFacts.h"
#include "protection/ProtectionTypes.h"

#include <QSet>

namespace velmora {

class ProtectionSystemStats {
public:
    explicit ProtectionSystemStats(SecurityFacts& facts) : m_facts(facts), m_texts(facts.texts()) {}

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

    // Finding builders; the checks call them for each suspicious fact.
    ProtectionThreatEntry makeSetIDThreat(const SetIDEntry& file) const;
    ProtectionThreatEntry makeKeyFileThreat(const KeyFile& key) const;
    ProtectionThreatEntry makeQuarantineThreat(const MarkedDownload& download);
    ProtectionThreatEntry makeAdwareThreat(const AdwareFinding& finding) const;

    static const QSet<QString>& safeListenerPorts();
    static const QStringList& executableDownloadExtensions();
    // Built once on first use; safe when two threads ask first at the same time.
    static const QSet<QString>& knownSafeUSBVendors();

    // `high` / `medium` / `low` by the worst severity among `threats`; `clean` without any.
    static ThreatStatus severityRankedStatus(const QList<ProtectionThreatEntry>& threats);
    // The status of a check whose facts are incomplete: its findings' rank, but never `clean`.
    static ThreatStatus partialStatus(const QList<ProtectionThreatEntry>& threats);
    // A decimal integer with an optional sign; anything else counts as 0.
    static long long parseCycleCount(const QString& text);

private:
    QString t(const char* id, TextArguments arguments = {}) const { return m_texts.text(id, arguments); }
    // Adds a fact unless the platform has no key for it.
    static void addFact(ProtectionFacts& facts, const QString& key, const QString& value);
    QString administratorNote() const;
    void addRemoteLoginFindings(const RemoteLoginFacts& ssh, ProtectionCheckResult& result) const;

    SecurityFacts& m_facts;
    const SecurityTexts& m_texts;
};

} // namespace velmora
