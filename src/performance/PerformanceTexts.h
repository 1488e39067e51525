#pragma once

// What the Performance mode says on one platform, and the few ratings that differ there: the info
// panels, reference texts, finding texts, detail labels and the assistant's instructions. One table
// per platform (darwin/, linux/); the build links its own and the mode asks only this header.
// Tables are built once and never change, so they may be read from any thread.

#include <QList>
#include <QString>
#include <array>
#include <utility>

namespace velmora {

enum class FindingKind {
    cpuCritical, cpuHigh, manyProcesses,
    memoryCritical, memoryHigh, lowTotalMemory,
    startupCritical, startupMany,
    batteryCritical, batteryDegraded, batteryCycles,
    noNetwork, vpnActive,
    diskFull, diskLow,
    thermalCritical, thermalWarm,
    gpuNoHardwareApi, gpuUnknown,
    cpuVendor, fewCores,
    lowDensityDisplay, manyDisplays,
    smartFailure, smartUnverified, rotationalDrive,
    insufficientRam, ddr3Ram,
    bluetoothOff, manyBluetooth,
    manyUsb, noUsbControllers,
};
inline constexpr std::size_t kFindingKindCount = std::size_t(FindingKind::noUsbControllers) + 1;

// One finding's title, detail and question; "{name}" marks a value the rule fills in. A kind whose
// title a platform leaves empty is no finding there.
struct FindingText {
    QString title;
    QString detail;
    QString aiPrompt;
};

// The texts of one metric kind: subtitle, the info panel's two paragraphs and the assistant tool's
// three reference texts.
struct KindTexts {
    QString subtitle;
    QString measuring;
    QString impact;
    QString importance;
    QString commonIssues;
    QString ourSolution;
};

// How a fact the machine could not read, or hardware it does not have (no sensor, no display
// adapter, no USB bus, no SMART), is rated: as the worst case with findings, or neutrally.
enum class UnreadFactRating { worstCase, neutral };

struct PerformanceTexts {
    std::array<KindTexts, 14> kinds;              // in PerformanceType order
    std::array<FindingText, kFindingKindCount> findings;
    UnreadFactRating unreadFacts = UnreadFactRating::worstCase;
    double diskPoorFraction = 2.0;                // used share from which the disk rates poor (above 1: never)
    QString excellentCpuVendor;                   // a brand naming it rates excellent; empty: no rating by vendor

    // Detail keys and values the collectors show; "{name}" marks a filled-in value.
    QString osKey;
    QString cpuValue;                             // {percent}
    QString cpuDetails;                           // {percent} {cores}
    QString cpuLoadKey;                           // the temperature reading's CPU figure
    QString startupUserKey, startupSystemAgentsKey, startupSystemDaemonsKey;
    QString startupValue;                         // {count}
    QString startupDetails;                       // {count}
    QString startupManageAt;
    QString noBatteryDetails, noBatteryStatus;
    QString cycleLimitKey, cycleLimitValue;
    QString defaultVolumeName, defaultFileSystem;
    QString thermalSource;
    QString graphicsApiKey;
    QString noAdapterValue, noDisplayValue;
    QString unknownFrequency;
    QString emptyBrand;                           // shown when the processor names no brand
    QString vendorArchitecture, otherArchitecture; // when the platform does not name the architecture
    QString densityKey;                           // "Display 1 <key>"
    QString unifiedBandwidth;
    QString optimizeTip;                          // the line shown under a metric that can be optimised

    // The assistant: its opening ("You are …") and the fixed closing of its instructions.
    QString chatOpening;
    QString chatClosing;
};

// The table of the platform this program was built for.
const PerformanceTexts& platformPerformanceTexts();

// `text` with every "{name}" of `values` replaced; other braces stay as they are.
QString fillText(const QString& text, const QList<std::pair<QString, QString>>& values);

} // namespace velmora
