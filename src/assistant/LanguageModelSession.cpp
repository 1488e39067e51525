#include "assistant/LanguageModelSession.h"

#include "assistant/ChatCompletions.h"

#include <QFutureWatcher>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace velmora {

namespace cc = chat_completions;

struct LanguageModelSession::Turn {
    QPointer<QObject> receiver;
    bool hasReceiver = false;
    Completion done;
    QJsonArray messages; // this turn's prompt, tool calls and results so far
    int toolRounds = 0;
    QStringList unreachable; // servers that did not answer while looking for one
    QPointer<QNetworkReply> reply;
};

namespace {

QString seconds(std::chrono::milliseconds limit)
{
    const auto s = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
    if (s >= 1)
        return QStringLiteral("%1 s").arg(s);
    return QStringLiteral("%1 ms").arg(limit.count());
}

QString serverOf(const QUrl& apiRoot)
{
    QUrl server = apiRoot;
    QString path = server.path();
    if (path.endsWith(QLatin1String("/v1")))
        path.chop(3);
    server.setPath(path);
    return server.toString(QUrl::RemoveUserInfo | QUrl::StripTrailingSlash);
}

QUrl endpoint(const QUrl& apiRoot, const char* name)
{
    QUrl url = apiRoot;
    url.setPath(apiRoot.path() + QLatin1Char('/') + QLatin1String(name));
    return url;
}

QNetworkRequest jsonRequest(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("Accept", "application/json");
    // Local servers speak plain HTTP/1.1; a cleartext HTTP/2 upgrade only confuses some of them.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    return request;
}

} // namespace

LanguageModelSession::LanguageModelSession(LanguageModel model, Tools tools, QString instructions, QObject* parent)
    : LanguageModelSession(std::move(model), std::move(tools), std::move(instructions), Options{}, parent)
{
}

LanguageModelSession::LanguageModelSession(LanguageModel model, Tools tools, QString instructions,
                                           Options options, QObject* parent)
    : QObject(parent),
      m_model(std::move(model)),
      m_tools(std::move(tools)),
      m_instructions(std::move(instructions)),
      m_options(options),
      m_network(new QNetworkAccessManager(this))
{
    // The model runs on this machine; a proxy from the environment must not carry the
    // conversation anywhere else.
    m_network->setProxy(QNetworkProxy::NoProxy);
    if (m_model.apiRoots().size() == 1 && !m_model.modelName().isEmpty()) {
        m_apiRoot = m_model.apiRoots().first();
        m_modelName = m_model.modelName();
    }
}

LanguageModelSession::~LanguageModelSession()
{
    for (auto& [id, turn] : m_turns) {
        if (turn->reply) {
            turn->reply->disconnect(this);
            turn->reply->abort();
            delete turn->reply.data();
        }
    }
}

QJsonArray LanguageModelSession::transcript() const
{
    QJsonArray all{QJsonObject{{QStringLiteral("role"), QStringLiteral("system")},
                               {QStringLiteral("content"), m_instructions}}};
    for (const QJsonValue& m : m_history)
        all.append(m);
    return all;
}

void LanguageModelSession::respond(const QString& prompt, QObject* receiver, Completion done)
{
    const quint64 id = m_nextTurnId++;
    auto turn = std::make_unique<Turn>();
    turn->receiver = receiver;
    turn->hasReceiver = receiver != nullptr;
    turn->done = std::move(done);
    turn->messages.append(
        QJsonObject{{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), prompt}});
    m_turns.emplace(id, std::move(turn));
    // Always answer from the event loop, never from inside respond itself.
    QTimer::singleShot(0, this, [this, id] { resolveThenSend(id); });
}

void LanguageModelSession::resolveThenSend(quint64 turnId)
{
    if (!m_turns.count(turnId))
        return;
    if (m_apiRoot.isValid() && !m_modelName.isEmpty()) {
        sendRound(turnId);
        return;
    }
    m_turns.at(turnId)->unreachable.clear();
    discover(turnId, 0);
}

QString LanguageModelSession::unreachableDescription() const
{
    QStringList servers;
    for (const QUrl& root : m_model.apiRoots())
        servers << serverOf(root);
    QString where;
    if (servers.size() <= 1)
        where = servers.value(0);
    else
        where = servers.mid(0, servers.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" or ")
                + servers.last();
    return QStringLiteral("No local model server answered at %1. Start one (for example Ollama or "
                          "llama-server) or set VELMORA_MODEL_URL to its address.")
        .arg(where);
}

void LanguageModelSession::discover(quint64 turnId, int rootIndex)
{
    const QList<QUrl>& roots = m_model.apiRoots();
    if (rootIndex >= roots.size()) {
        Turn& turn = *m_turns.at(turnId);
        QString description = unreachableDescription();
        if (!turn.unreachable.isEmpty())
            description += QStringLiteral(" (%1)").arg(turn.unreachable.join(QStringLiteral("; ")));
        fail(turnId, description);
        return;
    }
    const QUrl root = roots.at(rootIndex);
    const QUrl url = endpoint(root, "models");
    QNetworkReply* reply = m_network->get(jsonRequest(url));
    start(turnId, reply, m_options.discoveryTimeout, [this, turnId, rootIndex, root, url](QNetworkReply* r, bool timedOut) {
        Turn& turn = *m_turns.at(turnId);
        const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status == 0 || timedOut) {
            // Nothing speaks HTTP there: try the next known server.
            turn.unreachable << QStringLiteral("%1: %2").arg(serverOf(root),
                                                             timedOut ? QStringLiteral("no answer within %1")
                                                                            .arg(seconds(m_options.discoveryTimeout))
                                                                      : r->errorString());
            discover(turnId, rootIndex + 1);
            return;
        }
        if (!m_modelName.isEmpty() || !m_model.modelName().isEmpty()) {
            // The model is named; any HTTP answer shows the server is there.
            m_apiRoot = root;
            m_modelName = m_model.modelName();
            sendRound(turnId);
            return;
        }
        if (status < 200 || status > 299) {
            fail(turnId, QStringLiteral("The model server at %1 could not list its models (HTTP %2: %3).")
                             .arg(serverOf(root))
                             .arg(status)
                             .arg(cc::serverErrorMessage(r->readAll())));
            return;
        }
        const QStringList models = cc::parseModelList(r->readAll());
        if (models.isEmpty()) {
            fail(turnId, QStringLiteral("The model server at %1 has no model. Load or download one (for example "
                                        "\"ollama pull llama3.2\"), or name it in VELMORA_MODEL.")
                             .arg(serverOf(root)));
            return;
        }
        m_apiRoot = root;
        m_modelName = models.first();
        sendRound(turnId);
    });
}

QNetworkReply* LanguageModelSession::start(quint64 turnId, QNetworkReply* reply, std::chrono::milliseconds limit,
                                           std::function<void(QNetworkReply*, bool)> handler)
{
    Turn& turn = *m_turns.at(turnId);
    turn.reply = reply;
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    auto timedOut = std::make_shared<bool>(false);
    connect(timer, &QTimer::timeout, reply, [reply, timedOut] {
        *timedOut = true;
        reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, turnId, reply, timedOut, handler = std::move(handler)] {
        reply->deleteLater();
        auto it = m_turns.find(turnId);
        if (it == m_turns.end())
            return;
        it->second->reply = nullptr;
        handler(reply, *timedOut);
    });
    timer->start(limit);
    return reply;
}

QString LanguageModelSession::describeNetworkFailure(QNetworkReply* reply, bool timedOut, const QUrl& url,
                                                     std::chrono::milliseconds limit) const
{
    const QString server = serverOf(m_apiRoot.isValid() ? m_apiRoot : url);
    if (timedOut)
        return QStringLiteral("The model server at %1 did not answer within %2.").arg(server, seconds(limit));
    switch (reply->error()) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::UnknownNetworkError:
        return QStringLiteral("No local model server answered at %1 (%2).").arg(server, reply->errorString());
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("The model server at %1 closed the connection before answering.").arg(server);
    default:
        return QStringLiteral("The model server at %1 could not be reached: %2.").arg(server, reply->errorString());
    }
}

void LanguageModelSession::sendRound(quint64 turnId)
{
    Turn& turn = *m_turns.at(turnId);
    QJsonArray messages = transcript();
    for (const QJsonValue& m : turn.messages)
        messages.append(m);
    const QUrl url = endpoint(m_apiRoot, "chat/completions");
    QNetworkReply* reply = m_network->post(jsonRequest(url), cc::requestBody(m_modelName, messages, m_tools));
    start(turnId, reply, m_options.requestTimeout,
          [this, turnId](QNetworkReply* r, bool timedOut) {
              if (timedOut) {
                  fail(turnId, describeNetworkFailure(r, true, r->url(), m_options.requestTimeout));
                  return;
              }
              onCompletion(turnId, r);
          });
}

void LanguageModelSession::onCompletion(quint64 turnId, QNetworkReply* reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    if (status == 0) {
        const QString description = describeNetworkFailure(reply, false, reply->url(), m_options.requestTimeout);
        // A server found by looking may have gone away; look again on the next respond.
        if (m_model.apiRoots().size() > 1 || m_model.modelName().isEmpty()) {
            m_apiRoot = QUrl();
            m_modelName.clear();
        }
        fail(turnId, description);
        return;
    }
    if (status < 200 || status > 299) {
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        QString description = QStringLiteral("The model server answered with HTTP %1").arg(status);
        if (!reason.isEmpty())
            description += QStringLiteral(" (%1)").arg(reason);
        const QString message = cc::serverErrorMessage(body);
        if (!message.isEmpty())
            description += QStringLiteral(": ") + message;
        else
            description += QLatin1Char('.');
        fail(turnId, description);
        return;
    }

    Turn& turn = *m_turns.at(turnId);
    const cc::Completion completion =
        cc::parseCompletion(body, QStringLiteral("call_%1_%2_").arg(turnId).arg(turn.toolRounds));
    if (!completion.error.isEmpty()) {
        fail(turnId, completion.error);
        return;
    }
    turn.messages.append(completion.assistantMessage);
    if (completion.toolCalls.isEmpty()) {
        finish(turnId, LanguageModelResponse{true, completion.content, {}});
        return;
    }

    if (++turn.toolRounds > m_options.maxToolRounds) {
        fail(turnId, QStringLiteral("The model kept calling tools for more than %1 rounds without answering.")
                         .arg(m_options.maxToolRounds));
        return;
    }
    QList<std::pair<std::shared_ptr<const Tool>, ToolArguments>> calls;
    QStringList callIds;
    for (const cc::ToolCall& call : completion.toolCalls) {
        std::shared_ptr<const Tool> tool;
        for (const auto& t : m_tools) {
            if (t->name() == call.name)
                tool = t;
        }
        if (!tool) {
            fail(turnId, QStringLiteral("The model called an unknown tool \"%1\".").arg(call.name));
            return;
        }
        const cc::DecodedArguments decoded = cc::decodeArguments(*tool, call.arguments);
        if (!decoded.error.isEmpty()) {
            fail(turnId, decoded.error);
            return;
        }
        calls.append({tool, decoded.arguments});
        callIds << call.id;
    }
    runTools(turnId, calls, callIds);
}

void LanguageModelSession::runTools(quint64 turnId,
                                    const QList<std::pair<std::shared_ptr<const Tool>, ToolArguments>>& calls,
                                    const QStringList& callIds)
{
    // Tools may touch the file system; keep that off the GUI thread.
    auto* watcher = new QFutureWatcher<QStringList>(this);
    connect(watcher, &QFutureWatcher<QStringList>::finished, this, [this, watcher, turnId, callIds] {
        watcher->deleteLater();
        auto it = m_turns.find(turnId);
        if (it == m_turns.end())
            return;
        const QStringList results = watcher->result();
        for (qsizetype i = 0; i < results.size(); ++i) {
            it->second->messages.append(QJsonObject{{QStringLiteral("role"), QStringLiteral("tool")},
                                                    {QStringLiteral("tool_call_id"), callIds.at(i)},
                                                    {QStringLiteral("content"), results.at(i)}});
        }
        sendRound(turnId);
    });
    watcher->setFuture(QtConcurrent::run([calls] {
        QStringList results;
        for (const auto& [tool, arguments] : calls)
            results << tool->call(arguments);
        return results;
    }));
}

void LanguageModelSession::finish(quint64 turnId, const LanguageModelResponse& response)
{
    auto it = m_turns.find(turnId);
    if (it == m_turns.end())
        return;
    std::unique_ptr<Turn> turn = std::move(it->second);
    m_turns.erase(it);
    if (response.ok) {
        for (const QJsonValue& m : turn->messages)
            m_history.append(m);
    }
    if (turn->hasReceiver && !turn->receiver)
        return;
    if (turn->done)
        turn->done(response);
}

void LanguageModelSession::fail(quint64 turnId, const QString& description)
{
    finish(turnId, LanguageModelResponse{false, {}, description});
}

} // namespace velmora
