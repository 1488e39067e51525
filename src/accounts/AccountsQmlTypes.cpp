/*
 * Registers the four account view-model types under the QML import "Velmora" 1.0 so QML can create
 * them by name. It must run before any QML that uses them is loaded.
 */
#include "accounts/AccountsQmlTypes.h"

#include "accounts/ForgotPasswordState.h"
#include "accounts/LogInViewModel.h"
#include "accounts/RegisterViewModel.h"
#include "accounts/SidebarViewModel.h"

#include <QtQml/qqml.h>

namespace velmora {

void registerAccountsQmlTypes()
{
    qmlRegisterType<LogInViewModel>("Velmora", 1, 0, "LogInViewModel");
    qmlRegisterType<RegisterViewModel>("Velmora", 1, 0, "RegisterViewModel");
    qmlRegisterType<ForgotPasswordState>("Velmora", 1, 0, "ForgotPasswordState");
    qmlRegisterType<SidebarViewModel>("Velmora", 1, 0, "SidebarViewModel");
}

} // namespace velmora
