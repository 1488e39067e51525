#pragma once

// The vocabulary of the Cleaning mode: categories with their folders, scan types with the
// categories they cover, the record of one cleanable item and of one failed deletion, and the
// fixed facts per category that the assistant reports.

#include "core/RawValueEnum.h"
#include "platform/CleaningPaths.h"

#include <QObject>
#include <QString>
#include <QUuid>
#include <QtQml/qqmlregistration.h>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace velmora {

enum class CleanCategory { systemCache, userCache, logs, trash, downloads, xcode };

inline constexpr std::array<RawCase<CleanCategory>, 6> kCleanCategoryCases{{
    {CleanCategory::systemCache, u"System Cache"},
    {CleanCategory::userCache, u"User Cache"},
    {CleanCategory::logs, u"Logs"},
    {CleanCategory::trash, u"Trash"},
    {CleanCategory::downloads, u"Downloads"},
    {CleanCategory::xcode, u"Xcode"},
}};

// A meta-object namespace so QML knows the type: the screens pass the values they read from the
// vocabulary's lists (QML cannot name lower-case values).
namespace ScanTypes {
Q_NAMESPACE
QML_ELEMENT
enum class ScanType { all, quickClean, deepClean, largeFiles, oldFiles, duplicates, tempFiles };
Q_ENUM_NS(ScanType)
} // namespace ScanTypes
using ScanType = ScanTypes::ScanType;

inline constexpr std::array<RawCase<ScanType>, 7> kScanTypeCases{{
    {ScanType::all, u"All Files"},
    {ScanType::quickClean, u"Quick Clean"},
    {ScanType::deepClean, u"Deep Clean"},
    {ScanType::largeFiles, u"Large Files Only"},
    {ScanType::oldFiles, u"Old Files (30+ days)"},
    {ScanType::duplicates, u"Duplicate Files"},
    {ScanType::tempFiles, u"Temporary Files"},
}};

// The case names, for the command line ("quickClean").
inline constexpr std::array<RawCase<ScanType>, 7> kScanTypeCaseNames{{
    {ScanType::all, u"all"},
    {ScanType::quickClean, u"quickClean"},
    {ScanType::deepClean, u"deepClean"},
    {ScanType::largeFiles, u"largeFiles"},
    {ScanType::oldFiles, u"oldFiles"},
    {ScanType::duplicates, u"duplicates"},
    {ScanType::tempFiles, u"tempFiles"},
}};

inline QString rawValue(CleanCategory c) { return rawValueOf(kCleanCategoryCases, c); }
inline QString rawValue(ScanType t) { return rawValueOf(kScanTypeCases, t); }
inline std::optional<CleanCategory> cleanCategoryFrom(QStringView raw) { return fromRawValue(kCleanCategoryCases, raw); }
inline std::optional<ScanType> scanTypeFrom(QStringView raw) { return fromRawValue(kScanTypeCases, raw); }

QString categoryIcon(CleanCategory category);
QString scanTypeDescription(ScanType type);
QString scanTypeIcon(ScanType type);
std::vector<CleanCategory> scanTypeCategories(ScanType type);

// The folders of a category in scan order, built from the current home at each call.
std::vector<std::filesystem::path> categoryFolders(const CleaningPaths& paths, CleanCategory category);

struct CategoryFacts {
    QString typicalContent;
    QString regeneration;
    QString safety;
};

// Looked up by the category's display text, compared exactly; the facts of the platform this
// program runs on, or of the given adapter's platform.
std::optional<CategoryFacts> categoryFacts(QStringView displayText);
std::optional<CategoryFacts> categoryFacts(QStringView displayText, const CleaningPaths& platform);

// Which directory a scan found an item in, so a deletion can tell it is still the same one and
// not a link or another folder put in its place since.
struct FolderIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FolderIdentity&) const = default;
};

// One entry found by a scan. The path keeps the file name's bytes; the display helpers convert
// them for the screen (invalid UTF-8 becomes replacement characters there, never on disk).
struct CleanableItem {
    QUuid id = QUuid::createUuid();
    std::filesystem::path path;
    std::int64_t size = 0;
    bool isSelected = true;
    CleanCategory category = CleanCategory::systemCache;
    bool isDuplicate = false;
    std::optional<QString> duplicateGroup;
    // The copy of a duplicate group that is kept ("Original — kept"): starts unselected.
    bool isKeptCopy = false;
    // The name shown instead of the last path component, for entries found inside an
    // application's folder ("Code — Cache"); empty for none.
    QString label;
    // The directory that held the item when it was scanned; nothing for an item made by hand.
    std::optional<FolderIdentity> folder;

    std::filesystem::path name() const { return path.filename(); }
    QString displayName() const;
    QString displayPath() const;
};

struct DeletionFailure {
    QUuid id = QUuid::createUuid();
    QString itemName;
    QString itemPath;
    QString reason;
};

// The system the assistant advises for ("macOS", "Linux"): the one this program runs on, so the
// assistant never gives macOS advice on Linux.
QString systemNameForAdvice();

// A file-system name as text for the screen.
QString displayText(const std::filesystem::path& path);

} // namespace velmora
