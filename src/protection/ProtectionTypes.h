#pragma once

// The Protection mode's vocabulary: the twelve kinds of security check, backed by their titles,
// with their fixed descriptive texts; one finding of a check, the result a check hands back, the
// item the screens show for a kind (that result under an id), and the fixed lookups hanging off them.

#include "core/RawValueEnum.h"
#include "platform/SecurityTexts.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUuid>
#include <QVariantList>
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

// One finding of a check. The same record reaches every reader: the threat list's rows (one role
// per property), and the command line's JSON through toJson().
struct ProtectionThreatEntry {
    Q_GADGET
    QML_VALUE_TYPE(protectionThreatEntry)
    Q_PROPERTY(QString threatId READ idText CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString path MEMBER path CONSTANT)
    Q_PROPERTY(QString severity READ severityText CONSTANT)
    Q_PROPERTY(QString recommendation MEMBER recommendation CONSTANT)
    Q_PROPERTY(QString severityColor READ severityColorName CONSTANT)

public:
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

    QString idText() const { return id.toString(QUuid::WithoutBraces); }
    QString severityText() const;
    QString severityColorName() const;
    // The command line's finding: {"name", "path", "severity", "recommendation"}.
    QJsonObject toJson() const;
};

using ProtectionFacts = QMap<QString, QString>;

// A severity scale: later cases are worse. `partial`: the check did not finish and found nothing
// in what it covered, so it can be neither clean nor a risk.
enum class ThreatStatus { scanning, clean, partial, low, medium, high };

// What one check hands back; `status` is never `scanning`. The screens read it through its
// properties (as the item of its kind, below), the command line through toJson().
struct ProtectionCheckResult {
    Q_GADGET
    QML_VALUE_TYPE(protectionCheckResult)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString icon READ icon CONSTANT)
    Q_PROPERTY(QString status READ statusKey CONSTANT)
    Q_PROPERTY(QString statusLabel READ statusLabel CONSTANT)
    Q_PROPERTY(QString statusIcon READ statusIcon CONSTANT)
    Q_PROPERTY(QString statusColor READ statusColor CONSTANT)
    Q_PROPERTY(QString details MEMBER details CONSTANT)
    Q_PROPERTY(int threatCount READ threatCount CONSTANT)
    // [{key, value}] sorted by key, as the facts grid lists them.
    Q_PROPERTY(QVariantList additionalInfo READ sortedFacts CONSTANT)

public:
    ProtectionType type = ProtectionType::malwareCheck;
    ThreatStatus status = ThreatStatus::clean;
    QString details;
    QList<ProtectionThreatEntry> threats;
    ProtectionFacts additionalInfo;
    bool partial = false;  // never `clean` then; see ProtectionSystemStats::partialStatus
    // What the check left unverified goes on in the background in this process (see
    // ProtectionViewModel::followSystemFilePass).
    bool continuesInBackground = false;

    QString title() const { return rawValue(type); }
    QString icon() const;
    QString statusKey() const;
    QString statusLabel() const;
    QString statusIcon() const;
    QString statusColor() const;
    int threatCount() const { return static_cast<int>(threats.size()); }
    QVariantList sortedFacts() const;
    // The command line's check: type (its title), status and its label, details, the facts as an
    // object and the findings.
    QJsonObject toJson() const;
};

// A check as the screens and the chat know it: the result of its kind's last run (scanning while
// it runs), under an id the screens name it by.
struct ProtectionCheckItem : ProtectionCheckResult {
    Q_GADGET
    QML_VALUE_TYPE(protectionCheck)
    Q_PROPERTY(QString itemId READ idText CONSTANT)

public:
    ProtectionCheckItem() { status = ThreatStatus::scanning; }

    QUuid id = QUuid::createUuid();

    QString idText() const { return id.toString(QUuid::WithoutBraces); }

    // A fresh item for a check that has just started.
    static ProtectionCheckItem scanningPlaceholder(ProtectionType type)
    {
        ProtectionCheckItem item;
        item.type = type;
        return item;
    }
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
