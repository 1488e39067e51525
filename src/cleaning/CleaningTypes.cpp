#include "cleaning/CleaningTypes.h"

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
    return paths.folders(static_cast<CleaningArea>(static_cast<int>(category)));
}

std::optional<CategoryFacts> categoryFacts(QStringView displayText, FactsPlatform platform)
{
    struct Row {
        const char16_t* display;
        CategoryFacts facts;
    };
    static const Row rows[] = {
        {u"System Cache",
         {"Application cache files, temporary data", "Automatically recreated by apps", "Generally safe to delete"}},
        {u"User Cache",
         {"User-specific app data and caches", "Recreated on next app launch", "Usually safe, may lose some app preferences"}},
        {u"Logs", {"System and application log files", "New logs created automatically", "Safe to delete"}},
        {u"Trash",
         {"User-deleted files awaiting permanent removal", "Cannot be recovered after deletion",
          "Safe to empty, but files are gone forever"}},
        {u"Downloads",
         {"User downloaded files", "Must be re-downloaded if needed", "Review carefully - may contain important files"}},
        {u"Xcode",
         {"Build artifacts, device support, archives", "DerivedData rebuilds automatically, Archives do not",
          "DerivedData safe, Archives keep if distributing apps"}},
    };
    // On Linux "User Cache" holds only the cache folders found inside applications' folders and
    // "Logs" only log files and log folders in the home folder, so their facts say that.
    static const Row linuxRows[] = {
        {u"User Cache",
         {"Cache folders that applications keep inside their own folders (browser and Electron caches, Flatpak "
          "application caches, cache folders of application data)",
          "Recreated by the application when it needs them",
          "Safe to delete; the applications' own data and settings are never listed"}},
        {u"Logs",
         {"Log files and log folders of applications in your home folder", "New logs created automatically",
          "Safe to delete"}},
    };
    if (platform == FactsPlatform::linuxSystem) {
        for (const Row& row : linuxRows) {
            if (displayText == QStringView(row.display))
                return row.facts;
        }
    }
    for (const Row& row : rows) {
        if (displayText == QStringView(row.display))
            return row.facts;
    }
    return std::nullopt;
}

std::optional<CategoryFacts> categoryFacts(QStringView displayText)
{
#ifdef __APPLE__
    return categoryFacts(displayText, FactsPlatform::darwinSystem);
#else
    return categoryFacts(displayText, FactsPlatform::linuxSystem);
#endif
}

QString systemNameForAdvice()
{
#ifdef __APPLE__
    return QStringLiteral("macOS");
#else
    return QStringLiteral("Linux");
#endif
}

QString displayText(const std::filesystem::path& path)
{
    return QString::fromUtf8(path.native().data(), static_cast<qsizetype>(path.native().size()));
}

QString CleanableItem::displayName() const
{
    if (!label.isEmpty())
        return label;
    return displayText(name());
}

QString CleanableItem::displayPath() const
{
    return displayText(path);
}

} // namespace velmora
