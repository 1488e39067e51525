#pragma once

// The chat about one measured metric. Setting it up opens a session whose instructions carry the
// metric's facts and findings, greets by the metric's status and, when the metric has critical
// findings (else warnings), adds a message listing them. A diagnostic question the user picked
// can follow 0.4 s after the greeting as the first message, unless the chat goes away first.

#include "assistant/ChatViewModel.h"
#include "performance/PerformanceChatMessage.h"
#include "performance/PerformanceTexts.h"
#include "performance/PerformanceTypes.h"

#include <QTimer>
#include <optional>

namespace velmora {

QString performanceChatInstructions(const PerformanceMetric& metric);
// The same in a given platform's words (the one above uses the build's own).
QString performanceChatInstructions(const PerformanceMetric& metric, const PerformanceTexts& texts);
QString performanceChatGreeting(const PerformanceMetric& metric);
// The critical-issues or warnings message, when the metric has such findings.
std::optional<QString> performanceChatFindingsMessage(const PerformanceMetric& metric);
// The session about the metric: the instructions, the analysis tool, and its report on the metric.
SessionBrief performanceChatBrief(const PerformanceMetric& metric);

// The subject is the metric's kind with its status.
class PerformanceChatSession : public velmora::ChatViewModel {
    Q_OBJECT
    QML_ELEMENT
    // The base's QML_UNCREATABLE is class info that subclasses inherit; each sheet makes its chat.
    Q_CLASSINFO("QML.Creatable", "true")
public:
    explicit PerformanceChatSession(QObject* parent = nullptr);

    // A new conversation about this metric (the sheet passes the view model's
    // selectedMetricForChat as it appears).
    Q_INVOKABLE void startChat(const velmora::PerformanceMetric& metric);
    // Sends `question` as the user's message 0.4 s from now; dropped if this chat is destroyed or
    // cancelPendingQuestion() runs first.
    Q_INVOKABLE void sendQuestionAfterGreeting(const QString& question);
    Q_INVOKABLE void cancelPendingQuestion();

    QList<PerformanceChatMessage> messages() const { return messagesAs<PerformanceChatMessage>(); }
    const std::optional<PerformanceMetric>& currentPerformanceMetric() const { return m_metric; }

private:
    std::optional<PerformanceMetric> m_metric;
    QTimer m_pendingQuestion;
    QString m_question;
};

} // namespace velmora
