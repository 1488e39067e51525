// Feeds arbitrary text to every system-report reader; any crash, sanitizer report or hang is a fault.

#include "platform/darwin/DarwinSystemReports.h"

#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    using namespace velmora::darwin;
    parseGraphicsAdapters(text);
    parseDisplays(text);
    parseStorageDevice(text);
    parseMemoryModules(text, static_cast<quint64>(size) << 20);
    parseBluetoothController(text);
    parseUSBTree(text);
    return 0;
}
