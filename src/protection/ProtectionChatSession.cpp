/*
 * Builds everything a chat about one check result needs. The three free functions turn a check
 * into the assistant's instructions, the opening greeting and the session brief. The brief pairs
 * the "analyze_protection_threat" tool with arguments already filled from the check.
 * `ProtectionChatSession` keeps its own copy of the check and sets the chat's subject from it. It
 * then restarts the conversation with the brief before adding the greeting, so the greeting opens
 * the new session. `setUpChatForSelection` is the QML entry point: it takes the selected check
 * from a `ProtectionViewModel` and does nothing when there is none.
 */
#include "protection/ProtectionChatSession.h"

#include "protection/ProtectionAnalysisTool.h"
#include "protection/ProtectionViewModel.h"

#include <QStringList>

namespace velmora {

QString protectionChatInstructions(const ProtectionCheckItem& check, const SecurityTexts& texts)
{
    // The context lines follow the iteration order of `additionalInfo`; when it is empty, the
    // "Additional context" heading is followed by nothing but the closing blank line.
    QStringList context;
    for (auto it = check.additionalInfo.cbegin(); it != check.additionalInfo.cend(); ++it)
        context << it.key() + QStringLiteral(": ") + it.value();
    // The threat count is the size of the check's threat list. For example, two findings give "-
    // Threats found: 2". The platform's opening and role texts frame the check facts.
    return texts.text("chat.opening") + QStringLiteral("\n\nCurrent security check:\n- Type: ") + rawValue(check.type)
           + QStringLiteral("\n- Status: ") + threatStatusLabel(check.status) + QStringLiteral("\n- Details: ") + check.details
           + QStringLiteral("\n- Threats found: ") + QString::number(check.threats.size()) + QStringLiteral("\n\nAdditional context:\n")
           + context.join(QLatin1Char('\n')) + QStringLiteral("\n\n") + texts.text("chat.role");
}

QString protectionChatGreeting(const ProtectionCheckItem& check)
{
    const QString title = rawValue(check.type);
    const QString& details = check.details;
    // Each status gets its own wording. `scanning` breaks out to the generic "Scanning …" text
    // after the switch, which is also what any other value would get.
    switch (check.status) {
    case ThreatStatus::clean:
        return QStringLiteral("Great news! No threats detected in ") + title
               + QStringLiteral(". Your system is secure. Our continuous monitoring will keep it that way. What would "
                                "you like to know about our security features?");
    case ThreatStatus::low:
        return QStringLiteral("Low risk items found in ") + title + QStringLiteral(". ") + details
               + QStringLiteral(" Our security tools can easily address these. Would you like me to explain how?");
    case ThreatStatus::medium:
        return QStringLiteral("⚠️ Medium risk threats detected in ") + title + QStringLiteral(". ") + details
               + QStringLiteral(" I recommend using our built-in security tools to address these. What questions do "
                                "you have?");
    case ThreatStatus::high:
        return QStringLiteral("🚨 High risk threats found in ") + title + QStringLiteral("! ") + details
               + QStringLiteral(" Immediate action recommended using our advanced protection features. How can I "
                                "help you secure your system?");
    // A partial check says it did not finish and only that nothing was found in the part it
    // covered, so an incomplete scan is never greeted as clean.
    case ThreatStatus::partial:
        return QStringLiteral("The ") + title + QStringLiteral(" check did not finish. ") + details
               + QStringLiteral(" Nothing was found in what it covered. What would you like to know?");
    case ThreatStatus::scanning:
        break;
    }
    return QStringLiteral("Scanning ") + title
           + QStringLiteral("... Our integrated security tools will provide comprehensive protection. What would you "
                            "like to know?");
}

SessionBrief protectionChatBrief(const ProtectionCheckItem& check, const SecurityTexts& texts)
{
    // The same tool object is both offered to the session and paired with the prepared arguments,
    // so the brief's report and later model calls use one tool.
    auto tool = std::make_shared<ProtectionAnalysisTool>(texts);
    QStringList pairs;
    for (auto it = check.additionalInfo.cbegin(); it != check.additionalInfo.cend(); ++it)
        pairs << it.key() + QStringLiteral(": ") + it.value();
    // These keys match what `ProtectionAnalysisTool::call` reads. The facts are the same ones
    // written into the instructions, with additional info joined by newlines instead of listed
    // under a heading.
    const ToolArguments facts({{QStringLiteral("checkType"), rawValue(check.type)},
                               {QStringLiteral("status"), threatStatusLabel(check.status)},
                               {QStringLiteral("details"), check.details},
                               {QStringLiteral("threatCount"), QString::number(check.threats.size())},
                               {QStringLiteral("additionalInfo"), pairs.join(QLatin1Char('\n'))}});
    return {protectionChatInstructions(check, texts), {tool}, {{tool, facts}}};
}

ProtectionChatSession::ProtectionChatSession(QObject* parent) : ChatViewModel(parent) {}

void ProtectionChatSession::setUpChat(const ProtectionCheckItem& check, const SecurityTexts& texts)
{
    // The chat keeps its own copy, so later changes to the view model's checks do not change what
    // this chat is about.
    m_check = check;
    setSubject({rawValue(check.type), protectionTypeIcon(check.type), threatStatusLabel(check.status),
                threatStatusIcon(check.status), threatStatusColor(check.status)});
    // The restart comes first so the brief (instructions, tool and its report) starts the session,
    // and the greeting is then added to that fresh conversation.
    conversation().restart(protectionChatBrief(check, texts));
    conversation().appendAssistant(protectionChatGreeting(check));
}

void ProtectionChatSession::setUpChatForSelection(QObject* protectionViewModel)
{
    // `qobject_cast` gives null for a null pointer or an object of another type; in both cases the
    // chat is left as it was.
    const auto* viewModel = qobject_cast<ProtectionViewModel*>(protectionViewModel);
    if (!viewModel)
        return;
    // With no selected check, nothing is set up and any earlier session stays untouched.
    if (const auto check = viewModel->selectedCheckForChat())
        setUpChat(*check, viewModel->texts());
}

} // namespace velmora
