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

// Each chat through the names its sheet uses: the message list, input and responding properties
// and the sendMessage operation.
struct ChatUnderTest {
    const char* label;
    std::function<QObject*()> make;
    std::function<void(QObject*)> setUp;
    const char* messages;
    const char* input;
    const char* responding;
};

QStringList rows(QObject* chat, const char* property)
{
    auto* model = chat->property(property).value<ChatMessageListModel*>();
    QStringList out;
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
         },
         "messages", "userInput", "isResponding"},
        {"scan chat", [] { return new GeneralScanChatViewModel; },
         [](QObject* o) { static_cast<GeneralScanChatViewModel*>(o)->setUpChat(ScanType::all, {}, 0); }, "messages",
         "userInput", "isResponding"},
        {"performance chat", [] { return new PerformanceChatSession; },
         [](QObject* o) {
             PerformanceMetric metric;
             metric.type = PerformanceType::cpuOptimize;
             metric.status = MetricStatus::good;
             metric.currentValue = "12%";
             static_cast<PerformanceChatSession*>(o)->startChat(metric);
         },
         "performanceMessages", "performanceUserInput", "performanceIsResponding"},
        {"protection chat", [] { return new ProtectionChatSession; },
         [](QObject* o) {
             ProtectionCheckItem check;
             check.status = ThreatStatus::clean;
             static_cast<ProtectionChatSession*>(o)->setUpChat(check);
         },
         "protectionMessages", "protectionUserInput", "protectionIsResponding"},
    };
}

} // namespace

TEST(ChatViewModels, SendTrimsIgnoresBlanksAndMessagesBeforeSetUpAndAppendsTheAnswer)
{
    ScriptedModelServer server;
    ScopedModelEnvironment env(server.address(), "m");
    for (const ChatUnderTest& c : chats()) {
        std::unique_ptr<QObject> chat(c.make());

        chat->setProperty(c.input, "too early");
        QMetaObject::invokeMethod(chat.get(), "sendMessage");
        EXPECT_TRUE(rows(chat.get(), c.messages).isEmpty()) << c.label;
        EXPECT_EQ(chat->property(c.input).toString(), QString("too early")) << c.label;

        c.setUp(chat.get());
        ASSERT_EQ(rows(chat.get(), c.messages).size(), 1) << c.label << ": the greeting";
        const QString greeting = rows(chat.get(), c.messages)[0];

        chat->setProperty(c.input, "  \n ");
        QMetaObject::invokeMethod(chat.get(), "sendMessage");
        EXPECT_EQ(rows(chat.get(), c.messages).size(), 1) << c.label;
        EXPECT_EQ(chat->property(c.input).toString(), QString("  \n ")) << c.label;

        chat->setProperty(c.input, " hi ");
        QMetaObject::invokeMethod(chat.get(), "sendMessage");
        EXPECT_EQ(chat->property(c.input).toString(), QString()) << c.label;
        EXPECT_TRUE(chat->property(c.responding).toBool()) << c.label;
        ASSERT_TRUE(QTest::qWaitFor([&] { return rows(chat.get(), c.messages).size() == 3; }, 10000)) << c.label;
        EXPECT_EQ(rows(chat.get(), c.messages), (QStringList{greeting, "User: hi", "Assistant: Echo: hi"})) << c.label;
        EXPECT_FALSE(chat->property(c.responding).toBool()) << c.label;
    }
}
