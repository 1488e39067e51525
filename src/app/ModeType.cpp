#include "app/ModeType.h"

namespace velmora {

QString modeTypeIcon(ModeType mode)
{
    switch (mode) {
    case ModeType::overview:
        return QStringLiteral("house");
    case ModeType::cleaning:
        return QStringLiteral("sparkles");
    case ModeType::performance:
        return QStringLiteral("speedometer");
    case ModeType::protection:
        return QStringLiteral("shield.fill");
    }
    return {};
}

QStringList ModeTypes::allCases() const
{
    QStringList out;
    for (const auto& c : kModeTypeCases)
        out << QString::fromUtf16(c.raw);
    return out;
}

QString ModeTypes::icon(const QString& rawValue) const
{
    const auto mode = fromRawValue(kModeTypeCases, rawValue);
    return mode ? modeTypeIcon(*mode) : QString();
}

} // namespace velmora
