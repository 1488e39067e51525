#pragma once

// The window's QML modules are static plugins: an executable that loads the window includes this
// once, so the linker keeps each module's type registration.

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(VelmoraPlugin)
Q_IMPORT_QML_PLUGIN(Velmora_AssistantPlugin)
Q_IMPORT_QML_PLUGIN(Velmora_AccountsPlugin)
Q_IMPORT_QML_PLUGIN(Velmora_CleaningPlugin)
Q_IMPORT_QML_PLUGIN(Velmora_PerformancePlugin)
Q_IMPORT_QML_PLUGIN(Velmora_ProtectionPlugin)
Q_IMPORT_QML_PLUGIN(Velmora_MachinePlugin)
Q_IMPORT_QML_PLUGIN(Velmora_OverviewPlugin)
Q_IMPORT_QML_PLUGIN(Velmora_Cleaning_ItemsPlugin)
Q_IMPORT_QML_PLUGIN(Velmora_Performance_ItemsPlugin)
