#pragma once

namespace velmora {

// Registers the account view models with QML (module "Velmora"). The backend client itself is
// configured by the app's entry through AccountsServices::configureBackend().
void registerAccountsQmlTypes();

} // namespace velmora
