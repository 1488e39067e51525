#include "assistant/AssistantQmlTypes.h"

#include "assistant/ChatMessageListModel.h"
#include "assistant/ChatText.h"

#include <QQmlEngine>
#include <QtQml/qqml.h>

namespace velmora {

void registerAssistantQmlTypes()
{
    qmlRegisterSingletonType<ChatText>("Velmora", 1, 0, "ChatText",
                                       [](QQmlEngine*, QJSEngine*) -> QObject* { return new ChatText; });
    qmlRegisterUncreatableType<ChatMessageListModel>("Velmora", 1, 0, "ChatMessageListModel",
                                                     QStringLiteral("Made by a chat view model."));
}

} // namespace velmora
