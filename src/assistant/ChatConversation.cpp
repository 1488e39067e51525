#include "assistant/ChatConversation.h"

namespace velmora {

ChatConversation::ChatConversation(QObject* parent) : QObject(parent), m_messages(this) {}

void ChatConversation::setUserInput(const QString& text)
{
    if (text == m_userInput)
        return;
    m_userInput = text;
    emit userInputChanged();
}

void ChatConversation::setResponding(bool responding)
{
    if (responding == m_isResponding)
        return;
    m_isResponding = responding;
    emit isRespondingChanged();
}

void ChatConversation::restart(const QString& instructions, LanguageModelSession::Tools tools)
{
    m_messages.clear();
    delete m_session.data();
    m_session = new LanguageModelSession(LanguageModel::defaultModel(), std::move(tools), instructions, this);
    // The old session's pending answers will never come; do not leave the indicator spinning.
    setResponding(false);
}

void ChatConversation::appendAssistant(const QString& text)
{
    m_messages.append(ChatLine{QUuid::createUuid(), QString::fromUtf16(kAssistantRole), text});
}

void ChatConversation::sendMessage()
{
    const QString text = m_userInput.trimmed();
    if (text.isEmpty() || !m_session)
        return;
    m_messages.append(ChatLine{QUuid::createUuid(), QString::fromUtf16(kUserRole), text});
    setUserInput(QString());
    setResponding(true);
    m_session->respond(text, this, [this](const LanguageModelResponse& response) {
        if (response.ok)
            appendAssistant(response.content);
        else
            appendAssistant(QStringLiteral("Sorry, I encountered an error: ") + response.errorDescription);
        setResponding(false);
    });
}

} // namespace velmora
