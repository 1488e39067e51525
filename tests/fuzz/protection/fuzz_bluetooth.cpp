// Any Bluetooth preferences text: every pairing has a name and an address, and the name carries
// no quote or semicolon at its ends.
#include "platform/darwin/DarwinSecurityParsers.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const velmora::BluetoothPairing& p : velmora::parseBluetoothPreferences(text)) {
        if (p.name.isEmpty() || p.address.isEmpty())
            __builtin_trap();
        for (QChar end : {p.name.front(), p.name.back()}) {
            if (end == u'"' || end == u';')
                __builtin_trap();
        }
    }
    return 0;
}
