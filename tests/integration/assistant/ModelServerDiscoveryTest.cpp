// Finding the server and the model against stand-ins that answer as each local server does: the
// message a user reads, or the model chosen.
#include "ScriptedModelServer.h"
#include "assistant/ModelServerDiscovery.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

using namespace velmora;
using velmora::testing::ScriptedModelServer;

namespace {

// Builds a compact models-list body: each (id, owner) pair becomes one "data" entry with that id,
// "object" set to "model" and "owned_by" set to the owner, and the array sits under a top-level
// object whose "object" is "list".
QByteArray listing(const QList<QPair<QString, QString>>& idAndOwner)
{
    QJsonArray data;
    for (const auto& [id, owner] : idAndOwner)
        data.append(QJsonObject{{"id", id}, {"object", "model"}, {"owned_by", owner}});
    return QJsonDocument(QJsonObject{{"object", "list"}, {"data", data}}).toJson(QJsonDocument::Compact);
}

// One scenario. setUp scripts the fresh server before discovery starts, and namedModel and apiKey
// go to the LanguageModel. A non-empty chosen means the case expects success; messagePart is then
// null and is read only on the failure path.
struct Case {
    const char* label;
    std::function<void(ScriptedModelServer&)> setUp;
    QString namedModel;
    QString apiKey;
    QString chosen;            // the model chosen, or empty when nothing is found
    const char* messagePart;   // part of the description when nothing is found
};

} // namespace

// Each case runs in turn against its own server. Any case that times out stops the whole test.
TEST(ModelServerDiscovery, EachServersAnswersLeadToTheRightModelOrAPlainMessage)
{
    // Fields in order: label, setUp, named model, API key, expected model and expected message
    // part. An empty named model leaves the choice to discovery. The last case names "llama3.2"
    // and expects that same name back, even though only "llama3.2:latest" is listed.
    const Case cases[] = {
        {"llama-server while it loads its model: wait, then use it",
         [](ScriptedModelServer& s) {
             // The label containing "loading" makes the loop require the loadingModel signal, and
             // only the case whose label has that exact word is checked this way.
             s.setLoadingFor(2);
             s.setReply("GET", "/v1/models", 200, listing({{"qwen2.5-1.5b-instruct-q4_k_m.gguf", "llamacpp"}}));
         },
         {}, {}, "qwen2.5-1.5b-instruct-q4_k_m.gguf", nullptr},
        {"a model that keeps loading past the bound",
         [](ScriptedModelServer& s) { s.setLoadingFor(1000); }, {}, {}, {}, "was still loading its model"},
        {"Jan wants a key (401 text/plain)",
         [](ScriptedModelServer& s) { s.requireApiKey("jan-secret"); }, {}, {}, {},
         "needs an API key: set VELMORA_MODEL_API_KEY"},
        {"the key goes out as a bearer token",
         [](ScriptedModelServer& s) {
             s.requireApiKey("jan-secret");
             s.setModels({"Jan-nano-4B-Q4_K_M"});
         },
         {}, "jan-secret", "Jan-nano-4B-Q4_K_M", nullptr},
        {"a wrong key", [](ScriptedModelServer& s) { s.requireApiKey("jan-secret"); }, {}, "guess", {},
         "did not accept the API key"},
        {"Ollama with nothing pulled (data: null)",
         [](ScriptedModelServer& s) {
             // "data" is null rather than an empty array, and /api/ps lists nothing running, so
             // the expected result is a failure whose message names the host.
             s.setReply("GET", "/v1/models", 200, R"({"object":"list","data":null})");
             s.setReply("GET", "/api/ps", 200, R"({"models":[]})");
         },
         {}, {}, {}, "Ollama at 127.0.0.1:"},
        {"LocalAI lists speech and image models first and has no /api/show",
         [](ScriptedModelServer& s) {
             // The one chat model is listed last, so discovery must skip the four entries before
             // it. No /api/show reply is scripted here.
             s.setModels({"whisper-1", "stablediffusion", "text-embedding-ada-002", "tts-1", "gpt-4"});
         },
         {}, {}, "gpt-4", nullptr},
        {"a first model without capabilities is passed for one that reports tools",
         [](ScriptedModelServer& s) {
             s.setModels({"mistral:7b", "qwen2.5:0.5b"});
             // The first model reports no capabilities and the second reports "tools"; the
             // expected pick is the second.
             s.setCapabilities({{"mistral:7b", {}}, {"qwen2.5:0.5b", {"completion", "tools"}}});
         },
         {}, {}, "qwen2.5:0.5b", nullptr},
        {"LM Studio: the loaded model, not the first listed; /api/show answers 200 with an error",
         [](ScriptedModelServer& s) {
             s.setReply("GET", "/v1/models", 200,
                        listing({{"qwen2.5-14b-instruct", "organization_owner"},
                                 {"text-embedding-nomic-embed-text-v1.5", "organization_owner"},
                                 {"llama-3.2-3b-instruct", "organization_owner"}}));
             // The "state" and "type" fields decide the pick. The first entry has tool_use but is
             // not loaded, and the embeddings entry is loaded but not an llm, which leaves the
             // loaded llm as the only expected choice.
             s.setReply("GET", "/api/v0/models", 200, R"({"object":"list","data":[
                 {"id":"qwen2.5-14b-instruct","object":"model","type":"llm","state":"not-loaded","capabilities":["tool_use"]},
                 {"id":"text-embedding-nomic-embed-text-v1.5","object":"model","type":"embeddings","state":"loaded"},
                 {"id":"llama-3.2-3b-instruct","object":"model","type":"llm","state":"loaded"}]})");
             // A 200 status whose body holds only an "error" field; the case still expects the
             // loaded model.
             s.setReply("POST", "/api/show", 200, R"x({"error":"Unexpected endpoint or method. (POST /api/show)"})x");
         },
         {}, {}, "llama-3.2-3b-instruct", nullptr},
        {"llama-server's router: the loaded model",
         [](ScriptedModelServer& s) {
             // Each entry carries "status.value", and only the second entry is "loaded", so it is
             // the expected pick.
             s.setReply("GET", "/v1/models", 200, R"({"object":"list","data":[
                 {"id":"ggml-org/gemma-3-4b-it-GGUF:Q4_K_M","object":"model","owned_by":"llamacpp","status":{"value":"unloaded"}},
                 {"id":"ggml-org/Qwen3-1.7B-GGUF:Q4_K_M","object":"model","owned_by":"llamacpp","status":{"value":"loaded"}}]})");
         },
         {}, {}, "ggml-org/Qwen3-1.7B-GGUF:Q4_K_M", nullptr},
        {"Ollama: the running model beats a tool-capable one that would have to load",
         [](ScriptedModelServer& s) {
             s.setModels({"llama3.2:latest", "gemma3:1b"});
             s.setCapabilities({{"llama3.2:latest", {"completion", "tools"}}, {"gemma3:1b", {"completion"}}});
             // The /api/ps answer marks gemma3:1b as running, and the expected pick is that model
             // over llama3.2, which reports tools.
             s.setReply("GET", "/api/ps", 200, R"({"models":[{"name":"gemma3:1b","model":"gemma3:1b","size_vram":0}]})");
         },
         {}, {}, "gemma3:1b", nullptr},
        {"a named model must be listed",
         [](ScriptedModelServer& s) { s.setModels({"qwen2.5:0.5b", "nomic-embed-text:latest"}); }, "llama3.2", {}, {},
         "The model \"llama3.2\" is not on the model server at 127.0.0.1:"},
        {"a named model without Ollama's tag", [](ScriptedModelServer& s) { s.setModels({"llama3.2:latest"}); },
         "llama3.2", {}, "llama3.2", nullptr},
    };
    // One network manager serves every case, while each case builds a fresh server so scripted
    // replies never carry over.
    QNetworkAccessManager network;
    for (const Case& c : cases) {
        ScriptedModelServer server;
        c.setUp(server);
        LanguageModel model = LanguageModel::atServers({QUrl(server.address())}, c.namedModel);
        model.setApiKey(c.apiKey);
        ModelServerDiscovery::Options options;
        // A 20 ms retry interval under a 400 ms limit allows about 20 polls, which keeps the
        // loading cases fast.
        options.loadingRetryInterval = std::chrono::milliseconds(20);
        options.loadingWaitLimit = std::chrono::milliseconds(400);
        ModelServerDiscovery discovery(&network, model, options);
        int loadingTold = 0;
        // Counts loadingModel emissions for the check at the end of the loop.
        QObject::connect(&discovery, &ModelServerDiscovery::loadingModel, [&] { ++loadingTold; });
        std::optional<ModelServerFinding> finding;
        // The callback stores the finding, and qWaitFor runs the event loop until it arrives or 10
        // s pass.
        discovery.start([&](const ModelServerFinding& f) { finding = f; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return finding.has_value(); }, 10000)) << c.label;
        // An empty expected model marks a case that must end with no model found.
        if (!c.chosen.isEmpty()) {
            ASSERT_TRUE(finding->found()) << c.label << ": " << finding->description.toStdString();
            EXPECT_EQ(finding->model, c.chosen) << c.label;
        } else {
            // The message prints whatever model was chosen, so a wrong success is visible in the
            // output.
            EXPECT_FALSE(finding->found()) << c.label << ": chose " << finding->model.toStdString();
            EXPECT_TRUE(finding->description.contains(QString::fromUtf8(c.messagePart)))
                << c.label << ": " << finding->description.toStdString();
            // Plain words: a server is named by host and port, never as a URL a line could break inside.
            EXPECT_FALSE(finding->description.contains("http://")) << c.label;
        }
        // Only a label with the word "loading" triggers this check, so "loads" in the first label
        // does not.
        if (QString(c.label).contains("loading")) {
            EXPECT_GT(loadingTold, 0) << c.label;
        }
    }
}
