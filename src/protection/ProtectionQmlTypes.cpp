/*
 * Registers the protection types with QML under the module "Velmora" 1.0 and installs the default
 * factory for the protection view model in AppServices. The view model and both list models can't
 * be created from QML, so QML only uses instances it is handed; the chat session can be created
 * there. The factory is only set when none is present, so one installed earlier stays.
 */
#include "protection/ProtectionQmlTypes.h"

#include "core/AppServices.h"
#include "protection/MachineSecurityFacts.h"
#include "protection/ProtectionChatSession.h"
#include "protection/ProtectionListModels.h"
#include "protection/ProtectionViewModel.h"

#include <QtQml/qqml.h>

namespace velmora {

void registerProtectionQmlTypes()
{
    qmlRegisterUncreatableType<ProtectionViewModel>("Velmora", 1, 0, "ProtectionViewModel", "made by the main window");
    qmlRegisterUncreatableType<ProtectionCheckListModel>("Velmora", 1, 0, "ProtectionCheckListModel", "owned by the view model");
    qmlRegisterUncreatableType<ProtectionThreatListModel>("Velmora", 1, 0, "ProtectionThreatListModel", "owned by the view model");
    // The only type here that QML may create directly.
    qmlRegisterType<ProtectionChatSession>("Velmora", 1, 0, "ProtectionChatSession");
    // A window test may have installed a view model on fake facts already.
    if (!AppServices::instance().protectionViewModel) {
        // The factory builds a view model over the facts from makeMachineSecurityFacts and hands
        // it the caller's parent object.
        AppServices::instance().protectionViewModel = [](QObject* parent) -> QObject* {
            return new ProtectionViewModel(makeMachineSecurityFacts(), parent);
        };
    }
}

} // namespace velmora
