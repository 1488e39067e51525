#pragma once

// The listener listing both adapters read: `lsof … | awk '{print $2, $1, $9}'` lines of
// "pid command name". A pure parser, shared so neither adapter reaches into the other.

#include "platform/SecurityFacts.h"

#include <optional>

namespace velmora {

// "pid command name" as printed by the listener listing; nothing when fewer than three parts.
std::optional<TCPListener> parseListenerLine(const QString& line);

// Every listener line of the listing that parses, in order.
QList<TCPListener> parseListenerLines(const QString& output);

} // namespace velmora
