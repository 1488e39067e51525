#pragma once

// Readers of `system_profiler <data type> -json` text. Pure functions: any text in, a record out;
// a report that is empty, not JSON or of the wrong shape gives the reader's whole-report default,
// a field of the wrong type counts as missing and gives that field's default.

#include "platform/SystemFacts.h"

#include <QList>
#include <QString>

namespace velmora::darwin {

QList<GraphicsAdapterInfo> parseGraphicsAdapters(const QString& report);
QList<DisplayDetails> parseDisplays(const QString& report);
StorageDeviceInfo parseStorageDevice(const QString& report);
// `physicalMemoryBytes` fills the whole-report default ("16 GB" for 2^34 bytes).
MemoryModuleInfo parseMemoryModules(const QString& report, quint64 physicalMemoryBytes);
BluetoothControllerInfo parseBluetoothController(const QString& report);
USBTreeInfo parseUSBTree(const QString& report);

} // namespace velmora::darwin
