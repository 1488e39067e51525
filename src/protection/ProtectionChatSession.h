#pragma once

// The chat about one check result. Setting it up opens a session whose instructions carry the
// check's kind, status, details, threat count and facts, with the tool "analyze_protection_threat",
// and greets the user by the check's status. The chat works on its own copy of the check.

#include "assistant/ChatConversation.h"
#include "protection/ProtectionChatMessage.h"
#include "protection/ProtectionTypes.h"

#include <QObject>
#include <optional>

namespace velmora {

// `linuxComputer`: the check describes a Linux computer, so the instructions speak of a computer
// and of Linux's own safeguards instead of a Mac's.
QString protectionChatInstructions(const ProtectionCheckItem& check, bool linuxComputer = false);
QString protectionChatGreeting(const ProtectionCheckItem& check);

class ProtectionChatSession : public QObject {
    Q_OBJECT
    Q_PROPERTY(velmora::ChatMessageListModel* protectionMessages READ messageModel CONSTANT)
    Q_PROPERTY(QString protectionUserInput READ protectionUserInput WRITE setProtectionUserInput NOTIFY
                   protectionUserInputChanged)
    Q_PROPERTY(bool protectionIsResponding READ protectionIsResponding NOTIFY protectionIsRespondingChanged)
    // The check being discussed, for the sheet's header (empty texts when there is none).
    Q_PROPERTY(bool hasCheck READ hasCheck NOTIFY checkChanged)
    Q_PROPERTY(QString checkTitle READ checkTitle NOTIFY checkChanged)
    Q_PROPERTY(QString checkIcon READ checkIcon NOTIFY checkChanged)
    Q_PROPERTY(QString statusLabel READ statusLabel NOTIFY checkChanged)
    Q_PROPERTY(QString statusIcon READ statusIcon NOTIFY checkChanged)
    Q_PROPERTY(QString statusColor READ statusColor NOTIFY checkChanged)
public:
    explicit ProtectionChatSession(QObject* parent = nullptr);

    void setUpChat(const ProtectionCheckItem& check, bool linuxComputer = false);
    Q_INVOKABLE void sendMessage();
    // The sheet's "Stop": ends the running answers, keeping what had arrived.
    Q_INVOKABLE void stopResponding();
    // What the sheet does when it appears: set up the chat for the view model's selected check, if
    // there is one; otherwise the chat stays empty and without a session.
    Q_INVOKABLE void setUpChatForSelection(QObject* protectionViewModel);

    QList<ProtectionChatMessage> protectionMessages() const;
    ChatMessageListModel* messageModel() { return m_chat.messages(); }
    QString protectionUserInput() const { return m_chat.userInput(); }
    void setProtectionUserInput(const QString& text) { m_chat.setUserInput(text); }
    bool protectionIsResponding() const { return m_chat.isResponding(); }
    LanguageModelSession* protectionSession() const { return m_chat.session(); }
    const std::optional<ProtectionCheckItem>& currentProtectionCheck() const { return m_check; }

    bool hasCheck() const { return m_check.has_value(); }
    QString checkTitle() const;
    QString checkIcon() const;
    QString statusLabel() const;
    QString statusIcon() const;
    QString statusColor() const;

signals:
    void checkChanged();
    void protectionUserInputChanged();
    void protectionIsRespondingChanged();

private:
    ChatConversation m_chat;
    std::optional<ProtectionCheckItem> m_check;
};

} // namespace velmora
