#pragma once

// What every chat of the app does the same way: the message list, the input text, the
// "responding" flag and the session, and sending a message: trim the input, ignore it when blank
// or when there is no session yet, append it as a "User" message, clear the input, ask the
// session, and append the answer (or "Sorry, I encountered an error: " and the reason) as an
// "Assistant" message when it arrives. The answer's message appears with its first words and grows
// as the rest streams in; its final text replaces it when the answer ends (an error's text too,
// so each send ends in exactly one "Assistant" message). An answer the server cut off carries the
// note kCutShortNote, one the server broke off keeps what had arrived with kBrokenOffNote; stop()
// ends the running answers, keeping what had arrived. While the server loads its model,
// loadingModel() is true. A send does not
// wait for an earlier one: each answer is appended when it comes. The chat view models of the
// three modes wrap one of these under their own property names.

#include "assistant/ChatMessageListModel.h"
#include "assistant/LanguageModelSession.h"

#include <QObject>
#include <QPointer>

namespace velmora {

inline constexpr char16_t kUserRole[] = u"User";
inline constexpr char16_t kAssistantRole[] = u"Assistant";
inline constexpr char16_t kCutShortNote[] = u"This answer was cut short: the model reached its length limit.";
inline constexpr char16_t kStoppedNote[] = u"Stopped.";
inline constexpr char16_t kBrokenOffNote[] =
    u"This answer was cut off: the model server stopped sending it before the end.";
inline constexpr char16_t kLoadingModelText[] = u"Loading the model…";

class ChatConversation : public QObject {
    Q_OBJECT
public:
    explicit ChatConversation(QObject* parent = nullptr);

    ChatMessageListModel* messages() { return &m_messages; }
    const QList<ChatLine>& lines() const { return m_messages.lines(); }

    const QString& userInput() const { return m_userInput; }
    void setUserInput(const QString& text);
    bool isResponding() const { return m_isResponding; }
    // The server is loading its model for a pending answer.
    bool loadingModel() const { return m_loadingModel; }
    LanguageModelSession* session() const { return m_session; }

    // Starts the conversation afresh: no messages, a new session with these instructions and
    // tools (an earlier session and its pending answers are dropped).
    void restart(SessionBrief brief);
    void appendAssistant(const QString& text);
    void sendMessage();
    // Ends every running answer now (the sheets' "Stop").
    void stop();

signals:
    void userInputChanged();
    void isRespondingChanged();
    void loadingModelChanged();

private:
    void setResponding(bool responding);
    void setLoadingModel(bool loading);

    ChatMessageListModel m_messages;
    QString m_userInput;
    bool m_isResponding = false;
    bool m_loadingModel = false;
    QPointer<LanguageModelSession> m_session;
};

} // namespace velmora
