/*
 * Drives LanguageModelSession against ScriptedModelServer, an in-process HTTP server whose queued
 * replies play a model server. The tests cover model discovery through /v1/models, tool calls run
 * and answered until the model replies, streaming, and readable errors. They also check that the
 * transcript grows only with finished turns and which addresses are contacted at all. The scripted
 * server answers from this test's event loop, so ask and askWatching wait with QTest::qWaitFor
 * instead of blocking it. Fixture pairs one server, one LookupTool and one session with the
 * instructions "You are a test.". The tests then read back the server's recorded requests to see
 * what the session sent.
 */
#include "ScriptedModelServer.h"
#include "assistant/LanguageModelSession.h"

#include <QJsonDocument>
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
    // Records the decoded arguments, then answers "fact about <subject> / <detail>". A final
    // answer that contains this text proves the result travelled back to the model. Both call and
    // calls take the same mutex around the record.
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
    // mutable because call and calls are const, as the Tool override is, yet call must still add
    // to the record.
    mutable QMutex m_mutex;
    mutable QList<QHash<QString, QString>> m_calls;
};

// Port 0 asks the system for a free port. The port is closed at once and returned, giving an
// address where nothing listens.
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

// Turns respond's callback into a return value, waiting up to 15 s by default. A timeout becomes a
// failed response with its own description, so checks on ok and errorDescription report it
// plainly.
LanguageModelResponse ask(LanguageModelSession& session, const QString& prompt, int timeoutMs = 15000)
{
    std::optional<LanguageModelResponse> result;
    session.respond(prompt, nullptr, [&](const LanguageModelResponse& r) { result = r; });
    if (!QTest::qWaitFor([&] { return result.has_value(); }, timeoutMs))
        return LanguageModelResponse{false, {}, "test: no answer arrived"};
    return *result;
}

// server is declared first, so its address exists when the constructor makes the session. The tool
// is shared so the test can read the calls the session made.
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
    // Two models are listed and none is named. The first chat request must use the first one, and
    // both turns are queued in advance.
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
    // The model listing is asked for before any chat request.
    EXPECT_EQ(f.server.requests().first().path, QString("/v1/models"));
    const auto completions = f.server.completionRequests();
    ASSERT_EQ(completions.size(), 2);
    EXPECT_EQ(completions[0].body.value("model").toString(), QString("first-model"));
    const QJsonArray secondMessages = completions[1].body.value("messages").toArray();
    // The second request carries the instructions and the whole first turn ahead of the new
    // prompt.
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
    // Five entries: the instructions, two prompts and two answers.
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
        // Its answer is the prefix followed by the tool's result, as the expected content below
        // shows.
        f.server.enqueue(ScriptedModelServer::answerQuotingToolResult("The tool said: "));

        const LanguageModelResponse r = ask(*f.session, "How big is the cache?");
        ASSERT_TRUE(r.ok) << c.label << ": " << r.errorDescription.toStdString();
        EXPECT_EQ(r.content, QString("The tool said: fact about cache / size")) << c.label;
        // One call for one tool-call reply, whichever form the arguments came in.
        ASSERT_EQ(f.tool->calls().size(), 1) << c.label;
        EXPECT_EQ(f.tool->calls()[0].value("subject"), QString("cache")) << c.label;

        // The second request carries the model's call and the result under the same id.
        const auto completions = f.server.completionRequests();
        ASSERT_EQ(completions.size(), 2) << c.label;
        const QJsonArray messages = completions[1].body.value("messages").toArray();
        // Four messages: instructions, prompt, the model's call, and the tool's result.
        ASSERT_EQ(messages.size(), 4) << c.label;
        const QJsonObject call = messages[2].toObject();
        const QJsonObject result = messages[3].toObject();
        EXPECT_EQ(call.value("role").toString(), QString("assistant")) << c.label;
        const QString id = call.value("tool_calls").toArray()[0].toObject().value("id").toString();
        // A call sent without an id still gets a non-empty one, so the result can be paired with
        // it. Only when the model gave an id must that id be kept.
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
    // Valid arguments, so the rounds case below fails on the round count and not on the arguments.
    const QJsonValue goodArgs(R"({"subject":"a","detail":"b"})");
    struct Case {
        const char* label;
        std::vector<ScriptedModelServer::Reply> replies;
        const char* descriptionPart;
    };
    std::vector<Case> cases;
    // A call missing a declared argument ends the turn with an error. An unknown tool or non-JSON
    // arguments are instead answered back to the model, as a later test shows.
    cases.push_back({"missing argument",
                     {ScriptedModelServer::toolCall("lookup_fact", QJsonObject{{"subject", "a"}})},
                     "without the argument \"detail\""});
    cases.push_back({"HTTP 500", {ScriptedModelServer::httpError(500, "out of memory")},
                     "HTTP 500 (Internal Server Error): out of memory"});
    // A 200 reply that is not JSON, and one whose choices list is empty, each get their own
    // description.
    cases.push_back({"not JSON", {ScriptedModelServer::raw(200, "<html>oops</html>")}, "not JSON"});
    cases.push_back({"no choices", {ScriptedModelServer::raw(200, R"({"choices":[]})")}, "without a message"});
    // Six tool calls in a row. The failing turn must use up all six, since the following prompt
    // has to get "Recovered.".
    std::vector<ScriptedModelServer::Reply> endless(6, ScriptedModelServer::toolCall("lookup_fact", goodArgs));
    cases.push_back({"too many tool rounds", endless, "more than 5 rounds"});

    for (const Case& c : cases) {
        Fixture f;
        for (const auto& reply : c.replies)
            f.server.enqueue(reply);
        // Queued after each case's replies, this answer is only reached by the next prompt,
        // showing the session still works after the failure.
        f.server.enqueue(ScriptedModelServer::answer("Recovered."));

        const LanguageModelResponse failed = ask(*f.session, "question");
        EXPECT_FALSE(failed.ok) << c.label;
        EXPECT_TRUE(failed.errorDescription.contains(QString::fromUtf8(c.descriptionPart)))
            << c.label << ": " << failed.errorDescription.toStdString();
        // One entry: only the instructions are left.
        EXPECT_EQ(f.session->transcript().size(), 1) << c.label << ": a failed turn stays out of the transcript";

        // The session stays usable and the next request holds no trace of the failed turn.
        const LanguageModelResponse next = ask(*f.session, "next");
        ASSERT_TRUE(next.ok) << c.label << ": " << next.errorDescription.toStdString();
        EXPECT_EQ(next.content, QString("Recovered.")) << c.label;
        // Two messages, the instructions and "next", with nothing from the failed turn.
        EXPECT_EQ(f.server.completionRequests().last().body.value("messages").toArray().size(), 2) << c.label;
    }
}

TEST(LanguageModelSession, TimeLimitTurnsASlowAnswerIntoAnErrorButASlowAnswerWithinItArrives)
{
    {
        LanguageModelSession::Options options;
        // A 300 ms limit against a reply delayed 2000: the description must name the limit in
        // milliseconds.
        options.requestTimeout = std::chrono::milliseconds(300);
        Fixture f(options);
        f.server.enqueue(ScriptedModelServer::answer("too late", 2000));
        const LanguageModelResponse r = ask(*f.session, "hurry");
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.errorDescription.contains("did not answer within 300 ms")) << r.errorDescription.toStdString();
    }
    {
        Fixture f; // the default limit
        // A 1500 delay must lie inside the default limit, so the answer arrives and is not cut.
        f.server.enqueue(ScriptedModelServer::answer("worth the wait", 1500));
        const LanguageModelResponse r = ask(*f.session, "take your time");
        ASSERT_TRUE(r.ok) << r.errorDescription.toStdString();
        EXPECT_EQ(r.content, QString("worth the wait"));
    }
}

TEST(LanguageModelSession, TwoPromptsInFlightAreBothAnsweredInArrivalOrder)
{
    Fixture f;
    // The first reply is delayed 800 and the second not, so the answers finish in the opposite
    // order to the prompts. Each callback must still get its own answer.
    f.server.enqueue(ScriptedModelServer::answer("slow answer", 800));
    f.server.enqueue(ScriptedModelServer::answer("quick answer"));

    QStringList arrived;
    f.session->respond("first", nullptr, [&](const LanguageModelResponse& r) { arrived << r.content; });
    // Let the first request reach the server before the second is sent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.server.completionRequests().size() == 1; }, 5000));
    f.session->respond("second", nullptr, [&](const LanguageModelResponse& r) { arrived << r.content; });
    // Both prompts count as pending while neither has been answered.
    EXPECT_EQ(f.session->pendingCount(), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return arrived.size() == 2; }, 10000));
    EXPECT_EQ(arrived, (QStringList{"quick answer", "slow answer"}));
    EXPECT_EQ(f.session->pendingCount(), 0);

    // Turns enter the transcript in the order their answers arrived: "second" and its quick answer
    // sit at 1 and 2, "first" and the slow answer at 3 and 4.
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
        // The description names the address tried and, after "(", the cause. It then tells the
        // user about VELMORA_MODEL_URL.
        EXPECT_TRUE(r.errorDescription.startsWith(
            QStringLiteral("No local model server answered at 127.0.0.1:%1 (").arg(dead)))
            << r.errorDescription.toStdString();
        EXPECT_TRUE(r.errorDescription.contains("VELMORA_MODEL_URL"));
    }
    {
        // The model named too: no listing, the chat request itself finds nobody.
        LanguageModelSession session(LanguageModel::atServers({urlOf(dead)}, "named"), {}, "x");
        const LanguageModelResponse r = ask(session, "anyone?");
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.errorDescription.startsWith(
            QStringLiteral("No local model server answered at 127.0.0.1:%1").arg(dead)))
            << r.errorDescription.toStdString();
    }
    {
        ScriptedModelServer server;
        server.enqueue(ScriptedModelServer::answer("found you"));
        // The dead address is listed first. The session passes on to the next server and the
        // answer comes from there.
        LanguageModelSession session(LanguageModel::atServers({urlOf(dead), QUrl(server.address())}), {}, "x");
        const LanguageModelResponse r = ask(session, "anyone?");
        ASSERT_TRUE(r.ok) << r.errorDescription.toStdString();
        EXPECT_EQ(r.content, QString("found you"));
    }
}

TEST(LanguageModelSession, NamedModelIsAskedForAfterTheListingAndAnEmptyListingIsExplained)
{
    {
        ScriptedModelServer server;
        server.setModels({"other-model", "my-model"});
        server.enqueue(ScriptedModelServer::answer("ok"));
        // The named model is second in the listing, so the request shows the name is used as given
        // and not replaced by the first entry.
        LanguageModelSession session(LanguageModel::atServers({QUrl(server.address())}, "my-model"), {}, "x");
        ASSERT_TRUE(ask(session, "hi").ok);
        // The named model is looked up in the listing and asked for as named.
        ASSERT_EQ(server.requests().size(), 2);
        EXPECT_EQ(server.requests()[0].path, QString("/v1/models"));
        EXPECT_EQ(server.requests()[1].body.value("model").toString(), QString("my-model"));
    }
    {
        ScriptedModelServer server;
        // An empty listing ends the turn with an explanation before any chat request is sent.
        server.setModels({});
        LanguageModelSession session(LanguageModel::atServers({QUrl(server.address())}), {}, "x");
        const LanguageModelResponse r = ask(session, "hi");
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.errorDescription.contains("has no model yet")) << r.errorDescription.toStdString();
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
        // The receiver is destroyed before the delayed answer arrives. The callback must not run,
        // yet the request still finishes, bringing pendingCount back to 0.
        auto receiver = std::make_unique<QObject>();
        f.session->respond("q", receiver.get(), [&](const LanguageModelResponse&) { called = true; });
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.session->pendingCount() == 0; }, 5000));
    EXPECT_FALSE(called);

    f.session->respond("q2", nullptr, [&](const LanguageModelResponse&) { called = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.server.completionRequests().size() == 2; }, 5000));
    // The second request has reached the server when the session is destroyed. Its answer, delayed
    // 300, would arrive inside the 500 wait and must be dropped.
    f.session.reset();
    QTest::qWait(500);
    EXPECT_FALSE(called);
}

// ---- What the local servers people run really do ----

namespace {

// First message of a recorded request, which the session fills with the instructions.
QJsonObject systemOf(const ScriptedModelServer::Request& request)
{
    return request.body.value("messages").toArray().first().toObject();
}

// Content of the last message with role "tool", where the session puts a tool's result or its
// error text.
QString toolMessageOf(const ScriptedModelServer::Request& request)
{
    return ScriptedModelServer::lastMessageWithRole(request.body, "tool").value("content").toString();
}

// Asks and records every text the progress callback saw.
LanguageModelResponse askWatching(LanguageModelSession& session, const QString& prompt, QStringList& seen)
{
    std::optional<LanguageModelResponse> result;
    // The fourth argument receives progress texts. Each one is appended to seen in the order it
    // came.
    session.respond(
        prompt, nullptr, [&](const LanguageModelResponse& r) { result = r; },
        [&](const QString& text) { seen << text; });
    if (!QTest::qWaitFor([&] { return result.has_value(); }, 15000))
        return LanguageModelResponse{false, {}, "test: no answer arrived"};
    return *result;
}

} // namespace

TEST(LanguageModelSession, AModelWithoutToolsIsAskedAgainWithoutThemAndTheToolsReportInTheInstructions)
{
    // Both refusal styles the scripted server can play must be recognised.
    for (const auto refusal : {ScriptedModelServer::Tools::refusedLikeOllama,
                               ScriptedModelServer::Tools::refusedLikeLlamaServer}) {
        Fixture f;
        f.server.setTools(refusal);
        // A subject call is a tool with fixed arguments. Once tools are refused, it is run and its
        // result put into the instructions instead, as the checks below show.
        f.session->setSubjectToolCalls({{f.tool, ToolArguments({{"subject", "cache"}, {"detail", "size"}})}});
        f.server.enqueue(ScriptedModelServer::answer("The cache is fine."));
        f.server.enqueue(ScriptedModelServer::answer("Still fine."));

        const LanguageModelResponse first = ask(*f.session, "Is the cache fine?");
        ASSERT_TRUE(first.ok) << first.errorDescription.toStdString();
        EXPECT_EQ(first.content, QString("The cache is fine."));
        EXPECT_TRUE(f.session->toolsRefused());

        const auto completions = f.server.completionRequests();
        ASSERT_EQ(completions.size(), 2);
        // The first request offers tools and is refused. The second is the same turn sent again
        // without them.
        EXPECT_TRUE(completions[0].body.contains("tools"));
        EXPECT_FALSE(completions[1].body.contains("tools"));
        // The same turn again, with what the tool says about the subject in the instructions.
        const QString system = systemOf(completions[1]).value("content").toString();
        EXPECT_TRUE(system.startsWith("You are a test.")) << system.toStdString();
        EXPECT_TRUE(system.contains("fact about cache / size")) << system.toStdString();
        EXPECT_EQ(ScriptedModelServer::lastMessageWithRole(completions[1].body, "user").value("content").toString(),
                  QString("Is the cache fine?"));

        // Remembered: the next message goes without tools at once.
        ASSERT_TRUE(ask(*f.session, "And now?").ok);
        ASSERT_EQ(f.server.completionRequests().size(), 3);
        EXPECT_FALSE(f.server.completionRequests()[2].body.contains("tools"));
        // One call although two requests went without tools: the subject's report is made once and
        // reused.
        EXPECT_EQ(f.tool->calls().size(), 1) << "the subject's report is made once";
    }
}

TEST(LanguageModelSession, WithoutANamedModelAChatModelIsChosenAndEmbeddingModelsSkipped)
{
    struct Case {
        const char* label;
        QStringList models;
        QHash<QString, QStringList> capabilities; // empty: a server without /api/show
        QString chosen;
    };
    // Each case gives the listing, what each model can do, and the model the first chat request
    // must name. In the first case "nomic-embed-text:latest" is skipped as an embedding model, and
    // "gemma:2b" can chat but lacks "tools". So "llama3.2:latest" wins although it is listed last.
    const Case cases[] = {
        {"Ollama lists the newest first; the tool-capable chat model wins",
         {"nomic-embed-text:latest", "gemma:2b", "llama3.2:latest"},
         {{"nomic-embed-text:latest", {"embedding"}},
          {"gemma:2b", {"completion"}},
          {"llama3.2:latest", {"completion", "tools"}}},
         "llama3.2:latest"},
        {"no tool-capable model: the first chat model",
         {"bge-m3", "gemma:2b", "phi3"},
         {{"bge-m3", {"embedding"}}, {"gemma:2b", {"completion"}}, {"phi3", {"completion"}}},
         "gemma:2b"},
        {"an embedding model whose name does not say so", {"house-vectors", "qwen2.5:0.5b"},
         {{"house-vectors", {"embedding"}}, {"qwen2.5:0.5b", {"completion", "tools"}}}, "qwen2.5:0.5b"},
        {"no /api/show: the first name that is not an embedding model",
         {"mxbai-embed-large", "all-minilm:l6-v2", "Qwen2.5-1.5B-Instruct-Q4_K_M.gguf"}, {},
         "Qwen2.5-1.5B-Instruct-Q4_K_M.gguf"},
    };
    for (const Case& c : cases) {
        ScriptedModelServer server;
        server.setModels(c.models);
        server.setCapabilities(c.capabilities);
        LanguageModelSession session(LanguageModel::atServers({QUrl(server.address())}), {}, "x");
        const LanguageModelResponse r = ask(session, "hi");
        ASSERT_TRUE(r.ok) << c.label << ": " << r.errorDescription.toStdString();
        // Without capabilities, names alone decide: the two embedding names are passed and the
        // third name is used.
        EXPECT_EQ(server.completionRequests().first().body.value("model").toString(), c.chosen) << c.label;
    }
}

TEST(LanguageModelSession, AServerWithoutAChatModelIsPassedForTheNextAndNoneAtAllSaysWhatToInstall)
{
    ScriptedModelServer embeddingsOnly;
    embeddingsOnly.setModels({"nomic-embed-text:latest"});
    embeddingsOnly.setCapabilities({{"nomic-embed-text:latest", {"embedding"}}});
    {
        ScriptedModelServer llamaServer;
        llamaServer.setModels({"model.gguf"});
        llamaServer.enqueue(ScriptedModelServer::answer("from llama-server"));
        // The first server holds only an embedding model and gets no chat request. The second
        // server's lone model, with no capabilities to read, is used.
        LanguageModelSession session(
            LanguageModel::atServers({QUrl(embeddingsOnly.address()), QUrl(llamaServer.address())}), {}, "x");
        const LanguageModelResponse r = ask(session, "hi");
        ASSERT_TRUE(r.ok) << r.errorDescription.toStdString();
        EXPECT_EQ(r.content, QString("from llama-server"));
        EXPECT_TRUE(embeddingsOnly.completionRequests().isEmpty());
    }
    {
        // With no other server, the description names the models that cannot chat and a command
        // that installs one that can.
        LanguageModelSession session(LanguageModel::atServers({QUrl(embeddingsOnly.address())}), {}, "x");
        const LanguageModelResponse r = ask(session, "hi");
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.errorDescription.contains("has no chat model, only models that cannot chat (nomic-embed-text:latest)"))
            << r.errorDescription.toStdString();
        EXPECT_TRUE(r.errorDescription.contains("\"ollama pull llama3.2\"")) << r.errorDescription.toStdString();
    }
}

TEST(LanguageModelSession, AnUnknownToolOrArgumentsThatAreNotJsonAreAnsweredSoTheModelCanCorrectThem)
{
    // Slips the model can correct. Each is answered with an "Error:" tool message that says what
    // went wrong and, for an unknown name, which tools exist.
    const struct {
        const char* label;
        ScriptedModelServer::Reply slip;
        const char* errorPart;
    } cases[] = {
        {"unknown tool", ScriptedModelServer::toolCall("delete_everything", QJsonValue(R"({"subject":"a"})")),
         "no tool named \"delete_everything\". The tools you can call: \"lookup_fact\""},
        {"arguments not JSON", ScriptedModelServer::toolCall("lookup_fact", QJsonValue("{subject: a")),
         "not a JSON object"},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.server.enqueue(c.slip);
        // The corrected call follows the slip, then the answer quoting its result: three chat
        // requests in all, the second carrying the error.
        f.server.enqueue(ScriptedModelServer::toolCall("lookup_fact", QJsonObject{{"subject", "a"}, {"detail", "b"}}));
        f.server.enqueue(ScriptedModelServer::answerQuotingToolResult("Now: "));

        const LanguageModelResponse r = ask(*f.session, "question");
        ASSERT_TRUE(r.ok) << c.label << ": " << r.errorDescription.toStdString();
        EXPECT_EQ(r.content, QString("Now: fact about a / b")) << c.label;
        const auto completions = f.server.completionRequests();
        ASSERT_EQ(completions.size(), 3) << c.label;
        const QString error = toolMessageOf(completions[1]);
        EXPECT_TRUE(error.startsWith("Error:")) << c.label << ": " << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.errorPart))) << c.label << ": " << error.toStdString();
        // The tool runs only for the corrected call, never for the slip.
        EXPECT_EQ(f.tool->calls().size(), 1) << c.label;
    }
    // The round limit still holds for a model that never gets it right.
    Fixture f;
    // Six calls to an unknown tool. Each is answered with an error, but the turn still fails on
    // the limit of five rounds.
    for (int i = 0; i < 6; ++i)
        f.server.enqueue(ScriptedModelServer::toolCall("nope", QJsonObject{}));
    const LanguageModelResponse r = ask(*f.session, "question");
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.errorDescription.contains("more than 5 rounds")) << r.errorDescription.toStdString();
}

TEST(LanguageModelSession, ToolCallsWrittenAsTextAreRunAsCalls)
{
    const QString args = R"({"subject":"logs","detail":"age"})";
    // Four ways models write a call as plain text: a tag-wrapped object, a bare object with
    // "parameters", a fenced json block, and a prefixed array. Each must run as a call of
    // lookup_fact, streamed or not.
    const QString written[] = {
        "<tool_call>\n{\"name\": \"lookup_fact\", \"arguments\": " + args + "}\n</tool_call>",
        "{\"name\": \"lookup_fact\", \"parameters\": " + args + "}",
        "```json\n{\"name\": \"lookup_fact\", \"arguments\": " + args + "}\n```",
        "[TOOL_CALLS][{\"name\": \"lookup_fact\", \"arguments\": " + args + "}]",
    };
    for (const bool stream : {true, false}) {
        for (const QString& text : written) {
            LanguageModelSession::Options options;
            options.stream = stream;
            Fixture f(options);
            f.server.enqueue(ScriptedModelServer::answer(text));
            f.server.enqueue(ScriptedModelServer::answerQuotingToolResult("Found: "));
            QStringList seen;
            const LanguageModelResponse r = askWatching(*f.session, "How old are the logs?", seen);
            ASSERT_TRUE(r.ok) << text.toStdString() << ": " << r.errorDescription.toStdString();
            EXPECT_EQ(r.content, QString("Found: fact about logs / age")) << text.toStdString();
            // Progress must never show the call text, even though, when streamed, it arrives as
            // ordinary content.
            for (const QString& s : seen)
                EXPECT_FALSE(s.contains("lookup_fact")) << "the call was shown: " << s.toStdString();
            ASSERT_EQ(f.tool->calls().size(), 1) << text.toStdString();
            // The transcript holds it as a real call with its result.
            const QJsonObject call = f.session->transcript()[2].toObject();
            EXPECT_EQ(call.value("tool_calls").toArray()[0].toObject().value("function").toObject().value("name").toString(),
                      QString("lookup_fact"));
        }
    }
    // JSON that names no function is an answer like any other.
    Fixture f;
    // Valid JSON that names no function stays the answer, and no tool runs.
    f.server.enqueue(ScriptedModelServer::answer(R"({"verdict": "safe"})"));
    const LanguageModelResponse r = ask(*f.session, "Answer in JSON");
    ASSERT_TRUE(r.ok) << r.errorDescription.toStdString();
    EXPECT_EQ(r.content, QString(R"({"verdict": "safe"})"));
    EXPECT_TRUE(f.tool->calls().isEmpty());
}

TEST(LanguageModelSession, ReasoningStaysOutOfTheAnswerTheProgressAndTheTranscript)
{
    // Reasoning in two shapes: a think block inside the content, and a separate reasoning_content
    // field.
    const ScriptedModelServer::Reply replies[] = {
        ScriptedModelServer::answer("<think>\nThe user asks about caches. Secret musing.\n</think>\n\nCaches can go."),
        ScriptedModelServer::message(QJsonObject{{"role", "assistant"},
                                                 {"reasoning_content", "The user asks about caches. Secret musing."},
                                                 {"content", "Caches can go."}}),
    };
    for (const bool stream : {true, false}) {
        for (const auto& reply : replies) {
            LanguageModelSession::Options options;
            options.stream = stream;
            Fixture f(options);
            f.server.enqueue(reply);
            QStringList seen;
            const LanguageModelResponse r = askWatching(*f.session, "Can the caches go?", seen);
            ASSERT_TRUE(r.ok) << r.errorDescription.toStdString();
            EXPECT_EQ(r.content, QString("Caches can go."));
            for (const QString& s : seen)
                EXPECT_FALSE(s.contains("musing") || s.contains("think")) << s.toStdString();
            const QString transcript = QString::fromUtf8(QJsonDocument(f.session->transcript()).toJson());
            EXPECT_FALSE(transcript.contains("musing")) << transcript.toStdString();
        }
    }
    // Only reasoning and no answer: said plainly, not "empty".
    Fixture f;
    // The finish reason "length" with reasoning but empty content must fail, saying the limit was
    // hit while still thinking.
    f.server.enqueue(ScriptedModelServer::message(
        QJsonObject{{"role", "assistant"}, {"reasoning_content", "Hmm, let me think about"}, {"content", ""}}, "length"));
    const LanguageModelResponse r = ask(*f.session, "Why?");
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.errorDescription.contains("length limit while still thinking")) << r.errorDescription.toStdString();
}

TEST(LanguageModelSession, AnAnswerStoppedAtTheLengthLimitIsMarkedCutShort)
{
    for (const bool stream : {true, false}) {
        LanguageModelSession::Options options;
        options.stream = stream;
        Fixture f(options);
        // Text cut by the length limit still counts as ok but carries cutShort. The next, complete
        // answer does not.
        f.server.enqueue(ScriptedModelServer::cutShort("The first three reasons are"));
        f.server.enqueue(ScriptedModelServer::answer("Complete."));
        const LanguageModelResponse r = ask(*f.session, "Why?");
        ASSERT_TRUE(r.ok) << r.errorDescription.toStdString();
        EXPECT_TRUE(r.cutShort);
        EXPECT_EQ(r.content, QString("The first three reasons are"));
        const LanguageModelResponse next = ask(*f.session, "Go on");
        EXPECT_FALSE(next.cutShort);
    }
}

TEST(LanguageModelAddress, OnlyLoopbackUnlessAnotherHostIsNamedAndAllowed)
{
    const struct {
        const char* url;
        bool allowRemote;
        bool refused;
    } cases[] = {
        {"", false, false},
        {"http://127.0.0.1:11434", false, false},
        {"localhost:8080", false, false},
        {"http://[::1]:8080/v1", false, false},
        {"http://127.0.0.2:9000", false, false},
        {"http://192.168.1.20:11434", false, true},
        {"http://models.example.com:11434", false, true},
        {"http://0.0.0.0:11434", false, true},
        {"http://192.168.1.20:11434", true, false},
        {"http://models.example.com", true, false},
    };
    for (const auto& c : cases) {
        const LanguageModel model = LanguageModel::fromSettings(c.url, {}, c.allowRemote);
        // refusal() is empty when the address is allowed. Any refusal must name the setting that
        // lifts it.
        EXPECT_EQ(!model.refusal().isEmpty(), c.refused) << c.url << " " << model.refusal().toStdString();
        if (c.refused) {
            EXPECT_TRUE(model.refusal().contains("VELMORA_ALLOW_REMOTE_MODEL=1")) << c.url;
        }
    }
    // A refused address is never contacted: the respond fails with the reason.
    LanguageModelSession session(LanguageModel::fromSettings("http://10.1.2.3:11434", "m", false), {}, "x");
    const LanguageModelResponse r = ask(session, "hi");
    EXPECT_FALSE(r.ok);
    // The description names the refused host by its address.
    EXPECT_TRUE(r.errorDescription.contains("names another machine (10.1.2.3)")) << r.errorDescription.toStdString();
}

TEST(LanguageModelSession, OnlyAServerThatListsModelsInTheExpectedShapeCounts)
{
    // A development server on the model server's port answers too, but not with a model list.
    ScriptedModelServer devServer;
    // One listing answers 200 with HTML, another 404. Neither counts as a model server, and
    // neither gets a chat request, though the model is named.
    devServer.setModelListReply(200, "<!doctype html><title>My app</title>");
    ScriptedModelServer notFound;
    notFound.setModelListReply(404, "Cannot GET /v1/models");
    ScriptedModelServer real;
    real.enqueue(ScriptedModelServer::answer("the real one"));
    LanguageModelSession session(
        LanguageModel::atServers({QUrl(devServer.address()), QUrl(notFound.address()), QUrl(real.address())},
                                 "scripted-model"),
        {}, "x");
    const LanguageModelResponse r = ask(session, "hi");
    ASSERT_TRUE(r.ok) << r.errorDescription.toStdString();
    EXPECT_EQ(r.content, QString("the real one"));
    EXPECT_TRUE(devServer.completionRequests().isEmpty());
    EXPECT_TRUE(notFound.completionRequests().isEmpty());

    // Alone, the HTML server leads to a description saying it answered, but not as a model server.
    LanguageModelSession alone(LanguageModel::atServers({QUrl(devServer.address())}, "named"), {}, "x");
    const LanguageModelResponse none = ask(alone, "hi");
    EXPECT_FALSE(none.ok);
    EXPECT_TRUE(none.errorDescription.contains("answered, but not as a model server")) << none.errorDescription.toStdString();
    EXPECT_TRUE(devServer.completionRequests().isEmpty());
}

TEST(LanguageModelSession, AStreamedAnswerGrowsPieceByPieceAndEndsAsTheWholeAnswer)
{
    Fixture f;
    // Events 20 apart make the answer arrive in several pieces.
    f.server.setEventDelay(20);
    const QString answer = "Caches hold copies of data that programs can rebuild when needed.";
    f.server.enqueue(ScriptedModelServer::answer(answer));
    QStringList seen;
    const LanguageModelResponse r = askWatching(*f.session, "What is a cache?", seen);
    ASSERT_TRUE(r.ok) << r.errorDescription.toStdString();
    EXPECT_EQ(r.content, answer);
    EXPECT_TRUE(f.server.completionRequests().first().body.value("stream").toBool());
    // At least five progress texts, each longer than and starting with the previous one. Progress
    // carries the whole answer so far, not only the new piece, and the last equals the final
    // content.
    ASSERT_GE(seen.size(), 5) << seen.join(" | ").toStdString();
    for (qsizetype i = 1; i < seen.size(); ++i)
        EXPECT_TRUE(seen[i].startsWith(seen[i - 1]) && seen[i] != seen[i - 1]) << seen.join(" | ").toStdString();
    EXPECT_EQ(seen.last(), answer);
    EXPECT_EQ(f.session->transcript().last().toObject().value("content").toString(), answer);
}

TEST(LanguageModelSession, AToolCallSplitAcrossStreamedDeltasIsAssembled)
{
    // Builds one streamed chunk as compact JSON. finish_reason is null unless a value is given.
    auto delta = [](const QJsonObject& d, const QJsonValue& finish = QJsonValue::Null) {
        return QJsonDocument(QJsonObject{{"object", "chat.completion.chunk"},
                                         {"choices", QJsonArray{QJsonObject{{"index", 0}, {"delta", d}, {"finish_reason", finish}}}}})
            .toJson(QJsonDocument::Compact);
    };
    auto callPiece = [&](const QJsonObject& piece) { return delta(QJsonObject{{"tool_calls", QJsonArray{piece}}}); };
    Fixture f;
    // As OpenAI-compatible servers send it: id and name first, the arguments in pieces that are
    // not JSON on their own.
    f.server.enqueue(ScriptedModelServer::events({
        delta(QJsonObject{{"role", "assistant"}, {"content", QJsonValue::Null}}),
        callPiece(QJsonObject{{"index", 0}, {"id", "call_xyz"}, {"type", "function"},
                              {"function", QJsonObject{{"name", "lookup_fact"}, {"arguments", ""}}}}),
        callPiece(QJsonObject{{"index", 0}, {"function", QJsonObject{{"arguments", "{\"subj"}}}}),
        callPiece(QJsonObject{{"index", 0}, {"function", QJsonObject{{"arguments", "ect\": \"trash\", \"de"}}}}),
        callPiece(QJsonObject{{"index", 0}, {"function", QJsonObject{{"arguments", "tail\": \"size\"}"}}}}),
        delta(QJsonObject{}, "tool_calls"),
    }));
    // The argument pieces "{\"subj", "ect\": \"trash\", \"de" and "tail\": \"size\"}" only make
    // JSON once joined, giving {"subject": "trash", "detail": "size"}. The next reply quotes the
    // tool's result.
    f.server.enqueue(ScriptedModelServer::answerQuotingToolResult("Looked up: "));
    const LanguageModelResponse r = ask(*f.session, "How big is the trash?");
    ASSERT_TRUE(r.ok) << r.errorDescription.toStdString();
    EXPECT_EQ(r.content, QString("Looked up: fact about trash / size"));
    ASSERT_EQ(f.tool->calls().size(), 1);
    const auto completions = f.server.completionRequests();
    ASSERT_EQ(completions.size(), 2);
    // The result goes back under the id sent in the first piece.
    EXPECT_EQ(ScriptedModelServer::lastMessageWithRole(completions[1].body, "tool").value("tool_call_id").toString(),
              QString("call_xyz"));
}

TEST(LanguageModelSession, AServerThatRefusesOrIgnoresStreamingIsStillAnswered)
{
    {
        Fixture f;
        // With this setting the streamed first request is refused. Three requests follow: the
        // refused one, its retry, and the next prompt.
        f.server.setStreaming(ScriptedModelServer::Streaming::refusedWithTools);
        f.server.enqueue(ScriptedModelServer::answer("Without streaming."));
        f.server.enqueue(ScriptedModelServer::answer("Again."));
        const LanguageModelResponse r = ask(*f.session, "hi");
        ASSERT_TRUE(r.ok) << r.errorDescription.toStdString();
        EXPECT_EQ(r.content, QString("Without streaming."));
        EXPECT_TRUE(f.session->streamingRefused());
        EXPECT_FALSE(f.session->toolsRefused());
        ASSERT_TRUE(ask(*f.session, "more").ok);
        const auto completions = f.server.completionRequests();
        ASSERT_EQ(completions.size(), 3);
        // toBool(true) makes a missing field fail this check, so "stream" must be present and
        // false. The tools stay offered.
        EXPECT_FALSE(completions[2].body.value("stream").toBool(true));
        EXPECT_TRUE(completions[2].body.contains("tools"));
    }
    {
        Fixture f;
        // A server that answers a streamed request in one piece must still give the whole answer.
        f.server.setStreaming(ScriptedModelServer::Streaming::ignored);
        f.server.enqueue(ScriptedModelServer::answer("One piece."));
        const LanguageModelResponse r = ask(*f.session, "hi");
        ASSERT_TRUE(r.ok) << r.errorDescription.toStdString();
        EXPECT_EQ(r.content, QString("One piece."));
    }
}

TEST(LanguageModelSession, StopEndsARunningAnswerKeepingWhatArrived)
{
    Fixture f;
    // Events 150 apart leave time to stop after two progress texts, well before "ten".
    f.server.setEventDelay(150);
    f.server.enqueue(ScriptedModelServer::answer("one two three four five six seven eight nine ten"));
    f.server.enqueue(ScriptedModelServer::answer("Next."));
    std::optional<LanguageModelResponse> result;
    QStringList seen;
    f.session->respond(
        "count", nullptr, [&](const LanguageModelResponse& r) { result = r; }, [&](const QString& t) { seen << t; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.size() >= 2; }, 10000));
    // The callback has run before stop returns: result is already set, ok and stopped, and it
    // holds exactly the last text shown.
    f.session->stop();
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->ok);
    EXPECT_TRUE(result->stopped);
    EXPECT_EQ(result->content, seen.last());
    EXPECT_FALSE(result->content.contains("ten"));
    EXPECT_EQ(f.session->pendingCount(), 0);

    // What was shown stays in context; the session goes on.
    const LanguageModelResponse next = ask(*f.session, "go on");
    ASSERT_TRUE(next.ok) << next.errorDescription.toStdString();
    const QJsonArray messages = f.server.completionRequests().last().body.value("messages").toArray();
    // Four messages: instructions, "count", the partial answer as shown, and "go on".
    ASSERT_EQ(messages.size(), 4);
    EXPECT_EQ(messages[2].toObject().value("content").toString(), result->content);
}
