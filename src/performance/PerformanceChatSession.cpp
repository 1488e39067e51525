#include "performance/PerformanceChatSession.h"

#include "performance/PerformanceAnalysisTool.h"

#include <QStringList>

namespace velmora {

QString performanceChatInstructions(const PerformanceMetric& metric) { return performanceChatInstructions(metric, platformPerformanceTexts()); }

QString performanceChatInstructions(const PerformanceMetric& metric, const PerformanceTexts& texts)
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
    return texts.chatOpening + QStringLiteral("\n\nCurrent metric being discussed:\n- Type: ")
           + titleOf(metric.type) + QStringLiteral("\n- Status: ") + labelOf(metric.status)
           + QStringLiteral("\n- Value: ") + metric.currentValue + QStringLiteral("\n- Details: ") + metric.details
           + QStringLiteral("\n\nAdditional context:\n") + context.join(QLatin1Char('\n'))
           + QStringLiteral("\n\nDiagnostic findings:\n") + findings + texts.chatClosing;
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

SessionBrief performanceChatBrief(const PerformanceMetric& metric)
{
    auto tool = std::make_shared<PerformanceAnalysisTool>();
    QStringList pairs;
    for (auto it = metric.additionalDetails.cbegin(); it != metric.additionalDetails.cend(); ++it)
        pairs << it.key() + QStringLiteral(": ") + it.value();
    const ToolArguments facts({{QStringLiteral("metricType"), titleOf(metric.type)},
                               {QStringLiteral("status"), labelOf(metric.status)},
                               {QStringLiteral("currentValue"), metric.currentValue},
                               {QStringLiteral("details"), metric.details},
                               {QStringLiteral("metrics"), pairs.join(QLatin1Char('\n'))}});
    return {performanceChatInstructions(metric), {tool}, {{tool, facts}}};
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
    conversation().restart(performanceChatBrief(metric));
    conversation().appendAssistant(performanceChatGreeting(metric));
    if (const auto findings = performanceChatFindingsMessage(metric))
        conversation().appendAssistant(*findings);
}

void PerformanceChatSession::sendQuestionAfterGreeting(const QString& question)
{
    m_question = question;
    m_pendingQuestion.start();
}

void PerformanceChatSession::cancelPendingQuestion()
{
    m_pendingQuestion.stop();
}

} // namespace velmora
