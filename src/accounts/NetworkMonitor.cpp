/*
 * Turns QNetworkInformation reachability into pathUpdated reports, loading a backend with
 * reachability support when none is loaded yet.
 */
#include "accounts/NetworkMonitor.h"

#include <QNetworkInformation>
#include <QTimer>

namespace velmora {

namespace {
// Only Disconnected counts as unusable: Unknown, Local, Site and Online all report true.
bool satisfied(QNetworkInformation::Reachability r)
{
    return r != QNetworkInformation::Reachability::Disconnected;
}
} // namespace

void SystemNetworkMonitor::start()
{
    QNetworkInformation* info = QNetworkInformation::instance();
    if (!info && QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        info = QNetworkInformation::instance();
    if (info && info->supports(QNetworkInformation::Feature::Reachability)) {
        connect(info, &QNetworkInformation::reachabilityChanged, this,
                [this](QNetworkInformation::Reachability r) { emit pathUpdated(satisfied(r)); });
        const bool now = satisfied(info->reachability());
        // Queued to the event loop so the first report arrives after start() returns, even though
        // the state is read at once.
        QTimer::singleShot(0, this, [this, now] { emit pathUpdated(now); });
        return;
    }
    QTimer::singleShot(0, this, [this] { emit pathUpdated(true); });
}

} // namespace velmora
