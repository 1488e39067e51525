/*
 * Turns the cleaning vocabulary into text and data: icon and description names, the categories
 * each scan type covers, folder and fact lookups through the platform adapter, and an item's path
 * as screen text, JSON or a URI. Lookups convert CleanCategory to CleaningArea by integer value,
 * so both enums must list their cases in the same order. Paths keep their native bytes throughout.
 * Only the display text can lose bytes, and toJson adds a percent-encoded URI when the bytes are
 * not valid UTF-8.
 */
#include "cleaning/CleaningTypes.h"

#include "cleaning/FileSizeFormat.h"

#include <QStringDecoder>

namespace velmora {

QString categoryIcon(CleanCategory category)
{
    switch (category) {
    case CleanCategory::systemCache:
        return QStringLiteral("externaldrive");
    case CleanCategory::userCache:
        return QStringLiteral("person.crop.circle");
    case CleanCategory::logs:
        return QStringLiteral("doc.text");
    case CleanCategory::trash:
        return QStringLiteral("trash");
    case CleanCategory::downloads:
        return QStringLiteral("arrow.down.circle");
    case CleanCategory::xcode:
        return QStringLiteral("hammer");
    }
    // This is reached only for a value outside the enumerators, which gets an empty name.
    return {};
}

QString scanTypeDescription(ScanType type)
{
    switch (type) {
    case ScanType::all:
        return QStringLiteral("Scan all categories and show everything");
    case ScanType::quickClean:
        return QStringLiteral("Caches, logs, and trash - safe to delete");
    case ScanType::deepClean:
        return QStringLiteral("Everything including downloads and old files");
    case ScanType::largeFiles:
        return QStringLiteral("Files larger than 100 MB");
    case ScanType::oldFiles:
        return QStringLiteral("Files not modified in last 30 days");
    case ScanType::duplicates:
        return QStringLiteral("Find duplicate files by content hash");
    case ScanType::tempFiles:
        return QStringLiteral("Temporary and cache files only");
    }
    return {};
}

QString scanTypeIcon(ScanType type)
{
    switch (type) {
    case ScanType::all:
        return QStringLiteral("scope");
    case ScanType::quickClean:
        return QStringLiteral("bolt.fill");
    case ScanType::deepClean:
        return QStringLiteral("arrow.down.circle.fill");
    case ScanType::largeFiles:
        return QStringLiteral("doc.fill.badge.ellipsis");
    case ScanType::oldFiles:
        return QStringLiteral("clock.fill");
    case ScanType::duplicates:
        return QStringLiteral("doc.on.doc.fill");
    case ScanType::tempFiles:
        return QStringLiteral("trash.fill");
    }
    return {};
}

std::vector<CleanCategory> scanTypeCategories(ScanType type)
{
    using C = CleanCategory;
    // Each scan type maps to a fixed list of categories; a category missing from a type's list is
    // never returned for that type.
    switch (type) {
    case ScanType::all:
    case ScanType::deepClean:
    case ScanType::largeFiles:
        return {C::systemCache, C::userCache, C::logs, C::trash, C::downloads, C::xcode};
    case ScanType::quickClean:
        return {C::systemCache, C::userCache, C::logs, C::trash};
    case ScanType::oldFiles:
        return {C::downloads, C::logs, C::userCache};
    case ScanType::duplicates:
        return {C::downloads, C::userCache};
    case ScanType::tempFiles:
        return {C::systemCache, C::userCache, C::logs};
    }
    return {};
}

std::vector<std::filesystem::path> categoryFolders(const CleaningPaths& paths, CleanCategory category)
{
    // The category is converted by integer value, so userCache, the second case, asks the adapter
    // for area 1.
    return paths.folders(static_cast<CleaningArea>(static_cast<int>(category)));
}

std::optional<CategoryFacts> categoryFacts(QStringView displayText, const CleaningPaths& platform)
{
    const auto category = cleanCategoryFrom(displayText);
    // The match is exact, so "user cache" or any other unknown text gives no facts.
    if (!category)
        return std::nullopt;
    const CategoryWording words = platform.categoryWording(static_cast<CleaningArea>(static_cast<int>(*category)));
    return CategoryFacts{QString::fromStdString(words.typicalContent), QString::fromStdString(words.regeneration),
                         QString::fromStdString(words.safety)};
}

std::optional<CategoryFacts> categoryFacts(QStringView displayText)
{
    return categoryFacts(displayText, platformCleaningPaths());
}

QString systemNameForAdvice()
{
    return QString::fromStdString(platformCleaningPaths().wording().systemName);
}

QString displayText(const std::filesystem::path& path)
{
    // The native bytes are read as UTF-8; invalid sequences become replacement characters in this
    // text only, and the path itself stays unchanged.
    return QString::fromUtf8(path.native().data(), static_cast<qsizetype>(path.native().size()));
}

QString CleanableItem::displayName() const
{
    // A label, such as one for an entry inside an application's folder, takes priority over the
    // file name.
    if (!label.isEmpty())
        return label;
    return displayText(name());
}

QString CleanableItem::displayPath() const
{
    return displayText(path);
}

QString CleanableItem::sizeText() const
{
    return formatFileSize(size);
}

QString CleanableItem::categoryText() const
{
    return rawValue(category);
}

QString CleanableItem::categoryIconName() const
{
    return categoryIcon(category);
}

namespace {

bool isValidUtf8(const std::string& text)
{
    // Because the decoder is stateless, one call judges the whole string, and a sequence cut off
    // at the end counts as an error instead of waiting for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    // The decoded text is thrown away; only the error flag decides the result.
    return !decoder.hasError();
}

} // namespace

QJsonObject CleanableItem::toJson() const
{
    // An absent duplicateGroup is written as JSON null, so every item carries the same keys.
    QJsonObject object{
        {"name", displayName()},
        {"path", displayPath()},
        {"size", static_cast<qint64>(size)},
        {"category", rawValue(category)},
        {"isSelected", isSelected},
        {"isDuplicate", isDuplicate},
        {"duplicateGroup", duplicateGroup ? QJsonValue(*duplicateGroup) : QJsonValue(QJsonValue::Null)},
        {"isKeptCopy", isKeptCopy},
    };
    // The URI keeps the bytes and is accepted back wherever the command line takes a path.
    if (!isValidUtf8(path.native()))
        object.insert("pathUri", pathUri(path));
    return object;
}

DeletionFailure DeletionFailure::of(const CleanableItem& item, QString reason)
{
    // Only display texts are copied, so a failure holds text and not the original path bytes.
    DeletionFailure failure;
    failure.itemName = item.displayName();
    failure.itemPath = item.displayPath();
    failure.reason = std::move(reason);
    return failure;
}

QJsonObject DeletionFailure::toJson() const
{
    return QJsonObject{{"name", itemName}, {"path", itemPath}, {"reason", reason}};
}

QString pathUri(const std::filesystem::path& path)
{
    const QByteArray bytes = QByteArray::fromStdString(path.native());
    // Letters, digits, '-', '.', '_', '~' and '/' pass through unchanged; a space becomes %20 and
    // the byte 0xFF becomes %FF. The output is pure ASCII, so fromLatin1 reads it without loss.
    return QStringLiteral("file://") + QString::fromLatin1(bytes.toPercentEncoding("/"));
}

} // namespace velmora
