#pragma once

#include "accounts/Backend.h"
#include "accounts/BackendConfig.h"
#include "accounts/NetworkMonitor.h"

#include <QPointer>
#include <functional>
#include <memory>

namespace velmora {

// The one backend client of the app and what the account view models are built on. The app's
// entry configures it before any window exists; tests install a fake instead.
class AccountsServices {
public:
    static AccountsServices& instance();

    // Creates the HTTP client from the build-time address (or VELMORA_BACKEND_URL), with the
    // refresh token in the keyring, and starts reading the remembered session. Idempotent.
    void configureBackend();

    // The configured client; configures the default one on first use if nobody did.
    Backend* backend();
    // Installs a client owned elsewhere (tests); nullptr returns to the default.
    void setBackend(Backend* backend);
    bool hasBackend() const { return m_backend != nullptr; }

    QUrl termsUrl() const { return m_config.termsUrl; }
    void setTermsUrl(const QUrl& url) { m_config.termsUrl = url; }

    std::function<std::unique_ptr<NetworkMonitor>()> networkMonitorFactory;

private:
    AccountsServices();
    BackendConfig m_config;
    QPointer<QObject> m_owned; // the default client, a child of the application object
    Backend* m_backend = nullptr;
    bool m_ownedIsDefault = false;
};

} // namespace velmora
