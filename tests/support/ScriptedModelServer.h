#pragma once

// A tiny OpenAI-compatible model server for tests, on a loopback port of its own. It lists one
// model at GET /v1/models and answers POST /v1/chat/completions from a script: queued replies are
// used in the order requests arrive, then the fallback (an echo of the last user message). Every
// request is recorded so a test can read exactly what the client sent. Replies can be delayed
// without blocking the server, so several requests can be pending at once.
//
// It behaves as the local servers people run do, each as their documents and bug reports show:
// - "stream": true is answered with server-sent events of chat.completion.chunk objects (content
//   in small pieces, reasoning in reasoning_content deltas, each tool call opened with its id and
//   name and its arguments sent in two pieces, finish_reason in the last chunk, then [DONE]);
//   or refused as older llama-server did (500 "Cannot use tools with stream"), or ignored (one
//   JSON answer);
// - a request with "tools" can be refused as Ollama does for a model whose template has no tools
//   (400 "… does not support tools") or as llama-server started without --jinja does (500 "tools
//   param requires --jinja flag"); a refused request does not use up a scripted reply;
// - with capabilities set, POST /api/show answers like Ollama ({"capabilities":[…]}; a model
//   given no capabilities is described without them, as Ollama before 0.6 did);
// - while "loading", every request is answered as llama-server answers before its model is in
//   memory (503 {"error":{"message":"Loading model","type":"unavailable_error","code":503}});
// - with an API key required, every request without "Authorization: Bearer <key>" gets 401;
// - any other answer of a server (LM Studio's /api/v0/models, Ollama's /api/ps, llama-server's
//   router listing, LM Studio's 200 error for an unknown path) is set per path with setReply.

#include <QByteArray>
#include <QHttpServerRequest>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtHttpServer/QAbstractHttpServer>
#include <QHash>
#include <deque>
#include <optional>
#include <functional>

namespace velmora::testing {

class ScriptedModelServer : public QAbstractHttpServer {
public:
    struct Reply {
        int status = 200;
        QByteArray body;
        int delayMs = 0;
        // When set, the body is built from the request when it arrives (for answers that quote
        // what the client sent, such as a tool result).
        std::function<QByteArray(const QJsonObject& request)> bodyFrom;
        // Sent as server-sent events as they are, whatever the request asked for.
        QList<QByteArray> events;
        // The events end without [DONE], as a server that fails mid-answer leaves them.
        bool brokenOff = false;
    };

    struct Request {
        QString method;
        QString path;
        QJsonObject body;
        QByteArray authorization; // the Authorization header as sent
    };

    enum class Streaming { events, refusedWithTools, ignored };
    enum class Tools { supported, refusedLikeOllama, refusedLikeLlamaServer };

    ScriptedModelServer();

    quint16 port() const { return m_port; }
    // The address to give the client, e.g. http://127.0.0.1:PORT.
    QString address() const;

    void setModels(const QStringList& ids) { m_models = ids; }
    // Answers /api/show with these capabilities per model (Ollama); without, /api/show is 404.
    void setCapabilities(const QHash<QString, QStringList>& capabilities) { m_capabilities = capabilities; }
    // Replaces the answer of GET /v1/models (another program on the port, say).
    void setModelListReply(int status, const QByteArray& body) { m_modelListReply = {status, body}; }
    void setStreaming(Streaming streaming) { m_streaming = streaming; }
    // Pause between two streamed events, so a client can be seen taking them one by one.
    void setEventDelay(int ms) { m_eventDelayMs = ms; }
    void setTools(Tools tools) { m_tools = tools; }
    // Answers `method` `path` ("GET", "/api/ps") with this status, body and content type.
    void setReply(const QString& method, const QString& path, int status, const QByteArray& body,
                  const QByteArray& contentType = "application/json");
    // Answers the next `requests` requests as a server still loading its model.
    void setLoadingFor(int requests) { m_loadingFor = requests; }
    // Requires "Authorization: Bearer <key>"; others get 401 with this body and content type.
    void requireApiKey(const QString& key, const QByteArray& body = "Unauthorized",
                       const QByteArray& contentType = "text/plain")
    {
        m_requiredKey = key;
        m_unauthorized = {body, contentType};
    }
    void enqueue(Reply reply) { m_script.push_back(std::move(reply)); }
    void setFallback(std::function<Reply(const QJsonObject&)> fallback) { m_fallback = std::move(fallback); }

    const QList<Request>& requests() const { return m_requests; }
    QList<Request> completionRequests() const;

    // Reply builders.
    static Reply answer(const QString& text, int delayMs = 0);
    // A tool call; `arguments` is sent as given (a JSON text in a string, or an object).
    static Reply toolCall(const QString& name, const QJsonValue& arguments, const QString& callId = "call_1");
    // An answer that quotes the content of the last tool message it was sent: prefix + content.
    static Reply answerQuotingToolResult(const QString& prefix);
    static Reply httpError(int status, const QString& message);
    static Reply raw(int status, const QByteArray& body);
    // Any assistant message with its finish_reason (reasoning_content, several tool calls, …).
    static Reply message(const QJsonObject& message, const QString& finishReason = "stop");
    // An answer the server stopped at its length limit.
    static Reply cutShort(const QString& text);
    // The given server-sent events as they are (each a data payload), for a stream a test spells
    // out itself; "[DONE]" is added.
    static Reply events(const QList<QByteArray>& payloads);
    // The answer's first pieces as events, then the end of the body: no finish_reason, no [DONE].
    static Reply brokenOffStream(const QStringList& pieces);

    static QJsonObject lastMessageWithRole(const QJsonObject& request, const QString& role);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    void stream(QTcpSocket* socket, const QList<QByteArray>& payloads, bool done = true);

    quint16 m_port = 0;
    QStringList m_models{QStringLiteral("scripted-model")};
    QHash<QString, QStringList> m_capabilities;
    std::optional<std::pair<int, QByteArray>> m_modelListReply;
    Streaming m_streaming = Streaming::events;
    int m_eventDelayMs = 0;
    Tools m_tools = Tools::supported;
    std::deque<Reply> m_script;
    std::function<Reply(const QJsonObject&)> m_fallback;
    QList<Request> m_requests;
    struct Canned {
        int status;
        QByteArray body, contentType;
    };
    QHash<QString, Canned> m_replies; // by "METHOD path"
    int m_loadingFor = 0;
    QString m_requiredKey;
    std::pair<QByteArray, QByteArray> m_unauthorized;
};

// Points LanguageModel::defaultModel() at a server for the life of this object.
class ScopedModelEnvironment {
public:
    explicit ScopedModelEnvironment(const QString& url, const QString& model = {});
    ~ScopedModelEnvironment();

private:
    QByteArray m_oldUrl, m_oldModel;
    bool m_hadUrl, m_hadModel;
};

} // namespace velmora::testing
