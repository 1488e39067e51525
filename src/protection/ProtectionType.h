#pragma once

// The twelve kinds of security check, backed by their titles, with their fixed descriptive texts.

#include "core/RawValueEnum.h"

#include <QString>
#include <optional>

namespace velmora {

enum class ProtectionType {
    malwareCheck,
    suspiciousFiles,
    networkThreats,
    privacyLeaks,
    browserSecurity,
    quarantineFiles,
    adwareCheck,
    usbDevices,
    bluetoothDevices,
    systemIntegrity,
    firmwareSecurity,
    hardwareSensors,
};

inline constexpr std::array<RawCase<ProtectionType>, 12> kProtectionTypeCases{{
    {ProtectionType::malwareCheck, u"Malware Check"},
    {ProtectionType::suspiciousFiles, u"Suspicious Files"},
    {ProtectionType::networkThreats, u"Network Threats"},
    {ProtectionType::privacyLeaks, u"Privacy Leaks"},
    {ProtectionType::browserSecurity, u"Browser Security"},
    {ProtectionType::quarantineFiles, u"Quarantine Files"},
    {ProtectionType::adwareCheck, u"Adware Check"},
    {ProtectionType::usbDevices, u"USB Devices"},
    {ProtectionType::bluetoothDevices, u"Bluetooth Devices"},
    {ProtectionType::systemIntegrity, u"System Integrity"},
    {ProtectionType::firmwareSecurity, u"Firmware Security"},
    {ProtectionType::hardwareSensors, u"Hardware Sensors"},
}};

inline std::optional<ProtectionType> protectionTypeFromRawValue(QStringView title)
{
    return fromRawValue(kProtectionTypeCases, title);
}
inline QString rawValue(ProtectionType type) { return rawValueOf(kProtectionTypeCases, type); }
inline constexpr std::array<ProtectionType, 12> allProtectionTypes() { return allCasesOf(kProtectionTypeCases); }

QString protectionTypeIcon(ProtectionType type);
QString protectionTypeSubtitle(ProtectionType type);
QString protectionTypeWhatItChecks(ProtectionType type);
QString protectionTypeWhyItMatters(ProtectionType type);

} // namespace velmora
