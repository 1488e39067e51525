/*
 * Keeps a chat's messages and input, and drives one LanguageModelSession per restart. sendMessage
 * appends the user line. The session's grow callback then adds one assistant line, or updates it
 * as text streams in, and the final callback replaces that line's text with the outcome and a
 * note. setResponding and setLoadingModel emit their signals only on a real change, so the
 * callbacks may call them repeatedly.
 */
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

void ChatConversation::setLoadingModel(bool loading)
{
    if (loading == m_loadingModel)
        return;
    m_loadingModel = loading;
    emit loadingModelChanged();
}

void ChatConversation::restart(SessionBrief brief)
{
    m_messages.clear();
    // The old session is deleted before the new one is made; with no session yet, data() is null
    // and the delete does nothing.
    delete m_session.data();
    m_session = startSession(std::move(brief), this).release();
    connect(m_session, &LanguageModelSession::loadingModel, this, [this] { setLoadingModel(true); });
    // The old session's pending answers will never come; do not leave the indicator spinning.
    setResponding(false);
    setLoadingModel(false);
}

void ChatConversation::appendAssistant(const QString& text)
{
    m_messages.append(ChatLine{QUuid::createUuid(), QString::fromUtf16(kAssistantRole), text, {}});
}

void ChatConversation::sendMessage()
{
    const QString text = m_userInput.trimmed();
    if (text.isEmpty() || !m_session)
        return;
    m_messages.append(ChatLine{QUuid::createUuid(), QString::fromUtf16(kUserRole), text, {}});
    setUserInput(QString());
    setResponding(true);
    // The answer's message, once its first words arrived.
    auto streamed = std::make_shared<QUuid>();
    auto grow = [this, streamed](const QString& textSoFar) {
        setLoadingModel(false);
        if (streamed->isNull()) {
            *streamed = QUuid::createUuid();
            m_messages.append(ChatLine{*streamed, QString::fromUtf16(kAssistantRole), textSoFar, {}});
        } else {
            m_messages.update(*streamed, textSoFar);
        }
    };
    m_session->respond(
        text, this,
        [this, streamed](const LanguageModelResponse& response) {
            QString content = response.content;
            QString note;
            if (!response.ok && response.brokenOff && !content.isEmpty())
                note = QString::fromUtf16(kBrokenOffNote);
            else if (!response.ok)
                content = QStringLiteral("Sorry, I encountered an error: ") + response.errorDescription;
            else if (response.cutShort)
                note = QString::fromUtf16(kCutShortNote);
            else if (response.stopped)
                note = QString::fromUtf16(kStoppedNote);
            if (!streamed->isNull())
                m_messages.update(*streamed, content, note);
            else if (!(response.stopped && content.isEmpty()))
                m_messages.append(ChatLine{QUuid::createUuid(), QString::fromUtf16(kAssistantRole), content, note});
            setResponding(false);
            setLoadingModel(false);
        },
        grow);
}

void ChatConversation::stop()
{
    if (m_session)
        m_session->stop();
}

} // namespace velmora
