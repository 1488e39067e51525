#pragma once

// The chat about one cleanable item: its session's instructions carry the item's name, path,
// category, size and extension; the chat greets the user and sends each message to the session.

#include "assistant/ChatViewModel.h"
#include "cleaning/ChatMessage.h"
#include "cleaning/CleaningTypes.h"

#include <optional>

namespace velmora {

QString fileChatInstructions(const CleanableItem& item);
QString fileChatGreeting(const CleanableItem& item);
// What the model would pass to "analyze_file_safety" about this item.
ToolArguments fileAnalysisArguments(const CleanableItem& item);
// The session about this item: the instructions, "analyze_file_safety", and its report on the item.
SessionBrief fileChatBrief(const CleanableItem& item);

// The subject is the item's name.
class FileChatViewModel : public velmora::ChatViewModel {
    Q_OBJECT
    QML_ELEMENT
    // The base's QML_UNCREATABLE is class info that subclasses inherit; each sheet makes its chat.
    Q_CLASSINFO("QML.Creatable", "true")
public:
    explicit FileChatViewModel(QObject* parent = nullptr);

    // A new conversation about this item (the sheet passes the cleaning view model's
    // selectedItemForChat as it appears).
    Q_INVOKABLE void setUpChat(const velmora::CleanableItem& item);

    QList<ChatMessage> messages() const { return messagesAs<ChatMessage>(); }
    const std::optional<CleanableItem>& currentItem() const { return m_item; }

private:
    std::optional<CleanableItem> m_item;
};

} // namespace velmora
