#pragma once

// The base of every chat the sheets show, under the names the chat sheet binds to: `messages`
// (the conversation as a list model), `userInput`, `isResponding`, `send()` and `stop()`, plus the
// line under the sheet's title that names what is discussed (`subjectTitle`, `subjectIcon`) and,
// where the subject has one, its status (`statusLabel`, `statusIcon`, `statusColor`, a theme colour
// name). A chat of one mode sets itself up for its subject: it restarts the conversation and sets
// the subject. GUI thread only.
//
// When its sheet opens, checkServer() looks for the model server: `serverState` is "checking",
// then "ready" (the session then uses what was found) or "missing", with `serverProblem` saying in
// plain words what is wrong (a look again from "missing" keeps that state while `checkingServer`); the sheet shows its setup card instead of the conversation while the
// server is missing, and sending waits until it is there. Before any check the state is
// "unchecked" and everything works as before.

#include "assistant/ChatConversation.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QNetworkAccessManager;

namespace velmora {

// What the sheet's header says about the subject of a chat; all empty before the chat is set up.
struct ChatSubject {
    QString title;
    QString icon;
    QString statusLabel;
    QString statusIcon;
    QString statusColor;
};

class ChatViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A chat of one mode is made by its sheet.")
    Q_PROPERTY(velmora::ChatMessageListModel* messages READ messageModel CONSTANT)
    Q_PROPERTY(QString userInput READ userInput WRITE setUserInput NOTIFY userInputChanged)
    Q_PROPERTY(bool isResponding READ isResponding NOTIFY isRespondingChanged)
    Q_PROPERTY(QString subjectTitle READ subjectTitle NOTIFY subjectChanged)
    Q_PROPERTY(QString subjectIcon READ subjectIcon NOTIFY subjectChanged)
    Q_PROPERTY(QString statusLabel READ statusLabel NOTIFY subjectChanged)
    Q_PROPERTY(QString statusIcon READ statusIcon NOTIFY subjectChanged)
    Q_PROPERTY(QString statusColor READ statusColor NOTIFY subjectChanged)
    Q_PROPERTY(bool loadingModel READ loadingModel NOTIFY loadingModelChanged)
    Q_PROPERTY(QString serverState READ serverState NOTIFY serverStateChanged)
    Q_PROPERTY(QString serverProblem READ serverProblem NOTIFY serverStateChanged)
    Q_PROPERTY(bool checkingServer READ checkingServer NOTIFY serverStateChanged)
public:
    explicit ChatViewModel(QObject* parent = nullptr);

    // Sends the input as the user's message (see ChatConversation::sendMessage).
    Q_INVOKABLE void send();
    // The sheet's "Stop": ends the running answers, keeping what had arrived.
    Q_INVOKABLE void stop();
    // Looks for the model server with the current settings (the sheet's opening and "Retry").
    Q_INVOKABLE void checkServer();

    ChatMessageListModel* messageModel() { return m_chat.messages(); }
    QString userInput() const { return m_chat.userInput(); }
    void setUserInput(const QString& text) { m_chat.setUserInput(text); }
    bool isResponding() const { return m_chat.isResponding(); }
    LanguageModelSession* session() const { return m_chat.session(); }
    bool loadingModel() const { return m_chat.loadingModel(); }
    QString serverState() const { return m_serverState; }
    QString serverProblem() const { return m_serverProblem; }
    bool checkingServer() const { return m_checking; }

    QString subjectTitle() const { return m_subject.title; }
    QString subjectIcon() const { return m_subject.icon; }
    QString statusLabel() const { return m_subject.statusLabel; }
    QString statusIcon() const { return m_subject.statusIcon; }
    QString statusColor() const { return m_subject.statusColor; }

signals:
    void userInputChanged();
    void isRespondingChanged();
    void subjectChanged();
    void loadingModelChanged();
    void serverStateChanged();

protected:
    ChatConversation& conversation() { return m_chat; }
    void setSubject(ChatSubject subject);
    // The conversation as the mode's own message records ({id, role, content}).
    template <typename Message>
    QList<Message> messagesAs() const
    {
        QList<Message> out;
        for (const ChatLine& line : m_chat.lines())
            out << Message{line.id, line.role, line.content};
        return out;
    }

private:
    void setServerState(const QString& state, const QString& problem = {}, bool checking = false);

    ChatConversation m_chat;
    ChatSubject m_subject;
    QString m_serverState = QStringLiteral("unchecked");
    QString m_serverProblem;
    bool m_checking = false;
    QNetworkAccessManager* m_network = nullptr;
    quint64 m_check = 0; // the latest check; an older one's answer is dropped
};

} // namespace velmora
