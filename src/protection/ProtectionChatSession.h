#pragma once

// The chat about one check result. Setting it up opens a session whose instructions carry the
// check's kind, status, details, threat count and facts, with the tool "analyze_protection_threat",
// and greets the user by the check's status. The chat works on its own copy of the check.

#include "assistant/ChatViewModel.h"
#include "protection/ProtectionChatMessage.h"
#include "protection/ProtectionTypes.h"

#include <optional>

namespace velmora {

// The instructions in the words of the platform whose facts the check read (`texts`).
QString protectionChatInstructions(const ProtectionCheckItem& check, const SecurityTexts& texts);
QString protectionChatGreeting(const ProtectionCheckItem& check);
// The session about the check: the instructions, "analyze_protection_threat", and its report on
// the check.
SessionBrief protectionChatBrief(const ProtectionCheckItem& check, const SecurityTexts& texts);

// The subject is the check's kind with its status.
class ProtectionChatSession : public velmora::ChatViewModel {
    Q_OBJECT
    QML_ELEMENT
    // The base's QML_UNCREATABLE is class info that subclasses inherit; each sheet makes its chat.
    Q_CLASSINFO("QML.Creatable", "true")
public:
    explicit ProtectionChatSession(QObject* parent = nullptr);

    void setUpChat(const ProtectionCheckItem& check, const SecurityTexts& texts);
    // What the sheet does when it appears: set up the chat for the view model's selected check, if
    // there is one; otherwise the chat stays empty and without a session.
    Q_INVOKABLE void setUpChatForSelection(QObject* protectionViewModel);

    QList<ProtectionChatMessage> messages() const { return messagesAs<ProtectionChatMessage>(); }
    const std::optional<ProtectionCheckItem>& currentProtectionCheck() const { return m_check; }

private:
    std::optional<ProtectionCheckItem> m_check;
};

} // namespace velmora
