#pragma once

// Pure parsers of the macOS outputs the security checks read: one line of the TCP listener
// listing, the plain-text USB report and the Bluetooth preferences text.

#include "platform/ListenerLines.h"
#include "platform/SecurityFacts.h"

#include <optional>

namespace velmora {

// Devices of `system_profiler SPUSBDataType` (plain text), in report order.
QList<USBDeviceEntry> parseUSBReport(const QString& report);

// Paired devices of `defaults read /Library/Preferences/com.apple.Bluetooth`, in text order.
QList<BluetoothPairing> parseBluetoothPreferences(const QString& text);

} // namespace velmora
