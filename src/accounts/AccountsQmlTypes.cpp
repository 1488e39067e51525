#include "accounts/AccountsQmlTypes.h"

namespace velmora {

void registerAccountsQmlTypes() {}

} // namespace velmora
