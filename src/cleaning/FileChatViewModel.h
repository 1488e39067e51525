#pragma once

// The chat about one cleanable item: its session's instructions carry the item's name, path,
// category, size and extension; the chat greets the user and sends each message to the session.

#include "assistant/ChatConversation.h"
#include "cleaning/ChatMessage.h"
#include "cleaning/CleaningTypes.h"

#include <QObject>
#include <optional>

namespace velmora {

QString fileChatInstructions(const CleanableItem& item);
QString fileChatGreeting(const CleanableItem& item);
// What the model would pass to "analyze_file_safety" about this item.
ToolArguments fileAnalysisArguments(const CleanableItem& item);

class FileChatViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(velmora::ChatMessageListModel* messages READ messageModel CONSTANT)
    Q_PROPERTY(QString userInput READ userInput WRITE setUserInput NOTIFY userInputChanged)
    Q_PROPERTY(bool isResponding READ isResponding NOTIFY isRespondingChanged)
    Q_PROPERTY(QString itemName READ itemName NOTIFY itemChanged)
public:
    explicit FileChatViewModel(QObject* parent = nullptr);

    void setUpChat(const CleanableItem& item);
    Q_INVOKABLE void sendMessage();
    // The sheet's "Stop": ends the running answers, keeping what had arrived.
    Q_INVOKABLE void stopResponding();
    // What the sheet does when it appears: set up the chat for the cleaning view model's
    // selectedItemForChat, if one is set.
    Q_INVOKABLE void setUpChatForSelection(QObject* cleaningViewModel);

    QList<ChatMessage> messages() const;
    ChatMessageListModel* messageModel() { return m_chat.messages(); }
    QString userInput() const { return m_chat.userInput(); }
    void setUserInput(const QString& text) { m_chat.setUserInput(text); }
    bool isResponding() const { return m_chat.isResponding(); }
    LanguageModelSession* session() const { return m_chat.session(); }
    const std::optional<CleanableItem>& currentItem() const { return m_item; }
    QString itemName() const { return m_item ? m_item->displayName() : QString(); }

signals:
    void userInputChanged();
    void isRespondingChanged();
    void itemChanged();

private:
    ChatConversation m_chat;
    std::optional<CleanableItem> m_item;
};

} // namespace velmora
