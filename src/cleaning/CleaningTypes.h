#pragma once

// The vocabulary of the Cleaning mode: categories with their folders, scan types with the
// categories they cover, the record of one cleanable item and of one failed deletion, and the
// fixed facts per category that the assistant reports.

#include "core/RawValueEnum.h"
#include "platform/CleaningPaths.h"

#include <QJsonObject>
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
// The same record reaches every reader: the list's rows (one role per property), the file chat
// in QML, and the command line's JSON through toJson().
struct CleanableItem {
    Q_GADGET
    QML_VALUE_TYPE(cleanableItem)
    Q_PROPERTY(QString itemId READ idText CONSTANT)
    Q_PROPERTY(QString name READ displayName CONSTANT)
    Q_PROPERTY(QString path READ displayPath CONSTANT)
    Q_PROPERTY(qint64 size READ sizeBytes CONSTANT)
    Q_PROPERTY(QString sizeText READ sizeText CONSTANT)
    Q_PROPERTY(QString category READ categoryText CONSTANT)
    Q_PROPERTY(QString categoryIcon READ categoryIconName CONSTANT)
    Q_PROPERTY(bool isSelected MEMBER isSelected CONSTANT)
    Q_PROPERTY(bool isDuplicate MEMBER isDuplicate CONSTANT)
    Q_PROPERTY(QString duplicateGroup READ duplicateGroupText CONSTANT)
    Q_PROPERTY(bool isKeptCopy MEMBER isKeptCopy CONSTANT)

public:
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
    QString idText() const { return id.toString(QUuid::WithoutBraces); }
    qint64 sizeBytes() const { return size; }
    QString sizeText() const;
    QString categoryText() const;
    QString categoryIconName() const;
    QString duplicateGroupText() const { return duplicateGroup.value_or(QString()); }

    // The command line's item: name, path, size, category, selection and duplicate facts, and
    // `pathUri` when the name is not UTF-8 (JSON text cannot carry its bytes).
    QJsonObject toJson() const;
};

// An item the clean could not delete, and why.
struct DeletionFailure {
    Q_GADGET
    QML_VALUE_TYPE(deletionFailure)
    Q_PROPERTY(QString itemName MEMBER itemName CONSTANT)
    Q_PROPERTY(QString itemPath MEMBER itemPath CONSTANT)
    Q_PROPERTY(QString reason MEMBER reason CONSTANT)

public:
    QUuid id = QUuid::createUuid();
    QString itemName;
    QString itemPath;
    QString reason;

    static DeletionFailure of(const CleanableItem& item, QString reason);
    // The command line's failure: {"name", "path", "reason"}.
    QJsonObject toJson() const;
};

// The path as a `file://` URI: every byte but unreserved ones and '/' percent-encoded, so a name
// that is not UTF-8 survives a trip through text.
QString pathUri(const std::filesystem::path& path);

// The system the assistant advises for ("macOS", "Linux"): the one this program runs on, so the
// assistant never gives macOS advice on Linux.
QString systemNameForAdvice();

// A file-system name as text for the screen.
QString displayText(const std::filesystem::path& path);

} // namespace velmora
