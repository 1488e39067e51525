#include "cleaning/FileSizeFormat.h"

#include <array>

namespace velmora {

namespace {
__extension__ typedef unsigned __int128 Wide;
} // namespace

QString formatFileSize(std::int64_t bytes)
{
    if (bytes == 0) {
#ifdef __APPLE__
        return QStringLiteral("Zero KB");
#else
        return QStringLiteral("0 bytes"); // a Linux desktop's (GLib's) words for nothing
#endif
    }
    const QString sign = bytes < 0 ? QStringLiteral("-") : QString();
    // Magnitude without overflow for the most negative value.
    const Wide value = bytes < 0 ? static_cast<Wide>(-(bytes + 1)) + 1
                                              : static_cast<Wide>(bytes);
    if (value == 1)
        return sign + QStringLiteral("1 byte");
    if (value < 1000)
        return sign + QString::number(static_cast<qulonglong>(value)) + QStringLiteral(" bytes");

    struct Unit {
        const char* name;
        int decimals;
    };
    static constexpr std::array<Unit, 6> units{{{"KB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}, {"EB", 2}}};
    Wide divisor = 1000;
    for (std::size_t u = 0; u < units.size(); ++u, divisor *= 1000) {
        Wide scale = 1;
        for (int d = 0; d < units[u].decimals; ++d)
            scale *= 10;
        // Rounded half up, in units of 10^-decimals of this unit.
        const Wide scaled = (value * scale + divisor / 2) / divisor;
        if (scaled >= 1000 * scale && u + 1 < units.size())
            continue;
        const auto whole = static_cast<qulonglong>(scaled / scale);
        auto fraction = static_cast<qulonglong>(scaled % scale);
        int digits = units[u].decimals;
        while (digits > 0 && fraction % 10 == 0) {
            fraction /= 10;
            --digits;
        }
        QString text = QString::number(whole);
        if (digits > 0)
            text += QLatin1Char('.') + QString::number(fraction).rightJustified(digits, QLatin1Char('0'));
        return sign + text + QLatin1Char(' ') + QLatin1String(units[u].name);
    }
    return {};
}

} // namespace velmora
