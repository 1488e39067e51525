/*
 * Checks that the four chat objects behave alike when driven only through Qt properties and
 * invoked methods, as the chat sheet drives them. Each table entry pairs a factory with a setup
 * call, so one loop covers every chat: send before setup, setup, blank send, then a real send
 * answered by a scripted model server. The server echoes the user's text, so a finished exchange
 * reads greeting, user row, then "Echo:" answer.
 */
#include "ScriptedModelServer.h"
#include "cleaning/FileChatViewModel.h"
#include "cleaning/GeneralScanChatViewModel.h"
#include "performance/PerformanceChatSession.h"
#include "protection/ProtectionChatSession.h"

#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace velmora;
using velmora::testing::ScopedModelEnvironment;
using velmora::testing::ScriptedModelServer;

namespace {

// Each chat through the names the chat sheet uses: the messages, userInput and isResponding
// properties and the send operation.
struct ChatUnderTest {
    const char* label;
    // Returns a new chat that the caller owns; the test wraps it in a unique_ptr.
    std::function<QObject*()> make;
    // Casts the QObject back to the concrete type built by the matching make, so make and setUp
    // must stay paired within an entry.
    std::function<void(QObject*)> setUp;
};

// Reads the "messages" property as a ChatMessageListModel pointer and formats each line as "role:
// content", for example "User: hi".
QStringList rows(QObject* chat)
{
    auto* model = chat->property("messages").value<ChatMessageListModel*>();
    QStringList out;
    // A missing or mistyped property gives one marker row instead of a null dereference, so size
    // and isEmpty checks fail visibly.
    if (!model)
        return {"<no model>"};
    for (const ChatLine& line : model->lines())
        out << line.role + ": " + line.content;
    return out;
}

std::vector<ChatUnderTest> chats()
{
    return {
        {"file chat", [] { return new FileChatViewModel; },
         [](QObject* o) {
             CleanableItem item;
             item.path = "/h/Library/Logs/a.log";
             item.size = 2000;
             item.category = CleanCategory::logs;
             static_cast<FileChatViewModel*>(o)->setUpChat(item);
         }},
        {"scan chat", [] { return new GeneralScanChatViewModel; },
         [](QObject* o) { static_cast<GeneralScanChatViewModel*>(o)->setUpChat(ScanType::all, {}, 0); }},
        {"performance chat", [] { return new PerformanceChatSession; },
         [](QObject* o) {
             PerformanceMetric metric;
             metric.type = PerformanceType::cpuOptimize;
             metric.status = MetricStatus::good;
             metric.currentValue = "12%";
             static_cast<PerformanceChatSession*>(o)->startChat(metric);
         }},
        {"protection chat", [] { return new ProtectionChatSession; },
         [](QObject* o) {
             ProtectionCheckItem check;
             check.status = ThreatStatus::clean;
             static_cast<ProtectionChatSession*>(o)->setUpChat(check, darwinSecurityTexts());
         }},
    };
}

} // namespace

TEST(ChatViewModels, SendTrimsIgnoresBlanksAndMessagesBeforeSetUpAndAppendsTheAnswer)
{
    ScriptedModelServer server;
    // Points every chat built in the loop at the scripted server for the lifetime of env.
    ScopedModelEnvironment env(server.address(), "scripted-model");
    for (const ChatUnderTest& c : chats()) {
        std::unique_ptr<QObject> chat(c.make());

        // Before setup, send must add no rows and must leave the typed input as it is.
        chat->setProperty("userInput", "too early");
        QMetaObject::invokeMethod(chat.get(), "send");
        EXPECT_TRUE(rows(chat.get()).isEmpty()) << c.label;
        EXPECT_EQ(chat->property("userInput").toString(), QString("too early")) << c.label;

        c.setUp(chat.get());
        // Setup alone posts exactly one greeting row, which is kept for the final comparison.
        ASSERT_EQ(rows(chat.get()).size(), 1) << c.label << ": the greeting";
        const QString greeting = rows(chat.get())[0];

        // Whitespace-only input counts as blank: nothing is sent and the input is kept exactly as
        // typed.
        chat->setProperty("userInput", "  \n ");
        QMetaObject::invokeMethod(chat.get(), "send");
        EXPECT_EQ(rows(chat.get()).size(), 1) << c.label;
        EXPECT_EQ(chat->property("userInput").toString(), QString("  \n ")) << c.label;

        // " hi " is trimmed to "hi" in both the user row and the echoed answer; the input clears
        // and isResponding turns true before the reply arrives.
        chat->setProperty("userInput", " hi ");
        QMetaObject::invokeMethod(chat.get(), "send");
        EXPECT_EQ(chat->property("userInput").toString(), QString()) << c.label;
        EXPECT_TRUE(chat->property("isResponding").toBool()) << c.label;
        // Spins the event loop for up to 10 seconds until the greeting, user and answer rows are
        // all present.
        ASSERT_TRUE(QTest::qWaitFor([&] { return rows(chat.get()).size() == 3; }, 10000)) << c.label;
        EXPECT_EQ(rows(chat.get()), (QStringList{greeting, "User: hi", "Assistant: Echo: hi"})) << c.label;
        EXPECT_FALSE(chat->property("isResponding").toBool()) << c.label;
    }
}
