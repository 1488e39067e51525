#pragma once

// The twelve kinds of security check, backed by their titles, with their fixed descriptive texts.

#include "core/RawValueEnum.h"
#include "platform/SecurityTexts.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace velmora {

// A meta-object namespace so QML knows the type: the screens pass the values they read from the
// view model's lists (QML cannot name lower-case values).
namespace ProtectionTypes {
Q_NAMESPACE
QML_ELEMENT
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
Q_ENUM_NS(ProtectionType)
} // namespace ProtectionTypes
using ProtectionType = ProtectionTypes::ProtectionType;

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
// The case's name ("malwareCheck"), which also names the kind's texts in the platform's table.
QString protectionTypeCaseName(ProtectionType type);
// The subtitle and the two paragraphs of the information panel, in the platform's words.
QString protectionTypeSubtitle(ProtectionType type, const SecurityTexts& texts);
QString protectionTypeWhatItChecks(ProtectionType type, const SecurityTexts& texts);
QString protectionTypeWhyItMatters(ProtectionType type, const SecurityTexts& texts);

} // namespace velmora
