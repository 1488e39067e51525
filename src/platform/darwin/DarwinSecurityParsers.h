#pragma once

// Pure parsers of the macOS outputs the security checks read: one line of the TCP listener
// listing, the plain-text USB report and the Bluetooth preferences text.

#include "platform/SecurityFacts.h"

#include <optional>

namespace velmora {

// The application firewall's state as `defaults` reports it.
enum class FirewallState { unknown, disabled, enabled };

// One listening TCP socket, every field as printed by the listing command.
struct TCPListener {
    QString pid;
    QString command;
    QString port;
    bool operator==(const TCPListener&) const = default;
};

// "pid command name" as printed by the listener listing; nothing when fewer than three parts.
std::optional<TCPListener> parseListenerLine(const QString& line);

// Every listener line of the listing that parses, in order.
QList<TCPListener> parseListenerLines(const QString& output);

// Devices of `system_profiler SPUSBDataType` (plain text), in report order.
QList<USBDeviceEntry> parseUSBReport(const QString& report);

// Paired devices of `defaults read /Library/Preferences/com.apple.Bluetooth`, in text order.
QList<BluetoothPairing> parseBluetoothPreferences(const QString& text);

} // namespace velmora
