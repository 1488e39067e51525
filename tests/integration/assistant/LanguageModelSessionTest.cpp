#include "ScriptedModelServer.h"
#include "assistant/LanguageModelSession.h"

#include <QMutex>
#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

using namespace velmora;
using velmora::testing::ScriptedModelServer;

namespace {

// Records its calls; answers with the decoded arguments so the test can see them come back.
class LookupTool final : public Tool {
public:
    QString name() const override { return "lookup_fact"; }
    QString description() const override { return "Looks up a fact."; }
    QList<ToolArgumentProperty> argumentProperties() const override
    {
        return {{"subject", "What to look up"}, {"detail", "Which detail"}};
    }
    QString call(const ToolArguments& arguments) const override
    {
        QMutexLocker lock(&m_mutex);
        m_calls << arguments.values();
        return "fact about " + arguments.value("subject") + " / " + arguments.value("detail");
    }
    QList<QHash<QString, QString>> calls() const
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }

private:
    mutable QMutex m_mutex;
    mutable QList<QHash<QString, QString>> m_calls;
};

quint16 unusedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

QUrl urlOf(quint16 port)
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
}

LanguageModelResponse ask(LanguageModelSession& session, const QString& prompt, int timeoutMs = 15000)
{
    std::optional<LanguageModelResponse> result;
    session.respond(prompt, nullptr, [&](const LanguageModelResponse& r) { result = r; });
    if (!QTest::qWaitFor([&] { return result.has_value(); }, timeoutMs))
        return LanguageModelResponse{false, {}, "test: no answer arrived"};
    return *result;
}

struct Fixture {
    ScriptedModelServer server;
    std::shared_ptr<LookupTool> tool = std::make_shared<LookupTool>();
    std::unique_ptr<LanguageModelSession> session;

    explicit Fixture(LanguageModelSession::Options options = {})
    {
        session = std::make_unique<LanguageModelSession>(LanguageModel::atServers({QUrl(server.address())}),
                                                         LanguageModelSession::Tools{tool}, "You are a test.",
                                                         options);
    }
};

} // namespace

TEST(LanguageModelSession, FindsTheServersModelAndKeepsEveryTurnInContext)
{
    Fixture f;
    f.server.setModels({"first-model", "second-model"});
    f.server.enqueue(ScriptedModelServer::answer("Hello!"));
    f.server.enqueue(ScriptedModelServer::answer("Still here."));

    const LanguageModelResponse first = ask(*f.session, "Hi");
    ASSERT_TRUE(first.ok) << first.errorDescription.toStdString();
    EXPECT_EQ(first.content, QString("Hello!"));
    const LanguageModelResponse second = ask(*f.session, "Again");
    ASSERT_TRUE(second.ok) << second.errorDescription.toStdString();
    EXPECT_EQ(second.content, QString("Still here."));

    ASSERT_FALSE(f.server.requests().isEmpty());
    EXPECT_EQ(f.server.requests().first().path, QString("/v1/models"));
    const auto completions = f.server.completionRequests();
    ASSERT_EQ(completions.size(), 2);
    EXPECT_EQ(completions[0].body.value("model").toString(), QString("first-model"));
    const QJsonArray secondMessages = completions[1].body.value("messages").toArray();
    const QJsonArray expected{
        QJsonObject{{"role", "system"}, {"content", "You are a test."}},
        QJsonObject{{"role", "user"}, {"content", "Hi"}},
        QJsonObject{{"role", "assistant"}, {"content", "Hello!"}},
        QJsonObject{{"role", "user"}, {"content", "Again"}},
    };
    EXPECT_EQ(secondMessages, expected);
    // The tool is offered with every request.
    const QJsonArray tools = completions[1].body.value("tools").toArray();
    ASSERT_EQ(tools.size(), 1);
    EXPECT_EQ(tools[0].toObject().value("function").toObject().value("name").toString(), QString("lookup_fact"));
    EXPECT_EQ(f.session->transcript().size(), 5);
}

TEST(LanguageModelSession, ToolCallsRunAndTheirResultsGoBackUntilTheModelAnswers)
{
    // Arguments as a JSON text, as an object, and a call without an id: all must work.
    const struct {
        const char* label;
        QJsonValue arguments;
        QString callId;
    } cases[] = {
        {"text arguments", QJsonValue(R"({"subject":"cache","detail":"size"})"), "call_a"},
        {"object arguments", QJsonObject{{"detail", "size"}, {"subject", "cache"}}, "call_b"},
        {"empty call id", QJsonValue(R"({"subject":"cache","detail":"size"})"), ""},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.server.enqueue(ScriptedModelServer::toolCall("lookup_fact", c.arguments, c.callId));
        f.server.enqueue(ScriptedModelServer::answerQuotingToolResult("The tool said: "));

        const LanguageModelResponse r = ask(*f.session, "How big is the cache?");
        ASSERT_TRUE(r.ok) << c.label << ": " << r.errorDescription.toStdString();
        EXPECT_EQ(r.content, QString("The tool said: fact about cache / size")) << c.label;
        ASSERT_EQ(f.tool->calls().size(), 1) << c.label;
        EXPECT_EQ(f.tool->calls()[0].value("subject"), QString("cache")) << c.label;

        // The second request carries the model's call and the result under the same id.
        const auto completions = f.server.completionRequests();
        ASSERT_EQ(completions.size(), 2) << c.label;
        const QJsonArray messages = completions[1].body.value("messages").toArray();
        ASSERT_EQ(messages.size(), 4) << c.label;
        const QJsonObject call = messages[2].toObject();
        const QJsonObject result = messages[3].toObject();
        EXPECT_EQ(call.value("role").toString(), QString("assistant")) << c.label;
        const QString id = call.value("tool_calls").toArray()[0].toObject().value("id").toString();
        EXPECT_FALSE(id.isEmpty()) << c.label;
        if (!c.callId.isEmpty()) {
            EXPECT_EQ(id, c.callId) << c.label;
        }
        EXPECT_EQ(result.value("role").toString(), QString("tool")) << c.label;
        EXPECT_EQ(result.value("tool_call_id").toString(), id) << c.label;
        EXPECT_EQ(result.value("content").toString(), QString("fact about cache / size")) << c.label;
        // prompt, call, result, answer
        EXPECT_EQ(f.session->transcript().size(), 5) << c.label;
    }
}

TEST(LanguageModelSession, EveryFailureEndsOnlyThatRespondWithAReadableDescription)
{
    const QJsonValue goodArgs(R"({"subject":"a","detail":"b"})");
    struct Case {
        const char* label;
        std::vector<ScriptedModelServer::Reply> replies;
        const char* descriptionPart;
    };
    std::vector<Case> cases;
    cases.push_back({"malformed arguments",
                     {ScriptedModelServer::toolCall("lookup_fact", QJsonValue("{subject: a"))},
                     "lookup_fact\" with arguments that are not a JSON object"});
    cases.push_back({"missing argument",
                     {ScriptedModelServer::toolCall("lookup_fact", QJsonObject{{"subject", "a"}})},
                     "without the argument \"detail\""});
    cases.push_back({"unknown tool", {ScriptedModelServer::toolCall("delete_everything", goodArgs)},
                     "unknown tool \"delete_everything\""});
    cases.push_back({"HTTP 500", {ScriptedModelServer::httpError(500, "out of memory")},
                     "HTTP 500 (Internal Server Error): out of memory"});
    cases.push_back({"not JSON", {ScriptedModelServer::raw(200, "<html>oops</html>")}, "not JSON"});
    cases.push_back({"no choices", {ScriptedModelServer::raw(200, R"({"choices":[]})")}, "without a message"});
    std::vector<ScriptedModelServer::Reply> endless(6, ScriptedModelServer::toolCall("lookup_fact", goodArgs));
    cases.push_back({"too many tool rounds", endless, "more than 5 rounds"});

    for (const Case& c : cases) {
        Fixture f;
        for (const auto& reply : c.replies)
            f.server.enqueue(reply);
        f.server.enqueue(ScriptedModelServer::answer("Recovered."));

        const LanguageModelResponse failed = ask(*f.session, "question");
        EXPECT_FALSE(failed.ok) << c.label;
        EXPECT_TRUE(failed.errorDescription.contains(QString::fromUtf8(c.descriptionPart)))
            << c.label << ": " << failed.errorDescription.toStdString();
        EXPECT_EQ(f.session->transcript().size(), 1) << c.label << ": a failed turn stays out of the transcript";

        // The session stays usable and the next request holds no trace of the failed turn.
        const LanguageModelResponse next = ask(*f.session, "next");
        ASSERT_TRUE(next.ok) << c.label << ": " << next.errorDescription.toStdString();
        EXPECT_EQ(next.content, QString("Recovered.")) << c.label;
        EXPECT_EQ(f.server.completionRequests().last().body.value("messages").toArray().size(), 2) << c.label;
    }
}

TEST(LanguageModelSession, TimeLimitTurnsASlowAnswerIntoAnErrorButASlowAnswerWithinItArrives)
{
    {
        LanguageModelSession::Options options;
        options.requestTimeout = std::chrono::milliseconds(300);
        Fixture f(options);
        f.server.enqueue(ScriptedModelServer::answer("too late", 2000));
        const LanguageModelResponse r = ask(*f.session, "hurry");
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.errorDescription.contains("did not answer within 300 ms")) << r.errorDescription.toStdString();
    }
    {
        Fixture f; // the default limit
        f.server.enqueue(ScriptedModelServer::answer("worth the wait", 1500));
        const LanguageModelResponse r = ask(*f.session, "take your time");
        ASSERT_TRUE(r.ok) << r.errorDescription.toStdString();
        EXPECT_EQ(r.content, QString("worth the wait"));
    }
}

TEST(LanguageModelSession, TwoPromptsInFlightAreBothAnsweredInArrivalOrder)
{
    Fixture f;
    f.server.enqueue(ScriptedModelServer::answer("slow answer", 800));
    f.server.enqueue(ScriptedModelServer::answer("quick answer"));

    QStringList arrived;
    f.session->respond("first", nullptr, [&](const LanguageModelResponse& r) { arrived << r.content; });
    // Let the first request reach the server before the second is sent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.server.completionRequests().size() == 1; }, 5000));
    f.session->respond("second", nullptr, [&](const LanguageModelResponse& r) { arrived << r.content; });
    EXPECT_EQ(f.session->pendingCount(), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return arrived.size() == 2; }, 10000));
    EXPECT_EQ(arrived, (QStringList{"quick answer", "slow answer"}));
    EXPECT_EQ(f.session->pendingCount(), 0);

    const QJsonArray transcript = f.session->transcript();
    ASSERT_EQ(transcript.size(), 5);
    EXPECT_EQ(transcript[1].toObject().value("content").toString(), QString("second"));
    EXPECT_EQ(transcript[4].toObject().value("content").toString(), QString("slow answer"));
}

TEST(LanguageModelSession, NoServerAnywhereIsAReadableErrorAndTheNextKnownServerIsTried)
{
    const quint16 dead = unusedPort();
    {
        LanguageModelSession session(LanguageModel::atServers({urlOf(dead)}), {}, "x");
        const LanguageModelResponse r = ask(session, "anyone?");
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.errorDescription.startsWith(
            QStringLiteral("No local model server answered at http://127.0.0.1:%1.").arg(dead)))
            << r.errorDescription.toStdString();
        EXPECT_TRUE(r.errorDescription.contains("VELMORA_MODEL_URL"));
    }
    {
        // The model named too: no listing, the chat request itself finds nobody.
        LanguageModelSession session(LanguageModel::atServers({urlOf(dead)}, "named"), {}, "x");
        const LanguageModelResponse r = ask(session, "anyone?");
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.errorDescription.startsWith(
            QStringLiteral("No local model server answered at http://127.0.0.1:%1").arg(dead)))
            << r.errorDescription.toStdString();
    }
    {
        ScriptedModelServer server;
        server.enqueue(ScriptedModelServer::answer("found you"));
        LanguageModelSession session(LanguageModel::atServers({urlOf(dead), QUrl(server.address())}), {}, "x");
        const LanguageModelResponse r = ask(session, "anyone?");
        ASSERT_TRUE(r.ok) << r.errorDescription.toStdString();
        EXPECT_EQ(r.content, QString("found you"));
    }
}

TEST(LanguageModelSession, NamedModelSkipsTheListingAndAnEmptyListingIsExplained)
{
    {
        ScriptedModelServer server;
        server.enqueue(ScriptedModelServer::answer("ok"));
        LanguageModelSession session(LanguageModel::atServers({QUrl(server.address())}, "my-model"), {}, "x");
        ASSERT_TRUE(ask(session, "hi").ok);
        ASSERT_EQ(server.requests().size(), 1);
        EXPECT_EQ(server.requests()[0].body.value("model").toString(), QString("my-model"));
    }
    {
        ScriptedModelServer server;
        server.setModels({});
        LanguageModelSession session(LanguageModel::atServers({QUrl(server.address())}), {}, "x");
        const LanguageModelResponse r = ask(session, "hi");
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.errorDescription.contains("has no model")) << r.errorDescription.toStdString();
        EXPECT_TRUE(server.completionRequests().isEmpty());
    }
}

TEST(LanguageModelSession, AnswersForAGoneReceiverOrADestroyedSessionAreDropped)
{
    Fixture f;
    f.server.enqueue(ScriptedModelServer::answer("late", 300));
    f.server.enqueue(ScriptedModelServer::answer("later", 300));
    bool called = false;
    {
        auto receiver = std::make_unique<QObject>();
        f.session->respond("q", receiver.get(), [&](const LanguageModelResponse&) { called = true; });
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.session->pendingCount() == 0; }, 5000));
    EXPECT_FALSE(called);

    f.session->respond("q2", nullptr, [&](const LanguageModelResponse&) { called = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.server.completionRequests().size() == 2; }, 5000));
    f.session.reset();
    QTest::qWait(500);
    EXPECT_FALSE(called);
}
