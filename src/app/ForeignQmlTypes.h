#pragma once

// Types declared to QML from here because their own headers do not declare themselves: the chat
// view models (each made by its chat sheet) and Qt's item model base, which qmllint needs to see
// that the list models are QObjects.

#include "cleaning/FileChatViewModel.h"
#include "cleaning/GeneralScanChatViewModel.h"
#include "performance/PerformanceChatSession.h"
#include "protection/ProtectionChatSession.h"

#include <QAbstractItemModel>
#include <QtQml/qqml.h>

namespace velmora {

struct AbstractItemModelForeign {
    Q_GADGET
    QML_FOREIGN(QAbstractItemModel)
    QML_ANONYMOUS
};

struct FileChatViewModelForeign {
    Q_GADGET
    QML_FOREIGN(velmora::FileChatViewModel)
    QML_NAMED_ELEMENT(FileChatViewModel)
};

struct GeneralScanChatViewModelForeign {
    Q_GADGET
    QML_FOREIGN(velmora::GeneralScanChatViewModel)
    QML_NAMED_ELEMENT(GeneralScanChatViewModel)
};

struct PerformanceChatSessionForeign {
    Q_GADGET
    QML_FOREIGN(velmora::PerformanceChatSession)
    QML_NAMED_ELEMENT(PerformanceChatSession)
};

struct ProtectionChatSessionForeign {
    Q_GADGET
    QML_FOREIGN(velmora::ProtectionChatSession)
    QML_NAMED_ELEMENT(ProtectionChatSession)
};

} // namespace velmora
