#pragma once

// The OpenAI-compatible chat-completions wire format, as pure functions: the request body with
// the tools' schemas, the answer's message or tool calls, the decoding of tool arguments, the
// model list and the servers' error texts. The session does the talking; this does the reading
// and writing, so each piece can be checked on its own.

#include "assistant/Tool.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace velmora::chat_completions {

// {"type":"function","function":{"name":…,"description":…,"parameters":{…}}} with the properties
// in the tool's declared order (a JSON object writer would sort them by name).
QByteArray toolSchema(const Tool& tool);

// The body of POST /v1/chat/completions. No generation options are set; "tools" is left out when
// there are none. With `stream` the answer comes as server-sent events.
QByteArray requestBody(const QString& model, const QJsonArray& messages,
                       const std::vector<std::shared_ptr<const Tool>>& tools, bool stream = false);

struct ToolCall {
    QString id;          // never empty: a missing id is replaced by a made-up one
    QString name;
    QJsonValue arguments; // a JSON text or an object, as the server sent it
};

struct Completion {
    QString error;                // set when the answer cannot be used
    QString content;              // the text for the user: reasoning and textual tool calls removed
    QList<ToolCall> toolCalls;
    QJsonObject assistantMessage; // the message to keep in the transcript (with the ids used)
    bool cutShort = false;        // finish_reason "length": the server stopped the answer early
    // A stream that ended with neither a finish_reason nor [DONE]: the server broke off mid-answer.
    // `error` says so and `content` holds the text that had arrived.
    bool brokenOff = false;
};

// Reads the first choice of a chat-completions answer. `callIdPrefix` makes ids for calls that
// arrive without one, so their results can still be matched. With `textualToolCalls` a call the
// model wrote into its text (see extractTextualToolCalls) counts as a call.
Completion parseCompletion(const QByteArray& body, const QString& callIdPrefix, bool textualToolCalls = false);

// The same for an assistant message already read (a whole answer or one assembled from a stream).
Completion completionFromMessage(const QJsonObject& message, const QString& finishReason,
                                 const QString& callIdPrefix, bool textualToolCalls);

// The text without reasoning: every <think>…</think> block, an unclosed <think> to the end, and
// everything before a closing </think> that has no opening one.
QString withoutReasoning(const QString& text);

// Tool calls that small models write as text instead of as structured calls:
// <tool_call>{"name":…,"arguments":{…}}</tool_call> (any number, the last one possibly
// unclosed), [TOOL_CALLS][{…}], or the whole text being such a JSON object or array (optionally in
// a ```json fence). "parameters" is accepted for "arguments". `rest` gets the text around the
// calls. Nothing is found in ordinary prose or in JSON that does not name a function.
QList<ToolCall> extractTextualToolCalls(const QString& text, QString* rest = nullptr);

// Reads a chat-completions answer sent as server-sent events ("stream": true): content deltas are
// joined, tool calls are assembled from their pieces by index, reasoning deltas are left out. A
// server that ignores "stream" and sends one JSON answer is read as that answer.
class StreamAssembler {
public:
    // Feeds the next bytes of the body; returns false once the stream reported an error.
    bool feed(const QByteArray& bytes);
    // The text the user may see so far: reasoning and anything that may turn out to be a textual
    // tool call (a <tool_call> block, an answer that opens like a JSON object) are held back.
    QString visibleText(bool textualToolCalls) const;
    // Whether any server-sent event arrived (false: the server answered without streaming).
    bool sawEvents() const { return m_sawEvents; }
    // Whether the stream said it was complete (a finish_reason or [DONE]).
    bool complete() const { return m_sawDone || !m_finishReason.isEmpty(); }
    // The whole answer, once the body has ended; a stream that is not complete() is brokenOff.
    Completion finish(const QString& callIdPrefix, bool textualToolCalls) const;

private:
    void handleEvent(const QByteArray& data);

    QByteArray m_raw;     // the whole body, for a server that did not stream
    QByteArray m_pending; // an incomplete line
    bool m_sawEvents = false;
    bool m_sawDone = false;
    QString m_error;
    QString m_content;
    QString m_reasoning;
    QString m_finishReason;
    struct PartialCall {
        QString id, name, arguments;
    };
    std::map<int, PartialCall> m_calls;
};

// Whether an error answer says the model or server cannot take tools (Ollama's "… does not support
// tools", llama-server's "tools param requires --jinja flag" and its older "Unsupported param:
// tools", vLLM's auto tool choice switch).
bool refusesTools(const QString& serverMessage);
// Whether an error answer says the server cannot stream this request ("Cannot use tools with
// stream" and the like).
bool refusesStreaming(const QString& serverMessage);

struct DecodedArguments {
    QString error;
    bool missingProperty = false; // the error is a missing property (else: not a JSON object)
    ToolArguments arguments;
};

// Decodes a call's arguments by the tool's property names. Accepts a JSON text or an object;
// numbers and booleans become their text, nested values their compact JSON. A property that is
// missing or null is an error.
DecodedArguments decodeArguments(const Tool& tool, const QJsonValue& raw);

struct ModelEntry {
    QString id;
    QString ownedBy;
    // llama-server in router mode tells each model's state ("status":{"value":"loaded"}).
    QString status;
};
// GET /v1/models in the shape every OpenAI-compatible server answers: an object with a "data"
// array of objects with a text "id" ("data": null, as Ollama answers with nothing pulled, is an
// empty list). Anything else (another program on the port) is nothing.
std::optional<QList<ModelEntry>> parseModelListing(const QByteArray& body);

// Whether a model's name marks it as an embedding model, which cannot chat (nomic-embed-text,
// mxbai-embed-large, all-minilm, bge-m3, snowflake-arctic-embed, e5, gte, rerankers).
bool looksLikeEmbeddingModel(const QString& modelId);
// The same for every model that cannot chat: embedding models, speech (whisper, tts) and image
// models (stable-diffusion, sdxl, flux, dall-e), as LocalAI and others list them beside chat models.
bool looksLikeNonChatModel(const QString& modelId);

// The capabilities of Ollama's POST /api/show ({"capabilities":["completion","tools",…]}); empty
// when the answer has none (older servers, other programs).
QStringList parseCapabilities(const QByteArray& body);
// Whether an /api/show answer describes a model as Ollama does (LM Studio answers the unknown
// path with 200 and an error body; others with 404).
bool isModelDescription(const QByteArray& body);

// LM Studio's GET /api/v0/models: per model id, its "type" (llm, vlm, embeddings), whether its
// "state" is "loaded", and whether its "capabilities" include "tool_use". Nothing for other bodies.
struct LmStudioModel {
    QString type;
    bool loaded = false;
    bool toolUse = false;
};
std::optional<QHash<QString, LmStudioModel>> parseLmStudioModels(const QByteArray& body);
// Ollama's GET /api/ps: the running models' names ({"models":[{"name":…,"model":…}]}).
std::optional<QStringList> parseRunningModels(const QByteArray& body);

// Whether an error answer says the server is still loading its model (llama-server answers every
// request with 503 {"error":{"message":"Loading model",…}} until it is ready).
bool isLoadingAnswer(int status, const QByteArray& body);

// The model ids of GET /v1/models ({"data":[{"id":…}]}; also {"models":[{"name"|"model":…}]}).
QStringList parseModelList(const QByteArray& body);

// The message of an error answer ({"error":{"message":…}}, {"error":"…"}, {"message":…}), or a
// short piece of the raw text.
QString serverErrorMessage(const QByteArray& body);

} // namespace velmora::chat_completions
