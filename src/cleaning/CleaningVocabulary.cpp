/*
 * Gives QML the scan types with their titles, icons and descriptions, category icons by name, and
 * formatted file sizes. Each method forwards to a free function in velmora.
 */
#include "cleaning/CleaningVocabulary.h"

#include "cleaning/CleaningTypes.h"
#include "cleaning/FileSizeFormat.h"

#include <QVariantMap>

namespace velmora {

QVariantList CleaningVocabulary::scanTypes() const
{
    QVariantList out;
    for (const ScanType t : allCasesOf(kScanTypeCases))
        out.append(QVariantMap{{"type", QVariant::fromValue(t)}, {"title", rawValue(t)}, {"icon", velmora::scanTypeIcon(t)}, {"description", scanTypeDescription(t)}});
    return out;
}

QString CleaningVocabulary::scanTypeIcon(ScanType type) const
{
    return velmora::scanTypeIcon(type);
}

QString CleaningVocabulary::scanTypeTitle(ScanType type) const
{
    return rawValue(type);
}

QString CleaningVocabulary::categoryIcon(const QString& category) const
{
    // A category name that cleanCategoryFrom does not recognise gives an empty icon string.
    const auto c = cleanCategoryFrom(category);
    return c ? velmora::categoryIcon(*c) : QString();
}

QString CleaningVocabulary::formatFileSize(qint64 bytes) const
{
    return velmora::formatFileSize(bytes);
}

} // namespace velmora
