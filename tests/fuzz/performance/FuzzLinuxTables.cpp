// Arbitrary bytes as dmidecode output and as an EDID block (monitor name, size and density).

#include "platform/linux/LinuxSystemFacts.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    velmora::parseDmidecodeMemory(QString::fromUtf8(bytes));
    velmora::edidMonitorName(bytes);
    if (const auto geometry = velmora::edidGeometry(bytes))
        velmora::edidPixelsPerInch(*geometry, geometry->widthPixels, geometry->heightPixels);
    return 0;
}
