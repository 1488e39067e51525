#include "assistant/ChatCompletions.h"
#include "assistant/LanguageModel.h"

#include <QJsonDocument>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace velmora;
namespace cc = velmora::chat_completions;

namespace {

// Properties deliberately out of alphabetical order: the schema must keep the declared order.
class OrderTool final : public Tool {
public:
    QString name() const override { return "order_tool"; }
    QString description() const override { return "Says \"hi\"."; }
    QList<ToolArgumentProperty> argumentProperties() const override
    {
        return {{"zeta", "Last letter"}, {"alpha", "First letter"}, {"mid", "Middle"}};
    }
    QString call(const ToolArguments&) const override { return {}; }
};

QJsonObject parse(const QByteArray& text)
{
    return QJsonDocument::fromJson(text).object();
}

} // namespace

TEST(ChatCompletions, ToolSchemaKeepsDeclaredPropertyOrderAndRequiresEveryProperty)
{
    OrderTool tool;
    EXPECT_EQ(cc::toolSchema(tool).toStdString(),
              R"({"type":"function","function":{"name":"order_tool","description":"Says \"hi\".",)"
              R"("parameters":{"type":"object","properties":{"zeta":{"type":"string","description":"Last letter"},)"
              R"("alpha":{"type":"string","description":"First letter"},)"
              R"("mid":{"type":"string","description":"Middle"}},"required":["zeta","alpha","mid"]}}})");
}

TEST(ChatCompletions, RequestBodyCarriesModelMessagesToolsAndNoGenerationOptions)
{
    const QJsonArray messages{QJsonObject{{"role", "system"}, {"content", "be nice"}},
                              QJsonObject{{"role", "user"}, {"content", "hi"}}};
    const QJsonObject withTool = parse(cc::requestBody("m1", messages, {std::make_shared<OrderTool>()}));
    ASSERT_FALSE(withTool.isEmpty()) << "the body is not JSON";
    EXPECT_EQ(withTool.value("model").toString(), QString("m1"));
    EXPECT_EQ(withTool.value("messages").toArray(), messages);
    EXPECT_EQ(withTool.value("tools").toArray().size(), 1);
    EXPECT_EQ(withTool.value("stream").toBool(true), false);
    for (const char* option : {"temperature", "top_p", "max_tokens", "max_completion_tokens", "seed"})
        EXPECT_FALSE(withTool.contains(option)) << option;

    const QJsonObject withoutTools = parse(cc::requestBody("m1", messages, {}));
    EXPECT_FALSE(withoutTools.contains("tools"));
}

TEST(ChatCompletions, ArgumentsDecodeByPropertyNameFromTextOrObject)
{
    OrderTool tool;
    struct Case {
        const char* label;
        QJsonValue raw;
        const char* zeta;   // expected value, or nullptr when an error is expected
        const char* errorPart;
    };
    const Case cases[] = {
        {"JSON text", QJsonValue(R"({"alpha":"a","mid":"m","zeta":"z"})"), "z", nullptr},
        {"object", QJsonObject{{"mid", "m"}, {"zeta", "z2"}, {"alpha", "a"}}, "z2", nullptr},
        {"extra property ignored", QJsonValue(R"({"alpha":"a","mid":"m","zeta":"z","more":1})"), "z", nullptr},
        {"number as text", QJsonObject{{"mid", "m"}, {"zeta", 1234567890123.0}, {"alpha", "a"}}, "1234567890123",
         nullptr},
        {"boolean as text", QJsonObject{{"mid", "m"}, {"zeta", true}, {"alpha", "a"}}, "true", nullptr},
        {"object value as compact JSON", QJsonObject{{"mid", "m"}, {"zeta", QJsonObject{{"k", "v"}}}, {"alpha", "a"}},
         R"({"k":"v"})", nullptr},
        {"missing property", QJsonValue(R"({"alpha":"a","zeta":"z"})"), nullptr,
         R"(without the argument "mid")"},
        {"null property", QJsonObject{{"mid", QJsonValue::Null}, {"zeta", "z"}, {"alpha", "a"}}, nullptr,
         R"(without the argument "mid")"},
        {"not JSON", QJsonValue("alpha=a, zeta=z"), nullptr, "not a JSON object"},
        {"JSON but not an object", QJsonValue("[1,2]"), nullptr, "not a JSON object"},
        {"no arguments at all", QJsonValue(), nullptr, R"(without the argument "zeta")"},
    };
    for (const Case& c : cases) {
        const cc::DecodedArguments decoded = cc::decodeArguments(tool, c.raw);
        if (c.zeta) {
            EXPECT_TRUE(decoded.error.isEmpty()) << c.label << ": " << decoded.error.toStdString();
            EXPECT_EQ(decoded.arguments.value("zeta"), QString::fromUtf8(c.zeta)) << c.label;
            EXPECT_EQ(decoded.arguments.value("alpha"), QString("a")) << c.label;
        } else {
            EXPECT_TRUE(decoded.error.contains(QString::fromUtf8(c.errorPart))) << c.label << ": "
                                                                                << decoded.error.toStdString();
            EXPECT_TRUE(decoded.error.contains("order_tool")) << c.label;
        }
    }
}

TEST(ChatCompletions, CompletionGivesTheAnswerOrTheToolCallsWithUsableIds)
{
    const cc::Completion plain = cc::parseCompletion(
        R"({"choices":[{"index":0,"message":{"role":"assistant","content":"Hello there"}}]})", "p_");
    EXPECT_TRUE(plain.error.isEmpty());
    EXPECT_EQ(plain.content, QString("Hello there"));
    EXPECT_TRUE(plain.toolCalls.isEmpty());
    EXPECT_EQ(plain.assistantMessage, (QJsonObject{{"role", "assistant"}, {"content", "Hello there"}}));

    // One call without an id and with object arguments, one with an id and text arguments.
    const cc::Completion calls = cc::parseCompletion(
        R"({"choices":[{"message":{"role":"assistant","content":null,"tool_calls":[
            {"id":"","type":"function","function":{"name":"t","arguments":{"a":"1"}}},
            {"id":"abc","type":"function","function":{"name":"u","arguments":"{\"b\":\"2\"}"}}]}}]})",
        "p_");
    ASSERT_TRUE(calls.error.isEmpty()) << calls.error.toStdString();
    ASSERT_EQ(calls.toolCalls.size(), 2);
    EXPECT_EQ(calls.toolCalls[0].id, QString("p_0"));
    EXPECT_EQ(calls.toolCalls[0].name, QString("t"));
    EXPECT_TRUE(calls.toolCalls[0].arguments.isObject());
    EXPECT_EQ(calls.toolCalls[1].id, QString("abc"));
    const QJsonArray kept = calls.assistantMessage.value("tool_calls").toArray();
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept[0].toObject().value("id").toString(), QString("p_0"));
    EXPECT_EQ(kept[0].toObject().value("function").toObject().value("arguments").toString(), QString(R"({"a":"1"})"));
    EXPECT_EQ(kept[1].toObject().value("function").toObject().value("arguments").toString(), QString(R"({"b":"2"})"));
}

TEST(ChatCompletions, UnusableAnswersAreReadableErrors)
{
    const struct {
        QByteArray body;
        const char* errorPart;
    } cases[] = {
        {"<html>Bad gateway</html>", "not JSON: <html>Bad gateway</html>"},
        {R"({"choices":[]})", "without a message"},
        {R"({"object":"chat.completion"})", "without a message"},
        {R"({"choices":[{"message":{"role":"assistant","content":"   "}}]})", "empty answer"},
        {R"({"choices":[{"message":{"role":"assistant","tool_calls":[{"function":{"arguments":"{}"}}]}}]})",
         "without a tool name"},
        {R"({"error":{"message":"model 'x' not found"}})", "model 'x' not found"},
    };
    for (const auto& c : cases) {
        const cc::Completion completion = cc::parseCompletion(c.body, "p_");
        EXPECT_TRUE(completion.error.contains(QString::fromUtf8(c.errorPart)))
            << c.body.toStdString() << " -> " << completion.error.toStdString();
    }
}

TEST(ChatCompletions, ModelListsAndErrorMessagesOfTheCommonServers)
{
    EXPECT_EQ(cc::parseModelList(R"({"object":"list","data":[{"id":"llama3.2:latest"},{"id":"qwen"}]})"),
              (QStringList{"llama3.2:latest", "qwen"}));
    EXPECT_EQ(cc::parseModelList(R"({"models":[{"name":"a.gguf","model":"a.gguf"}]})"), QStringList{"a.gguf"});
    EXPECT_TRUE(cc::parseModelList(R"({"object":"list","data":[]})").isEmpty());
    EXPECT_TRUE(cc::parseModelList("not json").isEmpty());

    EXPECT_EQ(cc::serverErrorMessage(R"({"error":{"message":"boom","type":"x"}})"), QString("boom"));
    EXPECT_EQ(cc::serverErrorMessage(R"({"error":"model not loaded"})"), QString("model not loaded"));
    EXPECT_EQ(cc::serverErrorMessage(R"({"message":"busy"})"), QString("busy"));
    EXPECT_EQ(cc::serverErrorMessage("  plain\ntext  "), QString("plain text"));
}

TEST(LanguageModelAddress, ServerAddressesBecomeApiRoots)
{
    const struct {
        const char* given;
        const char* root;
    } cases[] = {
        {"http://127.0.0.1:11434", "http://127.0.0.1:11434/v1"},
        {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/v1"},
        {"http://127.0.0.1:1234/v1", "http://127.0.0.1:1234/v1"},
        {"http://127.0.0.1:1234/v1/", "http://127.0.0.1:1234/v1"},
        {"http://localhost:9000/api", "http://localhost:9000/api/v1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LanguageModel::apiRootOf(QUrl(c.given)).toString(), QString(c.root)) << c.given;
}

TEST(LanguageModelAddress, EnvironmentNamesServerAndModelElseTheKnownLocalServers)
{
    // The assistant settings of whoever runs the tests stay out of it.
    QStandardPaths::setTestModeEnabled(true);
    qunsetenv("VELMORA_MODEL_URL");
    qunsetenv("VELMORA_MODEL");
    LanguageModel fallback = LanguageModel::defaultModel();
    QStringList roots;
    for (const QUrl& root : fallback.apiRoots())
        roots << root.toString();
    // Ollama, llama-server or LocalAI, LM Studio, vLLM, Jan.
    EXPECT_EQ(roots, (QStringList{"http://127.0.0.1:11434/v1", "http://127.0.0.1:8080/v1", "http://127.0.0.1:1234/v1",
                                  "http://127.0.0.1:8000/v1", "http://127.0.0.1:1337/v1"}));
    EXPECT_TRUE(fallback.modelName().isEmpty());

    qputenv("VELMORA_MODEL_URL", " 127.0.0.1:5555 ");
    qputenv("VELMORA_MODEL", "tiny");
    LanguageModel chosen = LanguageModel::defaultModel();
    ASSERT_EQ(chosen.apiRoots().size(), 1);
    EXPECT_EQ(chosen.apiRoots()[0].toString(), QString("http://127.0.0.1:5555/v1"));
    EXPECT_EQ(chosen.modelName(), QString("tiny"));

    qputenv("VELMORA_MODEL_URL", "");
    LanguageModel onlyModel = LanguageModel::defaultModel();
    EXPECT_EQ(onlyModel.apiRoots().size(), 5);
    EXPECT_EQ(onlyModel.modelName(), QString("tiny"));
    qunsetenv("VELMORA_MODEL_URL");
    qunsetenv("VELMORA_MODEL");
}

TEST(ChatCompletions, ReasoningIsCutOutOfTheText)
{
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"<think>plan</think>\n\nAnswer.", "\n\nAnswer."},
        {"Before <think>a</think>middle<think>b</think> after", "Before middle after"},
        {"Answer <think>still thinking when it stopped", "Answer "},
        {"the template opened it</think>Answer.", "Answer."},
        {"No reasoning at all.", "No reasoning at all."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cc::withoutReasoning(c.text), QString(c.expected)) << c.text;
}

TEST(ChatCompletions, TextualToolCallsOfTheCommonFormsAndNothingInOrdinaryText)
{
    const struct {
        QString text;
        QStringList names;
        QString rest;
    } cases[] = {
        {R"(<tool_call>{"name":"a","arguments":{"x":"1"}}</tool_call>)", {"a"}, ""},
        {"Let me check.\n<tool_call>\n{\"name\": \"a\", \"arguments\": {}}\n</tool_call>\n<tool_call>{\"name\":\"b\"}</tool_call>",
         {"a", "b"}, "Let me check."},
        {R"(<tool_call>{"name":"a","arguments":{"x":"1"}})", {"a"}, ""}, // cut before its end tag
        {R"(<tool_call>{name: a}</tool_call>)", {""}, ""},              // meant as a call, not readable
        {R"(  {"name": "a", "parameters": {"x": "1"}} )", {"a"}, ""},
        {R"({"type":"function","function":{"name":"a","arguments":"{\"x\":\"1\"}"}})", {"a"}, ""},
        {"```json\n{\"name\": \"a\", \"arguments\": {}}\n```", {"a"}, ""},
        {R"([TOOL_CALLS][{"name":"a","arguments":{}},{"name":"b","arguments":{}}])", {"a", "b"}, ""},
        {R"({"name": "John", "age": 31})", {}, R"({"name": "John", "age": 31})"},
        {R"({"verdict":"safe"})", {}, R"({"verdict":"safe"})"},
        {"Use {\"name\": \"a\", \"arguments\": {}} to call it.", {}, "Use {\"name\": \"a\", \"arguments\": {}} to call it."},
        {"Plain prose.", {}, "Plain prose."},
    };
    for (const auto& c : cases) {
        QString rest;
        QStringList names;
        for (const cc::ToolCall& call : cc::extractTextualToolCalls(c.text, &rest))
            names << call.name;
        EXPECT_EQ(names, c.names) << c.text.toStdString();
        EXPECT_EQ(rest, c.rest) << c.text.toStdString();
    }
}

TEST(ChatCompletions, StreamedEventsAssembleIntoTheAnswerAndHoldBackWhatMayBeACall)
{
    cc::StreamAssembler stream;
    // Events may be split anywhere, even inside a line.
    const QByteArray body =
        "data: {\"choices\":[{\"index\":0,\"delta\":{\"role\":\"assistant\",\"content\":\"\"}}]}\n\n"
        "data: {\"choices\":[{\"index\":0,\"delta\":{\"reasoning_content\":\"hmm\"}}]}\n\n"
        "data: {\"choices\":[{\"index\":0,\"delta\":{\"content\":\"Hello \"}}]}\r\n\r\n"
        "data: {\"choices\":[{\"index\":0,\"delta\":{\"content\":\"world <tool\"}}]}\n\n";
    for (qsizetype i = 0; i < body.size(); i += 7)
        stream.feed(body.mid(i, 7));
    EXPECT_TRUE(stream.sawEvents());
    EXPECT_EQ(stream.visibleText(true), QString("Hello world"));
    stream.feed("data: {\"choices\":[{\"index\":0,\"delta\":{\"content\":\"_call>{\\\"name\\\":\\\"t\\\"}\"},"
                "\"finish_reason\":\"stop\"}]}\n\ndata: [DONE]\n\n");
    EXPECT_EQ(stream.visibleText(true), QString("Hello world"));
    const cc::Completion done = stream.finish("id_", true);
    ASSERT_TRUE(done.error.isEmpty()) << done.error.toStdString();
    ASSERT_EQ(done.toolCalls.size(), 1);
    EXPECT_EQ(done.toolCalls[0].name, QString("t"));
    EXPECT_EQ(done.content, QString("Hello world"));
    EXPECT_FALSE(done.assistantMessage.contains("reasoning_content"));

    // An answer that opens like JSON is held back until it is known not to be a call.
    cc::StreamAssembler json;
    json.feed("data: {\"choices\":[{\"index\":0,\"delta\":{\"content\":\"{\\\"name\\\": \"}}]}\n\n");
    EXPECT_EQ(json.visibleText(true), QString());
    EXPECT_EQ(json.visibleText(false), QString("{\"name\":"));

    // A server that ignored "stream" sent one JSON answer.
    cc::StreamAssembler plain;
    plain.feed(R"({"choices":[{"index":0,"message":{"role":"assistant","content":"Whole."},"finish_reason":"length"}]})");
    EXPECT_FALSE(plain.sawEvents());
    const cc::Completion whole = plain.finish("id_", true);
    EXPECT_EQ(whole.content, QString("Whole."));
    EXPECT_TRUE(whole.cutShort);

    // A body that ends with neither a finish_reason nor [DONE] (Ollama failing mid-answer) was
    // broken off: the text so far is kept, but it is not an answer, and no call half sent is run.
    cc::StreamAssembler broken;
    broken.feed("data: {\"choices\":[{\"index\":0,\"delta\":{\"content\":\"The cache holds \"}}]}\n\n"
                "data: {\"choices\":[{\"index\":0,\"delta\":{\"tool_calls\":[{\"index\":0,\"id\":\"c\","
                "\"function\":{\"name\":\"t\",\"arguments\":\"{\\\"pa\"}}]}}]}\n\n");
    EXPECT_FALSE(broken.complete());
    const cc::Completion cut = broken.finish("id_", true);
    EXPECT_TRUE(cut.brokenOff);
    EXPECT_EQ(cut.content, QString("The cache holds"));
    EXPECT_TRUE(cut.toolCalls.isEmpty());
    EXPECT_TRUE(cut.error.contains("stopped sending the answer")) << cut.error.toStdString();
}

TEST(ChatCompletions, RefusalsOfToolsAndStreamingAreTold)
{
    for (const char* tools : {"registry.ollama.ai/library/gemma:2b does not support tools",
                              "tools param requires --jinja flag", "Unsupported param: tools",
                              "\"auto\" tool choice requires --enable-auto-tool-choice and --tool-call-parser to be set"}) {
        EXPECT_TRUE(cc::refusesTools(tools)) << tools;
        EXPECT_FALSE(cc::refusesStreaming(tools)) << tools;
    }
    EXPECT_TRUE(cc::refusesStreaming("Cannot use tools with stream"));
    EXPECT_FALSE(cc::refusesTools("Cannot use tools with stream"));
    for (const char* other : {"out of memory", "model 'x' not found, try pulling it first", "context length exceeded"}) {
        EXPECT_FALSE(cc::refusesTools(other)) << other;
        EXPECT_FALSE(cc::refusesStreaming(other)) << other;
    }
}

TEST(ChatCompletions, ModelListingShapeAndEmbeddingModelNames)
{
    const auto listing = cc::parseModelListing(R"({"object":"list","data":[{"id":"llama3.2:latest","owned_by":"library"}]})");
    ASSERT_TRUE(listing.has_value());
    ASSERT_EQ(listing->size(), 1);
    EXPECT_EQ(listing->first().id, QString("llama3.2:latest"));
    EXPECT_TRUE(cc::parseModelListing(R"({"object":"list","data":[]})").has_value());
    // Ollama with nothing pulled.
    const auto none = cc::parseModelListing(R"({"object":"list","data":null})");
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->isEmpty());
    for (const char* other : {"<html>hello</html>", R"({"status":"ok"})", R"({"data":"x"})", R"([1,2])",
                              R"({"models":[{"name":"a"}]})", R"({"data":[{"name":"no id"}]})"})
        EXPECT_FALSE(cc::parseModelListing(other).has_value()) << other;

    for (const char* embedding : {"nomic-embed-text:latest", "mxbai-embed-large", "all-minilm:l6-v2", "bge-m3",
                                  "snowflake-arctic-embed:33m", "hf.co/owner/multilingual-e5-large-GGUF:Q8_0",
                                  "granite-embedding:30m", "nomic-embed-text-v1.5.Q4_K_M.gguf", "bge-reranker-v2-m3"})
        EXPECT_TRUE(cc::looksLikeEmbeddingModel(embedding)) << embedding;
    for (const char* chat : {"llama3.2:latest", "qwen2.5:0.5b", "gemma3:4b", "phi4-mini", "deepseek-r1:1.5b",
                             "Qwen2.5-1.5B-Instruct-Q4_K_M.gguf", "mistral-nemo", "llama-3.2-3b-instruct"})
        EXPECT_FALSE(cc::looksLikeEmbeddingModel(chat)) << chat;
    // LocalAI's and others' speech and image models cannot chat either.
    for (const char* other : {"whisper-1", "tts-1", "tts-1-hd", "stablediffusion", "stable-diffusion-xl", "dall-e-3",
                              "voice-en-us-amy-low-tts", "text-embedding-ada-002"})
        EXPECT_TRUE(cc::looksLikeNonChatModel(other)) << other;
    for (const char* chat : {"gpt-4", "llama3.2:latest", "Qwen2.5-1.5B-Instruct-Q4_K_M.gguf", "phi4-mini"})
        EXPECT_FALSE(cc::looksLikeNonChatModel(chat)) << chat;
}
