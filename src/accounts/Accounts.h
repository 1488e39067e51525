#pragma once

#include "accounts/Backend.h"
#include "accounts/BackendConfig.h"
#include "accounts/NetworkMonitor.h"

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>

namespace velmora {

// What the account screens work on: the one backend client, the terms page and the watch on
// reachability. The program's main builds one and hands it to the window, which hands it to every
// account view model it makes; a test builds one on its own backend.
class Accounts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The program's main builds the accounts")
public:
    using NetworkMonitorFactory = std::function<std::unique_ptr<NetworkMonitor>()>;

    // The HTTP client on `config`'s server, the refresh token in the desktop keyring. It starts
    // reading the remembered session at once.
    explicit Accounts(const BackendConfig& config, QObject* parent = nullptr);
    // A client owned elsewhere, which outlives this object and every view model made on it.
    // Reachability comes from the system unless `networkMonitors` is given.
    Accounts(Backend& backend, QUrl termsUrl, NetworkMonitorFactory networkMonitors = {}, QObject* parent = nullptr);
    ~Accounts() override;

    Backend& backend() const { return *m_backend; }
    QUrl termsUrl() const { return m_termsUrl; }
    // A new watch for one sign-in session.
    std::unique_ptr<NetworkMonitor> makeNetworkMonitor() const;

private:
    std::unique_ptr<Backend> m_owned;
    Backend* m_backend;
    QUrl m_termsUrl;
    NetworkMonitorFactory m_networkMonitors;
};

} // namespace velmora
