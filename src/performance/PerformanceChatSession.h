#pragma once

// The chat about one measured metric. Setting it up opens a session whose instructions carry the
// metric's facts and findings, greets by the metric's status and, when the metric has critical
// findings (else warnings), adds a message listing them. A diagnostic question the user picked
// can follow 0.4 s after the greeting as the first message, unless the chat goes away first.

#include "assistant/ChatConversation.h"
#include "performance/PerformanceChatMessage.h"
#include "performance/PerformanceTypes.h"

#include <QObject>
#include <QTimer>
#include <optional>

namespace velmora {

QString performanceChatInstructions(const PerformanceMetric& metric);
QString performanceChatGreeting(const PerformanceMetric& metric);
// The critical-issues or warnings message, when the metric has such findings.
std::optional<QString> performanceChatFindingsMessage(const PerformanceMetric& metric);

class PerformanceChatSession : public QObject {
    Q_OBJECT
    Q_PROPERTY(velmora::ChatMessageListModel* performanceMessages READ messageModel CONSTANT)
    Q_PROPERTY(QString performanceUserInput READ performanceUserInput WRITE setPerformanceUserInput NOTIFY
                   performanceUserInputChanged)
    Q_PROPERTY(bool performanceIsResponding READ performanceIsResponding NOTIFY performanceIsRespondingChanged)
    // The metric being discussed, for the sheet's metric line.
    Q_PROPERTY(bool hasMetric READ hasMetric NOTIFY metricChanged)
    Q_PROPERTY(QString metricTitle READ metricTitle NOTIFY metricChanged)
    Q_PROPERTY(QString metricIcon READ metricIcon NOTIFY metricChanged)
    Q_PROPERTY(QString statusLabel READ statusLabel NOTIFY metricChanged)
    Q_PROPERTY(QString statusIcon READ statusIcon NOTIFY metricChanged)
    Q_PROPERTY(QString statusColor READ statusColor NOTIFY metricChanged)
public:
    explicit PerformanceChatSession(QObject* parent = nullptr);

    void startChat(const PerformanceMetric& metric);
    Q_INVOKABLE void sendMessage();
    // The sheet's "Stop": ends the running answers, keeping what had arrived.
    Q_INVOKABLE void stopResponding();
    // Sends `question` as the user's message 0.4 s from now; dropped if this chat is destroyed or
    // cancelPendingQuestion() runs first.
    Q_INVOKABLE void sendQuestionAfterGreeting(const QString& question);
    Q_INVOKABLE void cancelPendingQuestion();
    // What the sheet does when it appears: nothing without a selectedMetricForChat; otherwise
    // start the chat for it and, when a diagnostic question is pending, send it after the greeting.
    Q_INVOKABLE void startChatForSelection(QObject* performanceViewModel, const QString& initialDiagnosticPrompt);

    bool hasMetric() const { return m_metric.has_value(); }
    QString metricTitle() const { return m_metric ? titleOf(m_metric->type) : QString(); }
    QString metricIcon() const { return m_metric ? iconOf(m_metric->type) : QString(); }
    QString statusLabel() const { return m_metric ? labelOf(m_metric->status) : QString(); }
    QString statusIcon() const { return m_metric ? iconOf(m_metric->status) : QString(); }
    QString statusColor() const { return m_metric ? colorNameOf(m_metric->status) : QString(); }

    QList<PerformanceChatMessage> performanceMessages() const;
    ChatMessageListModel* messageModel() { return m_chat.messages(); }
    QString performanceUserInput() const { return m_chat.userInput(); }
    void setPerformanceUserInput(const QString& text) { m_chat.setUserInput(text); }
    bool performanceIsResponding() const { return m_chat.isResponding(); }
    LanguageModelSession* performanceSession() const { return m_chat.session(); }
    const std::optional<PerformanceMetric>& currentPerformanceMetric() const { return m_metric; }

signals:
    void metricChanged();
    void performanceUserInputChanged();
    void performanceIsRespondingChanged();

private:
    ChatConversation m_chat;
    std::optional<PerformanceMetric> m_metric;
    QTimer m_pendingQuestion;
    QString m_question;
};

} // namespace velmora
