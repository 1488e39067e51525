/*
 * Tests the performance chat session and the analyze_performance_metric tool. startChat builds
 * instructions from a metric and a platform's text set, posts a greeting chosen by status, and for
 * critical or warning findings adds a summary message. sendQuestionAfterGreeting sends a question
 * after a delay, and cancelPendingQuestion or destroying the session stops that question. The tool
 * tests check the report lines, and check that the schema sent to the model names every metric
 * type in table order, each of which receives reference texts.
 */
#include "ScriptedModelServer.h"
#include "assistant/ChatCompletions.h"
#include "performance/PerformanceAnalysisTool.h"
#include "performance/PerformanceChatSession.h"
#include "performance/darwin/DarwinPerformanceTexts.h"
#include "performance/linux/LinuxPerformanceTexts.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <gtest/gtest.h>

using namespace velmora;
using velmora::testing::ScopedModelEnvironment;
using velmora::testing::ScriptedModelServer;

namespace {

// Builds a memoryClean metric, titled "Memory Usage" in the expected texts. The expected
// instructions list the extra details by key, Compressed before Pressure, rather than in the order
// written here.
PerformanceMetric metric(MetricStatus status, QList<DiagnosticFinding> findings = {})
{
    PerformanceMetric m;
    m.id = QUuid::createUuid();
    m.type = PerformanceType::memoryClean;
    m.status = status;
    m.currentValue = "12.1 GB / 16 GB";
    m.details = "Memory pressure is high";
    m.additionalDetails = {{"Pressure", "High ⚠️"}, {"Compressed", "2.1 GB"}};
    m.diagnostics = std::move(findings);
    return m;
}

DiagnosticFinding finding(DiagnosticSeverity severity, const QString& title, const QString& detail)
{
    // The last field is a question text derived from the title.
    return DiagnosticFinding{QUuid::createUuid(), severity, title, detail, "Why is " + title + "?"};
}

// Formats each message as "role: content" so a whole conversation compares as one list.
QStringList contents(const PerformanceChatSession& chat)
{
    QStringList out;
    for (const PerformanceChatMessage& m : chat.messages())
        out << m.role + ": " + m.content;
    return out;
}

// The Darwin closing block, appended to the expected Mac instructions; the Linux closing comes
// from linuxPerformanceTexts().chatClosing.
const char* kClosing =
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
    "The user came to this chat from a specific performance metric they're concerned about. Help them understand "
    "it and feel confident about what to do next.\n\n"
    "You can use the analyze_performance_metric tool for deeper analysis if needed.";

} // namespace

TEST(PerformanceChat, InstructionsCarryTheMetricItsContextAndFindings)
{
    PerformanceChatSession chat;
    const PerformanceMetric fair = metric(MetricStatus::fair, {finding(DiagnosticSeverity::warning, "High pressure", "Close apps."),
                                                               finding(DiagnosticSeverity::info, "Swap in use", "Normal.")});
    chat.startChat(fair);
    ASSERT_NE(chat.session(), nullptr);
    // This build speaks Linux: the same instructions with a Linux expert's opening and closing.
    const QString onLinux = chat.session()->instructions();
    EXPECT_EQ(onLinux, performanceChatInstructions(fair, linuxPerformanceTexts()));
    EXPECT_TRUE(onLinux.startsWith("You are a helpful Linux performance expert.")) << onLinux.toStdString();
    EXPECT_FALSE(onLinux.contains("macOS")) << onLinux.toStdString();
    EXPECT_TRUE(onLinux.endsWith("You can use the analyze_performance_metric tool for deeper analysis if needed."));
    // The product's own instructions on the Mac.
    EXPECT_EQ(performanceChatInstructions(fair, darwinPerformanceTexts()).toStdString(),
              std::string("You are a helpful macOS performance expert. You're discussing real data from the user's "
                          "Mac.\n\nCurrent metric being discussed:\n- Type: Memory Usage\n- Status: Fair\n"
                          "- Value: 12.1 GB / 16 GB\n- Details: Memory pressure is high\n\nAdditional context:\n"
                          "Compressed: 2.1 GB\nPressure: High ⚠️\n\nDiagnostic findings:\n"
                          "[Warning] High pressure: Close apps.\n[Info] Swap in use: Normal.")
                  + kClosing);

    // Restarting with a new metric replaces the instructions and the messages. The analyzing
    // status reads "Analyzing...", and a metric with no findings gives the "No diagnostic issues
    // detected." line.
    chat.startChat(metric(MetricStatus::analyzing));
    const QString none = chat.session()->instructions();
    EXPECT_TRUE(none.contains("- Status: Analyzing...\n")) << none.toStdString();
    EXPECT_TRUE(none.contains(QString("\n\nDiagnostic findings:\nNo diagnostic issues detected.") + linuxPerformanceTexts().chatClosing));
    EXPECT_TRUE(performanceChatInstructions(metric(MetricStatus::analyzing), darwinPerformanceTexts())
                    .endsWith(QString("\n\nDiagnostic findings:\nNo diagnostic issues detected.") + kClosing));
    EXPECT_EQ(contents(chat).size(), 1) << "a restarted chat starts empty";
}

TEST(PerformanceChat, GreetingFollowsTheStatus)
{
    const struct {
        MetricStatus status;
        const char* greeting;
    } cases[] = {
        {MetricStatus::excellent, "Excellent! Your Memory Usage is performing optimally at 12.1 GB / 16 GB. Our "
                                  "monitoring tools can help maintain this performance. What would you like to know?"},
        {MetricStatus::good, "Good news! Your Memory Usage is at 12.1 GB / 16 GB and performing well. Our optimization "
                             "tools can help improve it further. What questions do you have?"},
        {MetricStatus::fair, "Your Memory Usage is at 12.1 GB / 16 GB and could use some attention. Our built-in "
                             "optimizer can help improve this. Would you like to know how?"},
        {MetricStatus::poor, "⚠️ Your Memory Usage is at 12.1 GB / 16 GB and needs optimization. Don't worry - our "
                             "advanced performance tools can resolve this. What would you like to know?"},
        {MetricStatus::analyzing, "I'm analyzing your Memory Usage. Our integrated performance tools can provide "
                                  "comprehensive optimization. What would you like to know?"},
    };
    // The greeting depends only on the status; the metric title and current value are filled into
    // it.
    for (const auto& c : cases) {
        PerformanceChatSession chat;
        chat.startChat(metric(c.status));
        EXPECT_EQ(contents(chat), QStringList{QString("Assistant: ") + QString::fromUtf8(c.greeting)});
    }
}

TEST(PerformanceChat, CriticalFindingsElseWarningsGetASecondMessage)
{
    const auto critical = finding(DiagnosticSeverity::critical, "Memory exhausted", "Apps are being swapped out.");
    const auto warnA = finding(DiagnosticSeverity::warning, "Many tabs", "Browsers hold 4 GB.");
    const auto warnB = finding(DiagnosticSeverity::warning, "Leaky app", "One app grows.");
    const auto info = finding(DiagnosticSeverity::info, "Swap", "Some swap.");

    PerformanceChatSession chat;
    // When a critical finding exists, only critical findings are listed, each with its detail, and
    // the warnings are left out.
    chat.startChat(metric(MetricStatus::poor, {warnA, critical, warnB}));
    ASSERT_EQ(chat.messages().size(), 2);
    EXPECT_EQ(chat.messages()[1].content.toStdString(),
              "🔴 **Critical issues detected for Memory Usage:**\n\n"
              "• **Memory exhausted** — Apps are being swapped out.\n\n"
              "I strongly recommend addressing these. Tap any **'Ask AI'** button on a finding below, or just ask me "
              "anything about them.");

    // With only warnings, their titles are listed in the given order without details; info
    // findings are never listed.
    chat.startChat(metric(MetricStatus::fair, {warnA, warnB, info}));
    ASSERT_EQ(chat.messages().size(), 2);
    EXPECT_EQ(chat.messages()[1].content.toStdString(),
              "⚠️ **Warnings found for Memory Usage:**\n\n• **Many tabs**\n• **Leaky app**\n\n"
              "Tap **'Ask AI'** on any finding below to get specific advice.");

    // An info finding alone adds no second message.
    chat.startChat(metric(MetricStatus::good, {info}));
    EXPECT_EQ(chat.messages().size(), 1);
}

TEST(PerformanceChat, DiagnosticQuestionFollowsTheGreetingUnlessTheChatGoesAway)
{
    // All three scopes share one server, and only the first scope's question may reach it, which
    // the final count of one request confirms.
    ScriptedModelServer server;
    ScopedModelEnvironment env(server.address(), "scripted-model");
    {
        PerformanceChatSession chat;
        chat.startChat(metric(MetricStatus::good));
        chat.sendQuestionAfterGreeting("Why is my memory pressure high?");
        // After 150 ms only the greeting is present, because the question is held back by a delay.
        QTest::qWait(150);
        EXPECT_EQ(chat.messages().size(), 1) << "the question must wait for the greeting to settle";
        ASSERT_TRUE(QTest::qWaitFor([&] { return chat.messages().size() >= 2; }, 5000));
        EXPECT_EQ(chat.messages()[1].role, QString("User"));
        EXPECT_EQ(chat.messages()[1].content, QString("Why is my memory pressure high?"));
        // The question goes through userInput, which the send clears.
        EXPECT_TRUE(chat.userInput().isEmpty());
        ASSERT_TRUE(QTest::qWaitFor([&] { return chat.messages().size() == 3; }, 5000));
        EXPECT_EQ(chat.messages()[2].content, QString("Echo: Why is my memory pressure high?"));
    }
    {
        auto chat = std::make_unique<PerformanceChatSession>();
        chat->startChat(metric(MetricStatus::good));
        chat->sendQuestionAfterGreeting("never sent");
        QTest::qWait(100);
        // Destroys the session while its question is still pending; the wait that follows gives
        // any delayed send time to fire.
        chat.reset();
        QTest::qWait(600);
    }
    {
        PerformanceChatSession chat;
        chat.startChat(metric(MetricStatus::good));
        chat.sendQuestionAfterGreeting("never sent either");
        // Cancels before the delay ends, so only the greeting remains.
        chat.cancelPendingQuestion();
        QTest::qWait(600);
        EXPECT_EQ(chat.messages().size(), 1);
    }
    EXPECT_EQ(server.completionRequests().size(), 1);
}

TEST(PerformanceAnalysisTool, ReportAddsReferenceTextsOnlyForAnExactTitle)
{
    PerformanceAnalysisTool tool;
    auto call = [&](const QString& type) {
        // The metrics argument is accepted but never appears in the report, as the filter below
        // checks.
        return tool.call(ToolArguments({{"metricType", type},
                                        {"status", "Good"},
                                        {"currentValue", "2 interfaces"},
                                        {"details", "Wi-Fi and VPN"},
                                        {"metrics", "ignored"}}))
            .split('\n');
    };
    const QStringList network = call("Network");
    // Four echoed lines plus importance, commonIssues and ourSolution make seven.
    EXPECT_EQ(network.size(), 7);
    for (const char* line : {"metricType: Network", "status: Good", "currentValue: 2 interfaces",
                             "details: Wi-Fi and VPN", "importance: High - affects connectivity and download speeds",
                             "commonIssues: Slow Wi-Fi, VPN issues, bandwidth congestion", // this build speaks Linux
                             "ourSolution: Our Network Analyzer identifies connection issues"})
        EXPECT_TRUE(network.contains(line)) << line;
    // The title match is exact: a different case, a trailing space or a name outside the table
    // gives only the four echoed lines.
    for (const char* other : {"network", "Network ", "Battery"}) {
        const QStringList plain = call(other);
        EXPECT_EQ(plain.size(), 4) << other;
        EXPECT_TRUE(plain.filter("ignored").isEmpty());
    }
    EXPECT_EQ(tool.name(), QString("analyze_performance_metric"));
    QStringList names;
    for (const auto& p : tool.argumentProperties())
        names << p.name;
    // Argument properties keep this declared order.
    EXPECT_EQ(names, (QStringList{"metricType", "status", "currentValue", "details", "metrics"}));
}

// The model only asks about kinds it is told of: the schema sent to it names every kind of the
// metric table, each one the tool answers with reference texts.
TEST(PerformanceAnalysisTool, SchemaNamesEveryMetricKindTheToolAnswers)
{
    PerformanceAnalysisTool tool;
    const QJsonObject function =
        QJsonDocument::fromJson(chat_completions::toolSchema(tool)).object().value("function").toObject();
    const QString description = function.value("description").toString();
    const QString metricType = function.value("parameters")
                                   .toObject()
                                   .value("properties")
                                   .toObject()
                                   .value("metricType")
                                   .toObject()
                                   .value("description")
                                   .toString();
    const QString prefix = QStringLiteral("The type of performance metric (");
    ASSERT_TRUE(metricType.startsWith(prefix) && metricType.endsWith(')')) << metricType.toStdString();
    // Strips the prefix and the closing parenthesis, then turns ", or " into ", " so that a list
    // like "A, B, or C" splits into A, B and C.
    QString list = metricType.mid(prefix.size(), metricType.size() - prefix.size() - 1);
    list.replace(QStringLiteral(", or "), QStringLiteral(", "));
    const QStringList named = list.split(QStringLiteral(", "));

    QStringList titles;
    for (const PerformanceType type : kAllPerformanceTypes) {
        const QString title = titleOf(type);
        titles << title;
        // The description must name each type as "Title (Subtitle)".
        EXPECT_TRUE(description.contains(title + " (" + subtitleOf(type) + ")")) << title.toStdString();
    }
    // The metric table holds 14 types.
    ASSERT_EQ(titles.size(), 14);
    EXPECT_EQ(named, titles) << "every kind, in table order, and nothing else";

    for (const QString& title : named) {
        const QStringList report = tool.call(ToolArguments({{"metricType", title},
                                                            {"status", "Good"},
                                                            {"currentValue", "1"},
                                                            {"details", "d"},
                                                            {"metrics", ""}}))
                                       .split('\n');
        // Each title named in the schema must produce the seven-line report that includes the
        // reference texts.
        EXPECT_EQ(report.size(), 7) << "no reference texts for " << title.toStdString();
    }
}
