#pragma once

// The Protection mode's vocabulary: the twelve kinds of security check, backed by their titles,
// with their fixed descriptive texts; a check's result as the screens show it, one finding of a
// check, the plain result a check hands back, and the fixed lookups hanging off them.

#include "core/RawValueEnum.h"
#include "platform/SecurityTexts.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUuid>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <vector>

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


// How serious one finding is; later cases are worse.
enum class ThreatSeverity { low, medium, high };

// "Low", "Medium", "High": the words the screens, the assistant and the CLI's JSON show.
QString threatSeverityText(ThreatSeverity severity);
// A severity as the platform's text tables write it: "High", "Medium", anything else low.
ThreatSeverity threatSeverityFromText(QStringView text);

// One finding of a check.
struct ProtectionThreatEntry {
    QUuid id = QUuid::createUuid();
    QString name;
    QString path;
    ThreatSeverity severity = ThreatSeverity::low;
    QString recommendation;
    // Findings of one kind that a summary gathers into one line: their plural noun ("changed
    // packaged files"); empty for a finding that stands alone. `groupTotal`: how many there are in
    // all when the check lists only the first of them (0: as many as it lists).
    QString group;
    int groupTotal = 0;

    static ProtectionThreatEntry make(QString name, QString path, ThreatSeverity severity, QString recommendation)
    {
        ProtectionThreatEntry entry;
        entry.name = std::move(name);
        entry.path = std::move(path);
        entry.severity = severity;
        entry.recommendation = std::move(recommendation);
        return entry;
    }
};

using ProtectionFacts = QMap<QString, QString>;

struct ProtectionCheckItem {
    // A severity scale: later cases are worse. `partial`: the check did not finish and found
    // nothing in what it covered, so it can be neither clean nor a risk.
    enum class ThreatStatus { scanning, clean, partial, low, medium, high };

    QUuid id = QUuid::createUuid();
    ProtectionType type = ProtectionType::malwareCheck;
    ThreatStatus status = ThreatStatus::scanning;
    QString details;
    QList<ProtectionThreatEntry> threats;
    ProtectionFacts additionalInfo;
    bool partial = false;  // the check's facts stopped early; `details` says how far they got

    // A fresh item for a check that has just started.
    static ProtectionCheckItem scanningPlaceholder(ProtectionType type)
    {
        ProtectionCheckItem item;
        item.type = type;
        return item;
    }
};

using ThreatStatus = ProtectionCheckItem::ThreatStatus;

// What one check hands back; `status` is never `scanning`.
struct ProtectionCheckResult {
    ProtectionType type = ProtectionType::malwareCheck;
    ThreatStatus status = ThreatStatus::clean;
    QString details;
    QList<ProtectionThreatEntry> threats;
    ProtectionFacts additionalInfo;
    bool partial = false;  // never `clean` then; see ProtectionSystemStats::partialStatus
    // What the check left unverified goes on in the background in this process (see
    // ProtectionViewModel::followSystemFilePass).
    bool continuesInBackground = false;
};

QString threatStatusLabel(ThreatStatus status);
QString threatStatusIcon(ThreatStatus status);
// Colour names the screens map to their palette: "blue", "green", "yellow", "orange", "red".
QString threatStatusColor(ThreatStatus status);
// The case name, for the screens ("scanning", "clean", "partial", "low", "medium", "high").
QString threatStatusKey(ThreatStatus status);

// What a finished check weighs in the overall level.
struct CheckStanding {
    ThreatStatus status = ThreatStatus::scanning;
    bool partial = false;
};
// "High Risk", "Medium Risk", "Low Risk", then "No Risk Found" when a check stopped early and
// "All Clear" when none did; " (partial)" follows when one stopped early. Checks still scanning
// weigh nothing.
QString overallThreatLevel(const std::vector<CheckStanding>& checks);

// "red" for high, "orange" for medium, "yellow" for low.
QString severityColor(ThreatSeverity severity);

struct ProtectionReferenceTexts {
    QString importance;
    QString commonIssues;
    QString ourSolution;
};

// The reference texts of a check title (exact comparison) in the platform's words, or nothing.
std::optional<ProtectionReferenceTexts> referenceTexts(const QString& title, const SecurityTexts& texts);

} // namespace velmora
