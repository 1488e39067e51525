#include "ScriptedModelServer.h"

#include <QHostAddress>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>

namespace velmora::testing {

namespace {
QByteArray json(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QByteArray completion(const QJsonObject& message)
{
    return json(QJsonObject{
        {"id", "chatcmpl-scripted"},
        {"object", "chat.completion"},
        {"model", "scripted-model"},
        {"choices", QJsonArray{QJsonObject{{"index", 0}, {"message", message},
                                           {"finish_reason", message.contains("tool_calls") ? "tool_calls" : "stop"}}}},
    });
}
} // namespace

ScriptedModelServer::ScriptedModelServer()
{
    m_port = listen(QHostAddress::LocalHost, 0);
    m_fallback = [](const QJsonObject& request) {
        return answer(QStringLiteral("Echo: ") + lastMessageWithRole(request, "user").value("content").toString());
    };
}

QString ScriptedModelServer::address() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QList<ScriptedModelServer::Request> ScriptedModelServer::completionRequests() const
{
    QList<Request> out;
    for (const Request& r : m_requests) {
        if (r.path.endsWith("/chat/completions"))
            out << r;
    }
    return out;
}

ScriptedModelServer::Reply ScriptedModelServer::answer(const QString& text, int delayMs)
{
    Reply r;
    r.body = completion(QJsonObject{{"role", "assistant"}, {"content", text}});
    r.delayMs = delayMs;
    return r;
}

ScriptedModelServer::Reply ScriptedModelServer::toolCall(const QString& name, const QJsonValue& arguments,
                                                         const QString& callId)
{
    QJsonObject call{{"type", "function"}, {"function", QJsonObject{{"name", name}, {"arguments", arguments}}}};
    call.insert("id", callId);
    Reply r;
    r.body = completion(QJsonObject{{"role", "assistant"}, {"content", QJsonValue::Null},
                                    {"tool_calls", QJsonArray{call}}});
    return r;
}

ScriptedModelServer::Reply ScriptedModelServer::answerQuotingToolResult(const QString& prefix)
{
    Reply r;
    r.bodyFrom = [prefix](const QJsonObject& request) {
        const QString result = lastMessageWithRole(request, "tool").value("content").toString();
        return completion(QJsonObject{{"role", "assistant"}, {"content", prefix + result}});
    };
    return r;
}

ScriptedModelServer::Reply ScriptedModelServer::httpError(int status, const QString& message)
{
    Reply r;
    r.status = status;
    r.body = json(QJsonObject{{"error", QJsonObject{{"message", message}, {"type", "server_error"}}}});
    return r;
}

ScriptedModelServer::Reply ScriptedModelServer::raw(int status, const QByteArray& body)
{
    Reply r;
    r.status = status;
    r.body = body;
    return r;
}

QJsonObject ScriptedModelServer::lastMessageWithRole(const QJsonObject& request, const QString& role)
{
    const QJsonArray messages = request.value("messages").toArray();
    for (qsizetype i = messages.size() - 1; i >= 0; --i) {
        if (messages.at(i).toObject().value("role").toString() == role)
            return messages.at(i).toObject();
    }
    return {};
}

bool ScriptedModelServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    const QString path = request.url().path();
    const QJsonObject body = QJsonDocument::fromJson(request.body()).object();
    const bool isPost = request.method() == QHttpServerRequest::Method::Post;
    m_requests << Request{isPost ? QStringLiteral("POST") : QStringLiteral("GET"), path, body};

    auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
    if (path == "/v1/models") {
        QJsonArray data;
        for (const QString& id : m_models)
            data.append(QJsonObject{{"id", id}, {"object", "model"}, {"owned_by", "scripted"}});
        responder->write(QJsonDocument(QJsonObject{{"object", "list"}, {"data", data}}));
        return true;
    }
    if (path != "/v1/chat/completions" || !isPost) {
        responder->write(QHttpServerResponder::StatusCode::NotFound);
        return true;
    }

    Reply reply;
    if (!m_script.empty()) {
        reply = std::move(m_script.front());
        m_script.pop_front();
    } else {
        reply = m_fallback(body);
    }
    const QByteArray replyBody = reply.bodyFrom ? reply.bodyFrom(body) : reply.body;
    const auto status = static_cast<QHttpServerResponder::StatusCode>(reply.status);
    // A client that gave up has closed its socket by the time a delayed reply is due.
    QPointer<QTcpSocket> alive(socket);
    auto send = [responder, replyBody, status, alive] {
        if (alive && alive->state() == QAbstractSocket::ConnectedState)
            responder->write(replyBody, "application/json", status);
    };
    if (reply.delayMs > 0)
        QTimer::singleShot(reply.delayMs, this, send);
    else
        send();
    return true;
}

void ScriptedModelServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}

ScopedModelEnvironment::ScopedModelEnvironment(const QString& url, const QString& model)
    : m_oldUrl(qgetenv("VELMORA_MODEL_URL")),
      m_oldModel(qgetenv("VELMORA_MODEL")),
      m_hadUrl(qEnvironmentVariableIsSet("VELMORA_MODEL_URL")),
      m_hadModel(qEnvironmentVariableIsSet("VELMORA_MODEL"))
{
    qputenv("VELMORA_MODEL_URL", url.toUtf8());
    if (model.isEmpty())
        qunsetenv("VELMORA_MODEL");
    else
        qputenv("VELMORA_MODEL", model.toUtf8());
}

ScopedModelEnvironment::~ScopedModelEnvironment()
{
    if (m_hadUrl)
        qputenv("VELMORA_MODEL_URL", m_oldUrl);
    else
        qunsetenv("VELMORA_MODEL_URL");
    if (m_hadModel)
        qputenv("VELMORA_MODEL", m_oldModel);
    else
        qunsetenv("VELMORA_MODEL");
}

} // namespace velmora::testing
