#include "performance/PerformanceChatSession.h"

#include "performance/PerformanceAnalysisTool.h"
#include "performance/PerformanceViewModel.h"

#include <QStringList>

namespace velmora {

namespace {

const QString kClosing = QStringLiteral(
    "\n\nYour role is to be genuinely helpful:\n\n"
    "1. **Explain what this metric means** in plain English. Most users aren't tech experts.\n\n"
    "2. **Be honest about performance issues**. If something is bad, say so clearly. Don't sugarcoat.\n\n"
    "3. **Give practical advice** they can act on:\n"
    "   - Close specific apps\n"
    "   - Adjust system settings\n"
    "   - Check for common problems\n"
    "   - When to be concerned vs. when it's normal\n\n"
    "4. **You can mention any tool that helps** - including built-in macOS utilities like Activity Monitor, "
    "Terminal commands, or features of this app. Be neutral and helpful.\n\n"
    "5. **If the user asks about a specific diagnostic finding**, explain:\n"
    "   - What caused it\n"
    "   - How serious it is\n"
    "   - What they should do about it\n\n"
    "6. **If you don't know something**, say so. Don't make things up.\n\n"
    "7. **Be conversational and concise**. Answer the question directly, then offer to explain more if needed.\n\n"
    "The user came to this chat from a specific performance metric they're concerned about. Help them "
    "understand it and feel confident about what to do next.\n\n"
    "You can use the analyze_performance_metric tool for deeper analysis if needed.");

} // namespace

QString performanceChatInstructions(const PerformanceMetric& metric)
{
    QStringList context;
    for (auto it = metric.additionalDetails.cbegin(); it != metric.additionalDetails.cend(); ++it)
        context << it.key() + QStringLiteral(": ") + it.value();
    QString findings;
    if (metric.diagnostics.isEmpty()) {
        findings = QStringLiteral("No diagnostic issues detected.");
    } else {
        QStringList lines;
        for (const DiagnosticFinding& f : metric.diagnostics)
            lines << QStringLiteral("[") + rawValueOf(f.severity) + QStringLiteral("] ") + f.title
                         + QStringLiteral(": ") + f.detail;
        findings = lines.join(QLatin1Char('\n'));
    }
    return QStringLiteral("You are a helpful macOS performance expert. You're discussing real data from the user's "
                          "Mac.\n\nCurrent metric being discussed:\n- Type: ")
           + titleOf(metric.type) + QStringLiteral("\n- Status: ") + labelOf(metric.status)
           + QStringLiteral("\n- Value: ") + metric.currentValue + QStringLiteral("\n- Details: ") + metric.details
           + QStringLiteral("\n\nAdditional context:\n") + context.join(QLatin1Char('\n'))
           + QStringLiteral("\n\nDiagnostic findings:\n") + findings + kClosing;
}

QString performanceChatGreeting(const PerformanceMetric& metric)
{
    const QString title = titleOf(metric.type);
    const QString value = metric.currentValue;
    switch (metric.status) {
    case MetricStatus::excellent:
        return QStringLiteral("Excellent! Your ") + title + QStringLiteral(" is performing optimally at ") + value
               + QStringLiteral(". Our monitoring tools can help maintain this performance. What would you like to "
                                "know?");
    case MetricStatus::good:
        return QStringLiteral("Good news! Your ") + title + QStringLiteral(" is at ") + value
               + QStringLiteral(" and performing well. Our optimization tools can help improve it further. What "
                                "questions do you have?");
    case MetricStatus::fair:
        return QStringLiteral("Your ") + title + QStringLiteral(" is at ") + value
               + QStringLiteral(" and could use some attention. Our built-in optimizer can help improve this. "
                                "Would you like to know how?");
    case MetricStatus::poor:
        return QStringLiteral("⚠️ Your ") + title + QStringLiteral(" is at ") + value
               + QStringLiteral(" and needs optimization. Don't worry - our advanced performance tools can resolve "
                                "this. What would you like to know?");
    case MetricStatus::analyzing:
        break;
    }
    return QStringLiteral("I'm analyzing your ") + title
           + QStringLiteral(". Our integrated performance tools can provide comprehensive optimization. What would "
                            "you like to know?");
}

std::optional<QString> performanceChatFindingsMessage(const PerformanceMetric& metric)
{
    const QString title = titleOf(metric.type);
    QStringList critical;
    QStringList warnings;
    for (const DiagnosticFinding& f : metric.diagnostics) {
        if (f.severity == DiagnosticSeverity::critical)
            critical << QStringLiteral("• **") + f.title + QStringLiteral("** — ") + f.detail;
        else if (f.severity == DiagnosticSeverity::warning)
            warnings << QStringLiteral("• **") + f.title + QStringLiteral("**");
    }
    if (!critical.isEmpty())
        return QStringLiteral("🔴 **Critical issues detected for ") + title + QStringLiteral(":**\n\n")
               + critical.join(QLatin1Char('\n'))
               + QStringLiteral("\n\nI strongly recommend addressing these. Tap any **'Ask AI'** button on a "
                                "finding below, or just ask me anything about them.");
    if (!warnings.isEmpty())
        return QStringLiteral("⚠️ **Warnings found for ") + title + QStringLiteral(":**\n\n")
               + warnings.join(QLatin1Char('\n'))
               + QStringLiteral("\n\nTap **'Ask AI'** on any finding below to get specific advice.");
    return std::nullopt;
}

PerformanceChatSession::PerformanceChatSession(QObject* parent) : ChatViewModel(parent)
{
    m_pendingQuestion.setSingleShot(true);
    m_pendingQuestion.setInterval(400);
    connect(&m_pendingQuestion, &QTimer::timeout, this, [this] {
        setUserInput(m_question);
        send();
    });
}

void PerformanceChatSession::startChat(const PerformanceMetric& metric)
{
    m_metric = metric;
    setSubject({titleOf(metric.type), iconOf(metric.type), labelOf(metric.status), iconOf(metric.status),
                colorNameOf(metric.status)});
    auto tool = std::make_shared<PerformanceAnalysisTool>();
    QStringList pairs;
    for (auto it = metric.additionalDetails.cbegin(); it != metric.additionalDetails.cend(); ++it)
        pairs << it.key() + QStringLiteral(": ") + it.value();
    const ToolArguments facts({{QStringLiteral("metricType"), titleOf(metric.type)},
                               {QStringLiteral("status"), labelOf(metric.status)},
                               {QStringLiteral("currentValue"), metric.currentValue},
                               {QStringLiteral("details"), metric.details},
                               {QStringLiteral("metrics"), pairs.join(QLatin1Char('\n'))}});
    conversation().restart(performanceChatInstructions(metric), {tool}, {{tool, facts}});
    conversation().appendAssistant(performanceChatGreeting(metric));
    if (const auto findings = performanceChatFindingsMessage(metric))
        conversation().appendAssistant(*findings);
}

void PerformanceChatSession::sendQuestionAfterGreeting(const QString& question)
{
    m_question = question;
    m_pendingQuestion.start();
}

void PerformanceChatSession::startChatForSelection(QObject* performanceViewModel,
                                                   const QString& initialDiagnosticPrompt)
{
    const auto* viewModel = qobject_cast<PerformanceViewModel*>(performanceViewModel);
    if (!viewModel || !viewModel->selectedMetricForChat())
        return;
    startChat(*viewModel->selectedMetricForChat());
    if (!initialDiagnosticPrompt.isEmpty())
        sendQuestionAfterGreeting(initialDiagnosticPrompt);
}

void PerformanceChatSession::cancelPendingQuestion()
{
    m_pendingQuestion.stop();
}

} // namespace velmora
