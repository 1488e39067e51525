#pragma once

// A tiny OpenAI-compatible model server for tests, on a loopback port of its own. It lists one
// model at GET /v1/models and answers POST /v1/chat/completions from a script: queued replies are
// used in the order requests arrive, then the fallback (an echo of the last user message). Every
// request is recorded so a test can read exactly what the client sent. Replies can be delayed
// without blocking the server, so several requests can be pending at once.

#include <QByteArray>
#include <QHttpServerRequest>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtHttpServer/QAbstractHttpServer>
#include <deque>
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
    };

    struct Request {
        QString method;
        QString path;
        QJsonObject body;
    };

    ScriptedModelServer();

    quint16 port() const { return m_port; }
    // The address to give the client, e.g. http://127.0.0.1:PORT.
    QString address() const;

    void setModels(const QStringList& ids) { m_models = ids; }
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

    static QJsonObject lastMessageWithRole(const QJsonObject& request, const QString& role);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    quint16 m_port = 0;
    QStringList m_models{QStringLiteral("scripted-model")};
    std::deque<Reply> m_script;
    std::function<Reply(const QJsonObject&)> m_fallback;
    QList<Request> m_requests;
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
