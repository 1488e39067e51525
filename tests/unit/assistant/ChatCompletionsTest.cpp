#include "assistant/ChatCompletions.h"
#include "assistant/LanguageModel.h"

#include <QJsonDocument>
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
    qunsetenv("VELMORA_MODEL_URL");
    qunsetenv("VELMORA_MODEL");
    LanguageModel fallback = LanguageModel::defaultModel();
    ASSERT_EQ(fallback.apiRoots().size(), 2);
    EXPECT_EQ(fallback.apiRoots()[0].toString(), QString("http://127.0.0.1:11434/v1"));
    EXPECT_EQ(fallback.apiRoots()[1].toString(), QString("http://127.0.0.1:8080/v1"));
    EXPECT_TRUE(fallback.modelName().isEmpty());

    qputenv("VELMORA_MODEL_URL", " 127.0.0.1:5555 ");
    qputenv("VELMORA_MODEL", "tiny");
    LanguageModel chosen = LanguageModel::defaultModel();
    ASSERT_EQ(chosen.apiRoots().size(), 1);
    EXPECT_EQ(chosen.apiRoots()[0].toString(), QString("http://127.0.0.1:5555/v1"));
    EXPECT_EQ(chosen.modelName(), QString("tiny"));

    qputenv("VELMORA_MODEL_URL", "");
    LanguageModel onlyModel = LanguageModel::defaultModel();
    EXPECT_EQ(onlyModel.apiRoots().size(), 2);
    EXPECT_EQ(onlyModel.modelName(), QString("tiny"));
    qunsetenv("VELMORA_MODEL_URL");
    qunsetenv("VELMORA_MODEL");
}
