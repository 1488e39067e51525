#pragma once

// The Cleaning vocabulary for the screens: scan types with their icons and descriptions,
// category icons, and sizes written in the file style.

#include "cleaning/CleaningTypes.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace velmora {

class CleaningVocabulary : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(CleaningTypes)
    QML_SINGLETON
    // [{type, title, icon, description}] in declaration order.
    Q_PROPERTY(QVariantList scanTypes READ scanTypes CONSTANT)
public:
    using QObject::QObject;
    QVariantList scanTypes() const;
    Q_INVOKABLE QString scanTypeIcon(velmora::ScanTypes::ScanType type) const;
    Q_INVOKABLE QString scanTypeTitle(velmora::ScanTypes::ScanType type) const;
    Q_INVOKABLE QString categoryIcon(const QString& category) const;
    Q_INVOKABLE QString formatFileSize(qint64 bytes) const;
};

} // namespace velmora
