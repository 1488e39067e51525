#pragma once

#include "platform/SystemFacts.h"

#include <QList>
#include <QString>

namespace velmora {

// This machine's IPv4 interface addresses (loopback left out) in the system's order; each
// adapter names the kind of an interface by its own naming rules.
QList<NetworkInterfaceEntry> listIPv4Interfaces(QString (*kindOf)(const QString& name));

} // namespace velmora
