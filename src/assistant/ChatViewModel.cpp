#include "assistant/ChatViewModel.h"

namespace velmora {

ChatViewModel::ChatViewModel(QObject* parent) : QObject(parent), m_chat(this)
{
    connect(&m_chat, &ChatConversation::userInputChanged, this, &ChatViewModel::userInputChanged);
    connect(&m_chat, &ChatConversation::isRespondingChanged, this, &ChatViewModel::isRespondingChanged);
}

void ChatViewModel::send()
{
    m_chat.sendMessage();
}

void ChatViewModel::stop()
{
    m_chat.stop();
}

void ChatViewModel::setSubject(ChatSubject subject)
{
    m_subject = std::move(subject);
    emit subjectChanged();
}

} // namespace velmora
