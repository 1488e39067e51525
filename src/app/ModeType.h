#pragma once

#include "core/RawValueEnum.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace velmora {

enum class ModeType { overview, cleaning, performance, protection };

inline constexpr std::array<RawCase<ModeType>, 4> kModeTypeCases{{
    {ModeType::overview, u"Overview"},
    {ModeType::cleaning, u"Cleaning"},
    {ModeType::performance, u"Performance"},
    {ModeType::protection, u"Protection"},
}};

QString modeTypeIcon(ModeType mode);

// The mode vocabulary for the screens, which identify a mode by its raw value.
class ModeTypes : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QStringList allCases READ allCases CONSTANT)
public:
    using QObject::QObject;
    QStringList allCases() const;
    Q_INVOKABLE QString icon(const QString& rawValue) const;
};

} // namespace velmora
