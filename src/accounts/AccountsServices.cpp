/*
 * Holds the app's one backend client in a function-local static singleton. The default client is
 * created on demand, parented to the application object and watched through a QPointer, so
 * backend() builds a new one if Qt deletes it. setBackend() deletes the default client and
 * installs one owned elsewhere.
 */
#include "accounts/AccountsServices.h"

#include "accounts/HttpBackend.h"
#include "accounts/KeychainTokenStore.h"

#include <QCoreApplication>

namespace velmora {

AccountsServices::AccountsServices() : m_config(BackendConfig::fromBuildAndEnvironment())
{
    networkMonitorFactory = [] { return std::make_unique<SystemNetworkMonitor>(); };
}

AccountsServices& AccountsServices::instance()
{
    static AccountsServices services;
    return services;
}

void AccountsServices::configureBackend()
{
    // Returns early while a client installed from outside exists, or while the default client is
    // still alive.
    if (m_backend && (!m_ownedIsDefault || m_owned))
        return;
    m_config = BackendConfig::fromBuildAndEnvironment();
    const QUrl base = m_config.backendUrl;
    auto store = std::make_unique<KeychainTokenStore>(base.toString());
    auto* client = new HttpBackend(base, std::move(store), QCoreApplication::instance());
    client->start();
    m_backend = client;
    m_owned = client;
    m_ownedIsDefault = true;
}

Backend* AccountsServices::backend()
{
    if (!m_backend || (m_ownedIsDefault && !m_owned))
        configureBackend();
    return m_backend;
}

void AccountsServices::setBackend(Backend* backend)
{
    // Deleting through the QPointer is a no-op once the default is gone. A nullptr argument leaves
    // m_backend empty, so the next backend() call builds the default again.
    delete m_owned.data();
    m_ownedIsDefault = false;
    m_backend = backend;
}

} // namespace velmora
