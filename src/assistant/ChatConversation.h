#pragma once

// What every chat of the app does the same way: the message list, the input text, the
// "responding" flag and the session, and sending a message: trim the input, ignore it when blank
// or when there is no session yet, append it as a "User" message, clear the input, ask the
// session, and append the answer (or "Sorry, I encountered an error: " and the reason) as an
// "Assistant" message when it arrives. A send does not wait for an earlier one: each answer is
// appended when it comes. The chat view models of the three modes wrap one of these under their
// own property names.

#include "assistant/ChatMessageListModel.h"
#include "assistant/LanguageModelSession.h"

#include <QObject>
#include <QPointer>

namespace velmora {

inline constexpr char16_t kUserRole[] = u"User";
inline constexpr char16_t kAssistantRole[] = u"Assistant";

class ChatConversation : public QObject {
    Q_OBJECT
public:
    explicit ChatConversation(QObject* parent = nullptr);

    ChatMessageListModel* messages() { return &m_messages; }
    const QList<ChatLine>& lines() const { return m_messages.lines(); }

    const QString& userInput() const { return m_userInput; }
    void setUserInput(const QString& text);
    bool isResponding() const { return m_isResponding; }
    LanguageModelSession* session() const { return m_session; }

    // Starts the conversation afresh: no messages, a new session with these instructions and
    // tools (an earlier session and its pending answers are dropped).
    void restart(const QString& instructions, LanguageModelSession::Tools tools);
    void appendAssistant(const QString& text);
    void sendMessage();

signals:
    void userInputChanged();
    void isRespondingChanged();

private:
    void setResponding(bool responding);

    ChatMessageListModel m_messages;
    QString m_userInput;
    bool m_isResponding = false;
    QPointer<LanguageModelSession> m_session;
};

} // namespace velmora
