// Any USB text report: every device has a name.
#include "platform/darwin/DarwinSecurityParsers.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const velmora::USBDeviceEntry& d : velmora::parseUSBReport(text)) {
        if (d.name.isEmpty())
            __builtin_trap();
    }
    return 0;
}
