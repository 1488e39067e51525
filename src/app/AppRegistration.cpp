#include "app/AppRegistration.h"

#include "accounts/AccountsQmlTypes.h"
#include "assistant/AssistantQmlTypes.h"
#include "cleaning/CleaningQmlTypes.h"
#include "overview/OverviewQmlTypes.h"
#include "performance/PerformanceQmlTypes.h"
#include "protection/ProtectionQmlTypes.h"

namespace velmora {

void registerAllQmlTypes()
{
    registerAssistantQmlTypes();
    registerCleaningQmlTypes();
    registerPerformanceQmlTypes();
    registerProtectionQmlTypes();
    registerOverviewQmlTypes();
    registerAccountsQmlTypes();
}

} // namespace velmora
