#include "assistant/AssistantQmlTypes.h"

#include "assistant/ChatMessageListModel.h"
#include "assistant/ChatText.h"
#include "assistant/ChatViewModel.h"

#include <QQmlEngine>
#include <QtQml/qqml.h>

namespace velmora {

void registerAssistantQmlTypes()
{
    qmlRegisterSingletonType<ChatText>("Velmora", 1, 0, "ChatText",
                                       [](QQmlEngine*, QJSEngine*) -> QObject* { return new ChatText; });
    qmlRegisterUncreatableType<ChatMessageListModel>("Velmora", 1, 0, "ChatMessageListModel",
                                                     QStringLiteral("Made by a chat view model."));
    qmlRegisterUncreatableType<ChatViewModel>("Velmora", 1, 0, "ChatViewModel",
                                              QStringLiteral("A chat of one mode is made by its sheet."));
}

} // namespace velmora
