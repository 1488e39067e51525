#pragma once

// The chat about a whole scan result: the session's instructions carry the scan type, totals,
// category breakdown and the twenty largest items; the chat greets with the totals and sends each
// message to the session.

#include "assistant/ChatConversation.h"
#include "cleaning/ChatMessage.h"
#include "cleaning/CleaningTypes.h"

#include <QObject>
#include <cstdint>
#include <vector>

namespace velmora {

QString generalScanChatInstructions(ScanType scanType, const std::vector<CleanableItem>& items,
                                    std::int64_t totalSize);
QString generalScanChatGreeting(ScanType scanType, const std::vector<CleanableItem>& items, std::int64_t totalSize);

class GeneralScanChatViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(velmora::ChatMessageListModel* messages READ messageModel CONSTANT)
    Q_PROPERTY(QString userInput READ userInput WRITE setUserInput NOTIFY userInputChanged)
    Q_PROPERTY(bool isResponding READ isResponding NOTIFY isRespondingChanged)
    // The scan result being discussed, for the sheet's header.
    Q_PROPERTY(QString scanTitle READ scanTitle NOTIFY scanChanged)
    Q_PROPERTY(QString scanIcon READ scanIcon NOTIFY scanChanged)
    Q_PROPERTY(int itemCount READ itemCount NOTIFY scanChanged)
    Q_PROPERTY(QString totalSizeText READ totalSizeText NOTIFY scanChanged)
public:
    explicit GeneralScanChatViewModel(QObject* parent = nullptr);

    void setUpChat(ScanType scanType, const std::vector<CleanableItem>& items, std::int64_t totalSize);
    Q_INVOKABLE void sendMessage();
    // The sheet's "Stop": ends the running answers, keeping what had arrived.
    Q_INVOKABLE void stopResponding();
    // What the sheet does when it appears: set up the chat for the cleaning view model's current
    // scan type, items and total size as they are now.
    Q_INVOKABLE void setUpChatForScanResult(QObject* cleaningViewModel);

    QString scanTitle() const { return m_scanTitle; }
    QString scanIcon() const { return m_scanIcon; }
    int itemCount() const { return m_itemCount; }
    QString totalSizeText() const { return m_totalSizeText; }

    QList<ChatMessage> messages() const;
    ChatMessageListModel* messageModel() { return m_chat.messages(); }
    QString userInput() const { return m_chat.userInput(); }
    void setUserInput(const QString& text) { m_chat.setUserInput(text); }
    bool isResponding() const { return m_chat.isResponding(); }
    LanguageModelSession* session() const { return m_chat.session(); }

signals:
    void userInputChanged();
    void isRespondingChanged();
    void scanChanged();

private:
    ChatConversation m_chat;
    QString m_scanTitle;
    QString m_scanIcon;
    int m_itemCount = 0;
    QString m_totalSizeText;
};

} // namespace velmora
