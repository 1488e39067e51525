#pragma once

// The chat about a whole scan result: the session's instructions carry the scan type, totals,
// category breakdown and the twenty largest items; the chat greets with the totals and sends each
// message to the session.

#include "assistant/ChatViewModel.h"
#include "cleaning/ChatMessage.h"
#include "cleaning/CleaningTypes.h"

#include <cstdint>
#include <vector>

namespace velmora {

QString generalScanChatInstructions(ScanType scanType, const std::vector<CleanableItem>& items,
                                    std::int64_t totalSize);
QString generalScanChatGreeting(ScanType scanType, const std::vector<CleanableItem>& items, std::int64_t totalSize);
// The session about the result: the instructions, "analyze_file_safety", and for a model without
// tools its report on the largest item of each category.
SessionBrief generalScanChatBrief(ScanType scanType, const std::vector<CleanableItem>& items, std::int64_t totalSize);

// The subject is the scan type's icon with its title, number of items and total size.
class GeneralScanChatViewModel : public velmora::ChatViewModel {
    Q_OBJECT
    QML_ELEMENT
    // The base's QML_UNCREATABLE is class info that subclasses inherit; each sheet makes its chat.
    Q_CLASSINFO("QML.Creatable", "true")
public:
    explicit GeneralScanChatViewModel(QObject* parent = nullptr);

    void setUpChat(ScanType scanType, const std::vector<CleanableItem>& items, std::int64_t totalSize);
    // What the sheet does when it appears: set up the chat for the cleaning view model's current
    // scan type, items and total size as they are now.
    Q_INVOKABLE void setUpChatForScanResult(QObject* cleaningViewModel);

    QList<ChatMessage> messages() const { return messagesAs<ChatMessage>(); }
};

} // namespace velmora
