#pragma once

#include <QObject>

namespace velmora {

// Reports whether the network path is usable. The first report comes right after start().
class NetworkMonitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void start() = 0;

signals:
    void pathUpdated(bool satisfied);
};

// Reachability from QNetworkInformation. Where the machine gives no reachability information (no
// backend plugin loads, or it answers "unknown") the path counts as usable, so that notices start.
class SystemNetworkMonitor : public NetworkMonitor {
    Q_OBJECT
public:
    using NetworkMonitor::NetworkMonitor;
    void start() override;
};

} // namespace velmora
