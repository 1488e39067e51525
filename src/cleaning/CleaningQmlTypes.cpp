/*
 * Registers the cleaning types in the Velmora 1.0 QML module and, unless something else got there
 * first, installs the factory that builds the window's CleaningViewModel. The view model and the
 * item list can only be read from QML. The vocabulary is the singleton named CleaningTypes, and
 * both chat view models can be created directly.
 */
#include "cleaning/CleaningQmlTypes.h"

#include "cleaning/CleaningViewModel.h"
#include "cleaning/CleaningVocabulary.h"
#include "cleaning/FileChatViewModel.h"
#include "cleaning/GeneralScanChatViewModel.h"
#include "core/AppServices.h"

#include <QtQml/qqml.h>

namespace velmora {

void registerCleaningQmlTypes()
{
    qmlRegisterUncreatableType<CleaningViewModel>("Velmora", 1, 0, "CleaningViewModel",
                                                  QStringLiteral("The window owns the cleaning view model"));
    qmlRegisterUncreatableType<CleaningItemListModel>("Velmora", 1, 0, "CleaningItemListModel",
                                                      QStringLiteral("Read from CleaningViewModel.cleanableItems"));
    // This callback builds a new CleaningVocabulary whenever an engine asks for the singleton.
    qmlRegisterSingletonType<CleaningVocabulary>("Velmora", 1, 0, "CleaningTypes",
                                                 [](QQmlEngine*, QJSEngine*) -> QObject* { return new CleaningVocabulary; });
    qmlRegisterType<FileChatViewModel>("Velmora", 1, 0, "FileChatViewModel");
    qmlRegisterType<GeneralScanChatViewModel>("Velmora", 1, 0, "GeneralScanChatViewModel");
    // A test may have installed its own factory before the window loads.
    if (!AppServices::instance().cleaningViewModel) {
        // Each view model the factory makes uses the object CleaningFileSystem::shared() returns
        // and receives the caller's parent.
        AppServices::instance().cleaningViewModel = [](QObject* parent) -> QObject* {
            return new CleaningViewModel(CleaningFileSystem::shared(), parent);
        };
    }
}

} // namespace velmora
