/*
 * Builds the accounts object on one of two backends: an HTTP client it creates, starts and owns,
 * or a backend owned by the caller. m_backend points at whichever is used. Network monitors come
 * from the given factory when one is set, and from the system otherwise.
 */
#include "accounts/Accounts.h"

#include "accounts/HttpBackend.h"
#include "accounts/KeychainTokenStore.h"

namespace velmora {

namespace {
// The refresh token is kept in a keychain store named by the base URL's text, and the client has
// started before the constructor returns.
std::unique_ptr<HttpBackend> startedClient(const QUrl& base)
{
    auto client = std::make_unique<HttpBackend>(base, std::make_unique<KeychainTokenStore>(base.toString()));
    client->start();
    return client;
}
} // namespace

Accounts::Accounts(const BackendConfig& config, QObject* parent)
    : QObject(parent), m_owned(startedClient(config.backendUrl)), m_backend(m_owned.get()), m_termsUrl(config.termsUrl)
{
}

Accounts::Accounts(Backend& backend, QUrl termsUrl, NetworkMonitorFactory networkMonitors, QObject* parent)
    : QObject(parent), m_backend(&backend), m_termsUrl(std::move(termsUrl)), m_networkMonitors(std::move(networkMonitors))
{
}

Accounts::~Accounts() = default;

std::unique_ptr<NetworkMonitor> Accounts::makeNetworkMonitor() const
{
    if (m_networkMonitors)
        return m_networkMonitors();
    return std::make_unique<SystemNetworkMonitor>();
}

} // namespace velmora
