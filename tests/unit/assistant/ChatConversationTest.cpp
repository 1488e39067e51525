#include "ScriptedModelServer.h"
#include "assistant/ChatConversation.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>

using namespace velmora;
using velmora::testing::ScopedModelEnvironment;
using velmora::testing::ScriptedModelServer;

namespace {
QStringList rendered(const ChatConversation& chat)
{
    QStringList out;
    for (const ChatLine& line : chat.lines())
        out << line.role + ": " + line.content;
    return out;
}
} // namespace

TEST(ChatConversation, BlankInputOrNoSessionSendsNothingAndKeepsTheInput)
{
    ChatConversation chat;
    chat.setUserInput("question before set-up");
    chat.sendMessage();
    EXPECT_TRUE(chat.lines().isEmpty());
    EXPECT_EQ(chat.userInput(), QString("question before set-up"));

    ScriptedModelServer server;
    ScopedModelEnvironment env(server.address(), "scripted-model");
    chat.restart({"instructions", {}, {}});
    for (const char* blank : {"", "   ", " \n\t \r\n "}) {
        chat.setUserInput(blank);
        chat.sendMessage();
        EXPECT_TRUE(chat.lines().isEmpty()) << "blank input was sent";
        EXPECT_EQ(chat.userInput(), QString(blank));
    }
    EXPECT_FALSE(chat.isResponding());
    QTest::qWait(100);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(ChatConversation, SendsTheTrimmedInputAndAppendsTheAnswerOrTheError)
{
    ScriptedModelServer server;
    ScopedModelEnvironment env(server.address(), "scripted-model");
    ChatConversation chat;
    chat.restart({"instructions", {}, {}});
    chat.appendAssistant("Hello");
    server.enqueue(ScriptedModelServer::answer("Sure."));
    server.enqueue(ScriptedModelServer::httpError(500, "model crashed"));

    QSignalSpy responding(&chat, &ChatConversation::isRespondingChanged);
    chat.setUserInput("  hi \n");
    chat.sendMessage();
    EXPECT_EQ(chat.userInput(), QString());
    EXPECT_TRUE(chat.isResponding());
    EXPECT_EQ(rendered(chat), (QStringList{"Assistant: Hello", "User: hi"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return chat.lines().size() == 3; }, 10000));
    EXPECT_FALSE(chat.isResponding());
    EXPECT_EQ(responding.size(), 2);

    chat.setUserInput("and now?");
    chat.sendMessage();
    ASSERT_TRUE(QTest::qWaitFor([&] { return chat.lines().size() == 5; }, 10000));
    EXPECT_EQ(rendered(chat),
              (QStringList{"Assistant: Hello", "User: hi", "Assistant: Sure.", "User: and now?",
                           "Assistant: Sorry, I encountered an error: The model server answered with HTTP 500 "
                           "(Internal Server Error): model crashed"}));
    EXPECT_EQ(server.completionRequests().first().body.value("messages").toArray().at(0).toObject().value("content"),
              QJsonValue("instructions"));
}

TEST(ChatConversation, ASecondMessageWhileTheFirstIsPendingGetsItsOwnAnswer)
{
    ScriptedModelServer server;
    ScopedModelEnvironment env(server.address(), "scripted-model");
    ChatConversation chat;
    chat.restart({"instructions", {}, {}});
    server.enqueue(ScriptedModelServer::answer("answer to one", 700));
    server.enqueue(ScriptedModelServer::answer("answer to two"));

    chat.setUserInput("one");
    chat.sendMessage();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.completionRequests().size() == 1; }, 5000));
    EXPECT_TRUE(chat.isResponding());
    chat.setUserInput("two");
    chat.sendMessage();
    ASSERT_TRUE(QTest::qWaitFor([&] { return chat.lines().size() == 4; }, 10000));
    EXPECT_EQ(rendered(chat),
              (QStringList{"User: one", "User: two", "Assistant: answer to two", "Assistant: answer to one"}));
}

TEST(ChatConversation, WithNoServerEachMessageGetsTheReadableErrorAndTheChatStaysUsable)
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 dead = probe.serverPort();
    probe.close();
    ScopedModelEnvironment env(QStringLiteral("http://127.0.0.1:%1").arg(dead));
    ChatConversation chat;
    chat.restart({"instructions", {}, {}});
    for (const char* question : {"first", "second"}) {
        chat.setUserInput(question);
        chat.sendMessage();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return chat.lines().size() == 4; }, 10000));
    const QString expected =
        QStringLiteral("Sorry, I encountered an error: No local model server answered at 127.0.0.1:%1 (connection "
                       "refused).").arg(dead);
    EXPECT_TRUE(chat.lines()[2].content.startsWith(expected)) << chat.lines()[2].content.toStdString();
    EXPECT_TRUE(chat.lines()[3].content.startsWith(expected)) << chat.lines()[3].content.toStdString();
    EXPECT_FALSE(chat.isResponding());
}

TEST(ChatConversation, RestartClearsTheConversationAndTheOldSessionsAnswerNeverArrives)
{
    ScriptedModelServer server;
    ScopedModelEnvironment env(server.address(), "scripted-model");
    ChatConversation chat;
    chat.restart({"first subject", {}, {}});
    server.enqueue(ScriptedModelServer::answer("about the first subject", 400));
    chat.setUserInput("q");
    chat.sendMessage();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.completionRequests().size() == 1; }, 5000));
    chat.restart({"second subject", {}, {}});
    EXPECT_TRUE(chat.lines().isEmpty());
    EXPECT_FALSE(chat.isResponding());
    EXPECT_EQ(chat.session()->instructions(), QString("second subject"));
    QTest::qWait(700);
    EXPECT_TRUE(chat.lines().isEmpty());
}

TEST(ChatConversation, TheAnswerGrowsInOneMessageAndEndsWithTheWholeTextAndItsNote)
{
    ScriptedModelServer server;
    server.setEventDelay(30);
    ScopedModelEnvironment env(server.address(), "scripted-model");
    ChatConversation chat;
    chat.restart({"instructions", {}, {}});
    server.enqueue(ScriptedModelServer::answer("Logs record what programs did and can be removed."));
    server.enqueue(ScriptedModelServer::cutShort("There are three kinds of"));

    QStringList grown;
    QObject::connect(chat.messages(), &QAbstractItemModel::dataChanged, [&](const QModelIndex& at) {
        grown << at.data(ChatMessageListModel::ContentRole).toString();
    });
    QSignalSpy rows(chat.messages(), &QAbstractItemModel::rowsInserted);
    chat.setUserInput("What are logs?");
    chat.sendMessage();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !chat.isResponding(); }, 10000));
    EXPECT_EQ(rows.size(), 2) << "the user's message and one answer message";
    EXPECT_GE(grown.size(), 3);
    EXPECT_EQ(rendered(chat), (QStringList{"User: What are logs?",
                                           "Assistant: Logs record what programs did and can be removed."}));
    EXPECT_EQ(chat.lines().last().note, QString());

    chat.setUserInput("Which kinds?");
    chat.sendMessage();
    ASSERT_TRUE(QTest::qWaitFor([&] { return chat.lines().size() == 4 && !chat.isResponding(); }, 10000));
    EXPECT_EQ(chat.lines().last().content, QString("There are three kinds of"));
    EXPECT_EQ(chat.lines().last().note, QString::fromUtf16(kCutShortNote));
    const QModelIndex last = chat.messages()->index(3);
    EXPECT_EQ(last.data(ChatMessageListModel::NoteRole).toString(), QString::fromUtf16(kCutShortNote));
}

TEST(ChatConversation, StopKeepsWhatArrivedAndAnErrorAfterPartTurnsTheMessageIntoTheError)
{
    ScriptedModelServer server;
    server.setEventDelay(150);
    ScopedModelEnvironment env(server.address(), "scripted-model");
    ChatConversation chat;
    chat.restart({"instructions", {}, {}});
    server.enqueue(ScriptedModelServer::answer("a b c d e f g h i j k l m n o p"));
    chat.setUserInput("letters");
    chat.sendMessage();
    ASSERT_TRUE(QTest::qWaitFor([&] { return chat.lines().size() == 2 && chat.lines()[1].content.size() >= 3; }, 10000));
    chat.stop();
    EXPECT_FALSE(chat.isResponding());
    ASSERT_EQ(chat.lines().size(), 2);
    EXPECT_TRUE(chat.lines()[1].content.startsWith("a b")) << chat.lines()[1].content.toStdString();
    EXPECT_FALSE(chat.lines()[1].content.contains("p"));
    EXPECT_EQ(chat.lines()[1].note, QString::fromUtf16(kStoppedNote));
    QTest::qWait(400);
    EXPECT_EQ(chat.lines().size(), 2) << "nothing arrives after Stop";

    // The stream breaks off with an error event: one message, the error.
    server.setEventDelay(0);
    server.enqueue(ScriptedModelServer::events(
        {R"({"choices":[{"index":0,"delta":{"content":"Half an "},"finish_reason":null}]})",
         R"({"error":{"code":500,"message":"the model crashed","type":"server_error"}})"}));
    chat.setUserInput("again");
    chat.sendMessage();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !chat.isResponding(); }, 10000));
    ASSERT_EQ(chat.lines().size(), 4);
    EXPECT_EQ(chat.lines()[3].content,
              QString("Sorry, I encountered an error: The model server reported an error: the model crashed"));
}
