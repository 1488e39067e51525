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

QByteArray completion(const QJsonObject& message, const QString& finishReason = {})
{
    const QString finish =
        !finishReason.isEmpty() ? finishReason : message.contains("tool_calls") ? "tool_calls" : "stop";
    return json(QJsonObject{
        {"id", "chatcmpl-scripted"},
        {"object", "chat.completion"},
        {"model", "scripted-model"},
        {"choices", QJsonArray{QJsonObject{{"index", 0}, {"message", message}, {"finish_reason", finish}}}},
    });
}

QByteArray chunk(const QJsonObject& delta, const QJsonValue& finishReason = QJsonValue::Null)
{
    return json(QJsonObject{
        {"id", "chatcmpl-scripted"},
        {"object", "chat.completion.chunk"},
        {"model", "scripted-model"},
        {"choices", QJsonArray{QJsonObject{{"index", 0}, {"delta", delta}, {"finish_reason", finishReason}}}},
    });
}

// Text in the small pieces a server streams: a word with the blank after it.
QStringList pieces(const QString& text)
{
    QStringList out;
    QString current;
    for (const QChar c : text) {
        current += c;
        if (c == ' ' || c == '\n') {
            out << current;
            current.clear();
        }
    }
    if (!current.isEmpty())
        out << current;
    return out;
}

// A whole chat.completion turned into the events a streaming server sends for it; nothing when
// the body is not a completion (an error answer goes out as it is).
QList<QByteArray> eventsOf(const QByteArray& body)
{
    const QJsonObject root = QJsonDocument::fromJson(body).object();
    const QJsonObject choice = root.value("choices").toArray().at(0).toObject();
    if (!choice.value("message").isObject())
        return {};
    const QJsonObject message = choice.value("message").toObject();
    QList<QByteArray> events{chunk(QJsonObject{{"role", "assistant"}, {"content", ""}})};
    for (const QString& piece : pieces(message.value("reasoning_content").toString()))
        events << chunk(QJsonObject{{"reasoning_content", piece}});
    for (const QString& piece : pieces(message.value("content").toString()))
        events << chunk(QJsonObject{{"content", piece}});
    const QJsonArray calls = message.value("tool_calls").toArray();
    for (qsizetype i = 0; i < calls.size(); ++i) {
        const QJsonObject call = calls.at(i).toObject();
        const QJsonObject function = call.value("function").toObject();
        const QJsonValue arguments = function.value("arguments");
        const QString text = arguments.isString() ? arguments.toString()
                                                  : QString::fromUtf8(QJsonDocument(arguments.toObject()).toJson(QJsonDocument::Compact));
        events << chunk(QJsonObject{{"tool_calls", QJsonArray{QJsonObject{
                                                       {"index", int(i)},
                                                       {"id", call.value("id")},
                                                       {"type", "function"},
                                                       {"function", QJsonObject{{"name", function.value("name")}, {"arguments", ""}}},
                                                   }}}});
        const qsizetype half = text.size() / 2;
        for (const QString& part : {text.left(half), text.mid(half)})
            events << chunk(QJsonObject{{"tool_calls", QJsonArray{QJsonObject{{"index", int(i)}, {"function", QJsonObject{{"arguments", part}}}}}}});
    }
    events << chunk(QJsonObject{}, choice.value("finish_reason"));
    return events;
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

ScriptedModelServer::Reply ScriptedModelServer::message(const QJsonObject& message, const QString& finishReason)
{
    Reply r;
    r.body = completion(message, finishReason);
    return r;
}

ScriptedModelServer::Reply ScriptedModelServer::cutShort(const QString& text)
{
    return message(QJsonObject{{"role", "assistant"}, {"content", text}}, "length");
}

ScriptedModelServer::Reply ScriptedModelServer::events(const QList<QByteArray>& payloads)
{
    Reply r;
    r.events = payloads;
    return r;
}

ScriptedModelServer::Reply ScriptedModelServer::brokenOffStream(const QStringList& pieces)
{
    Reply r;
    r.events << chunk(QJsonObject{{"role", "assistant"}, {"content", ""}});
    for (const QString& piece : pieces)
        r.events << chunk(QJsonObject{{"content", piece}});
    r.brokenOff = true;
    return r;
}

void ScriptedModelServer::setReply(const QString& method, const QString& path, int status, const QByteArray& body,
                                   const QByteArray& contentType)
{
    m_replies.insert(method + ' ' + path, Canned{status, body, contentType});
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
    const QString method = isPost ? QStringLiteral("POST") : QStringLiteral("GET");
    m_requests << Request{method, path, body, request.value("Authorization")};

    auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
    if (!m_requiredKey.isEmpty() && request.value("Authorization") != "Bearer " + m_requiredKey.toUtf8()) {
        responder->write(m_unauthorized.first, m_unauthorized.second, QHttpServerResponder::StatusCode::Unauthorized);
        return true;
    }
    if (m_loadingFor > 0) {
        --m_loadingFor;
        responder->write(json(QJsonObject{{"error", QJsonObject{{"message", "Loading model"},
                                                                {"type", "unavailable_error"},
                                                                {"code", 503}}}}),
                         "application/json", QHttpServerResponder::StatusCode::ServiceUnavailable);
        return true;
    }
    if (const auto canned = m_replies.constFind(method + ' ' + path); canned != m_replies.constEnd()) {
        responder->write(canned->body, canned->contentType,
                         static_cast<QHttpServerResponder::StatusCode>(canned->status));
        return true;
    }
    if (path == "/v1/models") {
        if (m_modelListReply) {
            responder->write(m_modelListReply->second, "application/json",
                             static_cast<QHttpServerResponder::StatusCode>(m_modelListReply->first));
            return true;
        }
        QJsonArray data;
        for (const QString& id : m_models)
            data.append(QJsonObject{{"id", id}, {"object", "model"}, {"owned_by", "scripted"}});
        responder->write(QJsonDocument(QJsonObject{{"object", "list"}, {"data", data}}));
        return true;
    }
    if (path == "/api/show" && isPost) {
        const QString model = body.value("model").toString();
        if (m_capabilities.isEmpty() || !m_capabilities.contains(model)) {
            responder->write(json(QJsonObject{{"error", QStringLiteral("model '%1' not found").arg(model)}}),
                             "application/json", QHttpServerResponder::StatusCode::NotFound);
            return true;
        }
        QJsonObject description{{"details", QJsonObject{{"format", "gguf"}}}};
        if (!m_capabilities.value(model).isEmpty())
            description.insert("capabilities", QJsonArray::fromStringList(m_capabilities.value(model)));
        responder->write(QJsonDocument(description));
        return true;
    }
    if (path != "/v1/chat/completions" || !isPost) {
        responder->write(QHttpServerResponder::StatusCode::NotFound);
        return true;
    }

    const bool wantsStream = body.value("stream").toBool();
    const bool hasTools = body.contains("tools");
    if (hasTools && m_tools == Tools::refusedLikeOllama) {
        responder->write(json(QJsonObject{{"error", QJsonObject{{"message", body.value("model").toString() + " does not support tools"},
                                                                {"type", "api_error"},
                                                                {"param", QJsonValue::Null},
                                                                {"code", QJsonValue::Null}}}}),
                         "application/json", QHttpServerResponder::StatusCode::BadRequest);
        return true;
    }
    if (hasTools && m_tools == Tools::refusedLikeLlamaServer) {
        responder->write(json(QJsonObject{{"error", QJsonObject{{"code", 500},
                                                                {"message", "tools param requires --jinja flag"},
                                                                {"type", "server_error"}}}}),
                         "application/json", QHttpServerResponder::StatusCode::InternalServerError);
        return true;
    }
    if (wantsStream && hasTools && m_streaming == Streaming::refusedWithTools) {
        responder->write(json(QJsonObject{{"error", QJsonObject{{"code", 500},
                                                                {"message", "Cannot use tools with stream"},
                                                                {"type", "server_error"}}}}),
                         "application/json", QHttpServerResponder::StatusCode::InternalServerError);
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
    QList<QByteArray> events = reply.events;
    if (events.isEmpty() && wantsStream && m_streaming == Streaming::events && reply.status == 200)
        events = eventsOf(replyBody);
    const auto status = static_cast<QHttpServerResponder::StatusCode>(reply.status);
    // A client that gave up has closed its socket by the time a delayed reply is due.
    QPointer<QTcpSocket> alive(socket);
    const bool done = !reply.brokenOff;
    auto send = [this, responder, replyBody, status, alive, events, done] {
        if (!alive || alive->state() != QAbstractSocket::ConnectedState)
            return;
        if (events.isEmpty())
            responder->write(replyBody, "application/json", status);
        else
            stream(alive, events, done);
    };
    if (reply.delayMs > 0)
        QTimer::singleShot(reply.delayMs, this, send);
    else
        send();
    return true;
}

void ScriptedModelServer::stream(QTcpSocket* socket, const QList<QByteArray>& payloads, bool done)
{
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-cache\r\n"
                  "Transfer-Encoding: chunked\r\n\r\n");
    QList<QByteArray> all = payloads;
    if (done)
        all << "[DONE]";
    QPointer<QTcpSocket> alive(socket);
    for (qsizetype i = 0; i < all.size(); ++i) {
        QByteArray piece = "data: " + all.at(i) + "\n\n";
        QByteArray wire = QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
        if (i + 1 == all.size())
            wire += "0\r\n\r\n";
        auto write = [alive, wire] {
            if (alive && alive->state() == QAbstractSocket::ConnectedState)
                alive->write(wire);
        };
        if (m_eventDelayMs > 0)
            QTimer::singleShot(int(i) * m_eventDelayMs, this, write);
        else
            write();
    }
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
