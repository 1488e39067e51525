#pragma once

// The checks whose facts mean something else on Linux, judged as a Linux auditor would: files a
// package installed and nobody changed are no threat, a healthy default is at most a suggestion
// ("Low"), and every recommendation is a Linux command. Statuses, keys and detail sentences
// are those of the macOS checks; the browser and adware checks need no Linux judgement.

#include "platform/linux/LinuxSecurityFacts.h"
#include "protection/ProtectionTypes.h"

namespace velmora {

class LinuxProtectionChecks {
public:
    explicit LinuxProtectionChecks(LinuxSecurityFacts& facts) : m_facts(facts) {}

    ProtectionCheckResult malwareCheck();
    ProtectionCheckResult suspiciousFilesCheck();
    ProtectionCheckResult networkThreatsCheck();
    ProtectionCheckResult privacyLeaksCheck();
    ProtectionCheckResult quarantineCheck();
    ProtectionCheckResult usbDevicesCheck();
    ProtectionCheckResult bluetoothDevicesCheck();
    ProtectionCheckResult systemIntegrityCheck();
    ProtectionCheckResult firmwareSecurityCheck();
    ProtectionCheckResult hardwareSensorsCheck();

    // Said once in a check's details when part of its facts needs administrator rights.
    static QString administratorNote();
    // Signatures older than this are out of date.
    static constexpr int kSignatureMaxAgeDays = 7;

private:
    QString tilde(const QString& path) const;
    LinuxSecurityFacts& m_facts;
};

} // namespace velmora
