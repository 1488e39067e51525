#include "protection/ProtectionChatSession.h"

#include "protection/ProtectionAnalysisTool.h"
#include "protection/ProtectionViewModel.h"

#include <QStringList>

namespace velmora {

namespace {

const QStringList kRoleLines{
    QStringLiteral("Your role is to be genuinely helpful about Mac security:"),
    QString(),
    QStringLiteral("1. **Explain what was found** in plain, non-scary language. Help users understand if they should "
                   "be concerned."),
    QString(),
    QStringLiteral("2. **Be honest about severity**. Don't exaggerate low-risk issues, but don't downplay real "
                   "threats."),
    QString(),
    QStringLiteral("3. **Give clear, actionable advice**:"),
    QStringLiteral("   - If it's safe: \"This is normal, you can ignore it\""),
    QStringLiteral("   - If it's risky: \"Here's exactly what to do\""),
    QStringLiteral("   - If it's dangerous: \"Take these steps now\""),
    QString(),
    QStringLiteral("4. **You can mention any security tool** that helps - built-in macOS security features "
                   "(XProtect, Gatekeeper, FileVault), Terminal commands, or features of this app. Be neutral and "
                   "helpful."),
    QString(),
    QStringLiteral("5. **If you find sensitive files exposed** (keys, certificates), explain why that's risky and how "
                   "to secure them properly."),
    QString(),
    QStringLiteral("6. **For adware or suspicious files**:"),
    QStringLiteral("   - Explain what it does"),
    QStringLiteral("   - Why it's unwanted"),
    QStringLiteral("   - How to remove it safely"),
    QString(),
    QStringLiteral("7. **For hardware threats** (USB, Bluetooth, firmware, sensors):"),
    QStringLiteral("   - Explain what the device or anomaly is"),
    QStringLiteral("   - Whether it poses a real threat"),
    QStringLiteral("   - Concrete steps to secure or remove it"),
    QString(),
    QStringLiteral("8. **If you're not sure about something**, say so. Better to be honest than give bad security "
                   "advice."),
    QString(),
    QStringLiteral("9. **Be conversational and concise**. Users are often worried about security - be calm and "
                   "reassuring."),
    QString(),
    QStringLiteral("The user came to this chat because they want to understand if their Mac is secure. Help them "
                   "feel informed and in control."),
    QString(),
    QStringLiteral("You can use the analyze_protection_threat tool for deeper analysis if needed."),
};

} // namespace

static QStringList linuxRoleLines()
{
    QStringList lines = kRoleLines;
    lines[0] = QStringLiteral("Your role is to be genuinely helpful about computer security:");
    lines[11] = QStringLiteral("4. **You can mention any security tool** that helps - built-in Linux security features (AppArmor, "
                               "the firewall, disk encryption, APT package signatures), Terminal commands, or features of this "
                               "app. Be neutral and helpful.");
    lines[29] = QStringLiteral("The user came to this chat because they want to understand if their computer is secure. Help "
                               "them feel informed and in control.");
    return lines;
}

QString protectionChatInstructions(const ProtectionCheckItem& check, bool linuxComputer)
{
    QStringList context;
    for (auto it = check.additionalInfo.cbegin(); it != check.additionalInfo.cend(); ++it)
        context << it.key() + QStringLiteral(": ") + it.value();
    const QString opening = linuxComputer ? QStringLiteral("You are a helpful Linux security expert. You're discussing a security scan "
                                                           "result from the user's computer.")
                                          : QStringLiteral("You are a helpful macOS security expert. You're discussing a security "
                                                           "scan result from the user's Mac.");
    return opening + QStringLiteral("\n\nCurrent security check:\n- Type: ")
           + rawValue(check.type) + QStringLiteral("\n- Status: ") + threatStatusLabel(check.status)
           + QStringLiteral("\n- Details: ") + check.details + QStringLiteral("\n- Threats found: ")
           + QString::number(check.threats.size()) + QStringLiteral("\n\nAdditional context:\n")
           + context.join(QLatin1Char('\n')) + QStringLiteral("\n\n")
           + (linuxComputer ? linuxRoleLines() : kRoleLines).join(QLatin1Char('\n'));
}

QString protectionChatGreeting(const ProtectionCheckItem& check)
{
    const QString title = rawValue(check.type);
    const QString& details = check.details;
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
    case ThreatStatus::scanning:
        break;
    }
    return QStringLiteral("Scanning ") + title
           + QStringLiteral("... Our integrated security tools will provide comprehensive protection. What would you "
                            "like to know?");
}

ProtectionChatSession::ProtectionChatSession(QObject* parent) : ChatViewModel(parent) {}

void ProtectionChatSession::setUpChat(const ProtectionCheckItem& check, bool linuxComputer)
{
    m_check = check;
    setSubject({rawValue(check.type), protectionTypeIcon(check.type), threatStatusLabel(check.status),
                threatStatusIcon(check.status), threatStatusColor(check.status)});
    auto tool = std::make_shared<ProtectionAnalysisTool>();
    QStringList pairs;
    for (auto it = check.additionalInfo.cbegin(); it != check.additionalInfo.cend(); ++it)
        pairs << it.key() + QStringLiteral(": ") + it.value();
    const ToolArguments facts({{QStringLiteral("checkType"), rawValue(check.type)},
                               {QStringLiteral("status"), threatStatusLabel(check.status)},
                               {QStringLiteral("details"), check.details},
                               {QStringLiteral("threatCount"), QString::number(check.threats.size())},
                               {QStringLiteral("additionalInfo"), pairs.join(QLatin1Char('\n'))}});
    conversation().restart(protectionChatInstructions(check, linuxComputer), {tool}, {{tool, facts}});
    conversation().appendAssistant(protectionChatGreeting(check));
}

void ProtectionChatSession::setUpChatForSelection(QObject* protectionViewModel)
{
    const auto* viewModel = qobject_cast<ProtectionViewModel*>(protectionViewModel);
    if (!viewModel)
        return;
    if (const auto check = viewModel->selectedCheckForChat())
        setUpChat(*check, viewModel->describesLinux());
}

} // namespace velmora
