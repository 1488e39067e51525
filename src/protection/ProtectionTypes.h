#pragma once

// Records of the Protection mode: a check's result as the screens show it, one finding of a
// check, the plain result a check hands back, and the fixed lookups hanging off them.

#include "platform/SecurityTexts.h"
#include "protection/ProtectionType.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>
#include <optional>

namespace velmora {

// One finding of a check. Severity is plain text: "High", "Medium" or "Low".
struct ProtectionThreatEntry {
    QUuid id = QUuid::createUuid();
    QString name;
    QString path;
    QString severity;
    QString recommendation;
    // Findings of one kind that a summary gathers into one line: their plural noun ("changed
    // packaged files"); empty for a finding that stands alone. `groupTotal`: how many there are in
    // all when the check lists only the first of them (0: as many as it lists).
    QString group;
    int groupTotal = 0;

    static ProtectionThreatEntry make(QString name, QString path, QString severity, QString recommendation)
    {
        ProtectionThreatEntry entry;
        entry.name = std::move(name);
        entry.path = std::move(path);
        entry.severity = std::move(severity);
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

// "red" for "High", "orange" for "Medium", "yellow" for anything else (exact comparison).
QString severityColor(const QString& severity);

struct ProtectionReferenceTexts {
    QString importance;
    QString commonIssues;
    QString ourSolution;
};

// The reference texts of a check title (exact comparison) in the platform's words, or nothing.
std::optional<ProtectionReferenceTexts> referenceTexts(const QString& title, const SecurityTexts& texts);

} // namespace velmora
