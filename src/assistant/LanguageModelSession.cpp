#include "assistant/LanguageModelSession.h"

#include "assistant/ChatCompletions.h"
#include "assistant/ModelServerDiscovery.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QJsonDocument>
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
    Progress progress;
    QJsonArray messages; // this turn's prompt, tool calls and results so far
    int toolRounds = 0;
    QPointer<ModelServerDiscovery> discovery; // while looking for the server
    std::optional<QElapsedTimer> loadingSince; // since the server first said it was loading
    QPointer<QNetworkReply> reply;
    QStringList roundTexts; // the text of each finished round, for the user
    std::unique_ptr<cc::StreamAssembler> stream; // the round being streamed
    bool offeredTools = false; // whether the round in flight offered the tools
    QString shown;             // the text last reported as progress

    bool receiverGone() const { return hasReceiver && !receiver; }
    QString textSoFar() const
    {
        QStringList texts = roundTexts;
        if (stream)
            texts << stream->visibleText(offeredTools);
        texts.removeAll(QString());
        return texts.join(QStringLiteral("\n\n"));
    }
};

struct LanguageModelSession::PlannedCall {
    std::shared_ptr<const Tool> tool; // null: answer with `error`
    ToolArguments arguments;
    QString callId;
    QString error;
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
    return modelServerLabel(apiRoot);
}

QUrl endpoint(const QUrl& apiRoot, const char* name)
{
    QUrl url = apiRoot;
    url.setPath(apiRoot.path() + QLatin1Char('/') + QLatin1String(name));
    return url;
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
}

LanguageModelSession::~LanguageModelSession()
{
    for (auto& [id, turn] : m_turns) {
        delete turn->discovery.data();
        if (turn->reply) {
            turn->reply->disconnect(this);
            turn->reply->abort();
            delete turn->reply.data();
        }
    }
}

void LanguageModelSession::setModel(LanguageModel model)
{
    if (!m_turns.empty())
        return;
    m_model = std::move(model);
    m_apiRoot = QUrl();
    m_modelName.clear();
}

void LanguageModelSession::useServer(const QUrl& apiRoot, const QString& modelName)
{
    if (!m_turns.empty() || !m_model.refusal().isEmpty())
        return;
    m_apiRoot = apiRoot;
    m_modelName = modelName;
}

QJsonObject LanguageModelSession::systemMessage() const
{
    QString content = m_instructions;
    if (!m_tools.empty() && m_toolsRefused) {
        QStringList names;
        for (const auto& tool : m_tools)
            names << QStringLiteral("\"%1\"").arg(tool->name());
        const QString which = names.join(QStringLiteral(", "));
        if (m_toolFacts && !m_toolFacts->isEmpty())
            content += QStringLiteral("\n\nThe tool %1 cannot be called in this conversation. This is what it reports "
                                      "about the subject:\n\n%2")
                           .arg(which, *m_toolFacts);
        else
            content += QStringLiteral("\n\nThe tool %1 cannot be called in this conversation; answer from the facts "
                                      "above.")
                           .arg(which);
    }
    return QJsonObject{{QStringLiteral("role"), QStringLiteral("system")}, {QStringLiteral("content"), content}};
}

QJsonArray LanguageModelSession::transcript() const
{
    QJsonArray all{systemMessage()};
    for (const QJsonValue& m : m_history)
        all.append(m);
    return all;
}

void LanguageModelSession::respond(const QString& prompt, QObject* receiver, Completion done, Progress progress)
{
    const quint64 id = m_nextTurnId++;
    auto turn = std::make_unique<Turn>();
    turn->receiver = receiver;
    turn->hasReceiver = receiver != nullptr;
    turn->done = std::move(done);
    turn->progress = std::move(progress);
    turn->messages.append(
        QJsonObject{{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), prompt}});
    m_turns.emplace(id, std::move(turn));
    // Always answer from the event loop, never from inside respond itself.
    QTimer::singleShot(0, this, [this, id] { resolveThenSend(id); });
}

void LanguageModelSession::stop()
{
    std::vector<quint64> ids;
    for (const auto& [id, turn] : m_turns)
        ids.push_back(id);
    for (quint64 id : ids) {
        auto it = m_turns.find(id);
        if (it == m_turns.end())
            continue; // a completion of an earlier stop ended it
        std::unique_ptr<Turn> turn = std::move(it->second);
        m_turns.erase(it);
        delete turn->discovery.data();
        if (turn->reply) {
            turn->reply->disconnect(this);
            turn->reply->abort();
            turn->reply->deleteLater();
        }
        const QString text = turn->textSoFar();
        // What the user saw stays in context, so "go on" works; nothing at all leaves no trace.
        if (!text.isEmpty()) {
            m_history.append(turn->messages.first());
            m_history.append(QJsonObject{{QStringLiteral("role"), QStringLiteral("assistant")},
                                         {QStringLiteral("content"), text}});
        }
        if (turn->receiverGone() || !turn->done)
            continue;
        LanguageModelResponse response;
        response.ok = true;
        response.stopped = true;
        response.content = text;
        turn->done(response);
    }
}

void LanguageModelSession::resolveThenSend(quint64 turnId)
{
    if (!m_turns.count(turnId))
        return;
    if (!m_model.refusal().isEmpty()) {
        fail(turnId, m_model.refusal());
        return;
    }
    if (m_apiRoot.isValid() && !m_modelName.isEmpty()) {
        sendRound(turnId);
        return;
    }
    discover(turnId);
}

void LanguageModelSession::discover(quint64 turnId)
{
    ModelServerDiscovery::Options options;
    options.requestTimeout = m_options.discoveryTimeout;
    options.loadingRetryInterval = m_options.loadingRetryInterval;
    options.loadingWaitLimit = m_options.loadingWaitLimit;
    auto* discovery = new ModelServerDiscovery(m_network, m_model, options, this);
    m_turns.at(turnId)->discovery = discovery;
    connect(discovery, &ModelServerDiscovery::loadingModel, this, &LanguageModelSession::loadingModel);
    discovery->start([this, turnId, discovery](const ModelServerFinding& finding) {
        discovery->deleteLater();
        if (!m_turns.count(turnId))
            return;
        m_turns.at(turnId)->discovery = nullptr;
        if (!finding.found()) {
            fail(turnId, finding.description);
            return;
        }
        m_apiRoot = finding.apiRoot;
        m_modelName = finding.model;
        sendRound(turnId);
    });
}

QNetworkReply* LanguageModelSession::start(quint64 turnId, QNetworkReply* reply, std::chrono::milliseconds limit,
                                           std::function<void(QNetworkReply*, bool)> handler, bool idle)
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
    if (idle) {
        // A streamed answer may take long in all; only a silent server is given up on.
        connect(reply, &QNetworkReply::readyRead, timer, [timer, limit] { timer->start(limit); });
    }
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
        return QStringLiteral("No local model server answered at %1 (%2).").arg(server, reply->errorString().toLower());
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("The model server at %1 closed the connection before answering.").arg(server);
    default:
        return QStringLiteral("The model server at %1 could not be reached: %2.").arg(server, reply->errorString());
    }
}

void LanguageModelSession::prepareToolFacts(quint64 turnId)
{
    // The tools may touch the file system; their reports are made off the GUI thread, once.
    auto* watcher = new QFutureWatcher<QString>(this);
    connect(watcher, &QFutureWatcher<QString>::finished, this, [this, watcher, turnId] {
        watcher->deleteLater();
        if (!m_toolFacts)
            m_toolFacts = watcher->result();
        if (m_turns.count(turnId))
            sendRound(turnId);
    });
    watcher->setFuture(QtConcurrent::run([calls = m_subjectCalls] {
        QStringList reports;
        for (const SubjectToolCall& call : calls)
            reports << call.tool->call(call.arguments);
        return reports.join(QStringLiteral("\n\n"));
    }));
}

void LanguageModelSession::sendRound(quint64 turnId)
{
    if (!m_tools.empty() && m_toolsRefused && !m_toolFacts) {
        prepareToolFacts(turnId);
        return;
    }
    Turn& turn = *m_turns.at(turnId);
    QJsonArray messages = transcript();
    for (const QJsonValue& m : turn.messages)
        messages.append(m);
    const bool stream = m_options.stream && !m_streamingRefused;
    turn.offeredTools = offersTools();
    turn.stream = stream ? std::make_unique<cc::StreamAssembler>() : nullptr;
    const QUrl url = endpoint(m_apiRoot, "chat/completions");
    QNetworkRequest request = modelServerRequest(url, m_model.apiKey());
    if (stream)
        request.setRawHeader("Accept", "text/event-stream, application/json");
    QNetworkReply* reply = m_network->post(
        request, cc::requestBody(m_modelName, messages, turn.offeredTools ? m_tools : Tools{}, stream));
    if (stream)
        connect(reply, &QNetworkReply::readyRead, this, [this, turnId, reply] { onStreamData(turnId, reply); });
    start(
        turnId, reply, m_options.requestTimeout,
        [this, turnId](QNetworkReply* r, bool timedOut) {
            if (timedOut) {
                fail(turnId, describeNetworkFailure(r, true, r->url(), m_options.requestTimeout));
                return;
            }
            onCompletion(turnId, r);
        },
        stream);
}

void LanguageModelSession::onStreamData(quint64 turnId, QNetworkReply* reply)
{
    auto it = m_turns.find(turnId);
    if (it == m_turns.end() || !it->second->stream)
        return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299)
        return; // an error answer is read whole when it ends
    it->second->stream->feed(reply->readAll());
    reportProgress(turnId);
}

void LanguageModelSession::reportProgress(quint64 turnId)
{
    Turn& turn = *m_turns.at(turnId);
    if (!turn.progress || turn.receiverGone())
        return;
    const QString text = turn.textSoFar();
    if (text == turn.shown)
        return;
    turn.shown = text;
    turn.progress(text);
}

void LanguageModelSession::onCompletion(quint64 turnId, QNetworkReply* reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    if (handleUnsuccessfulAnswer(turnId, reply, status, body))
        return;
    const std::optional<cc::Completion> completion = readCompletion(turnId, reply, body);
    if (!completion)
        return;

    Turn& turn = *m_turns.at(turnId);
    turn.messages.append(completion->assistantMessage);
    if (!completion->content.isEmpty())
        turn.roundTexts << completion->content;
    if (completion->toolCalls.isEmpty()) {
        LanguageModelResponse response;
        response.ok = true;
        response.content = turn.roundTexts.join(QStringLiteral("\n\n"));
        response.cutShort = completion->cutShort;
        finish(turnId, response);
        return;
    }
    reportProgress(turnId);

    if (++turn.toolRounds > m_options.maxToolRounds) {
        fail(turnId, QStringLiteral("The model kept calling tools for more than %1 rounds without answering.")
                         .arg(m_options.maxToolRounds));
        return;
    }
    if (const auto planned = planToolCalls(turnId, completion->toolCalls))
        runTools(turnId, *planned);
}

bool LanguageModelSession::handleUnsuccessfulAnswer(quint64 turnId, QNetworkReply* reply, int status,
                                                    const QByteArray& body)
{
    if (status == 0) {
        const QString description = describeNetworkFailure(reply, false, reply->url(), m_options.requestTimeout);
        // A server found by looking may have gone away; look again on the next respond.
        if (m_model.apiRoots().size() > 1 || m_model.modelName().isEmpty()) {
            m_apiRoot = QUrl();
            m_modelName.clear();
        }
        fail(turnId, description);
        return true;
    }
    Turn& turn = *m_turns.at(turnId);
    if (cc::isLoadingAnswer(status, body)) {
        // llama-server answers 503 until its model is in memory (and a router while it loads the
        // model asked for): wait, within a bound, and ask again.
        if (!turn.loadingSince) {
            turn.loadingSince.emplace();
            turn.loadingSince->start();
        }
        if (turn.loadingSince->elapsed() < m_options.loadingWaitLimit.count()) {
            emit loadingModel(serverOf(m_apiRoot));
            QTimer::singleShot(m_options.loadingRetryInterval, this, [this, turnId] {
                if (m_turns.count(turnId))
                    sendRound(turnId);
            });
            return true;
        }
    }
    if (status == 401 || status == 403) {
        fail(turnId, ModelServerDiscovery::keyDescription(m_apiRoot, !m_model.apiKey().isEmpty()));
        return true;
    }
    if (status >= 200 && status <= 299)
        return false;
    const QString message = cc::serverErrorMessage(body);
    if (turn.stream && cc::refusesStreaming(message)) {
        m_streamingRefused = true;
        sendRound(turnId);
        return true;
    }
    if (turn.offeredTools && cc::refusesTools(message)) {
        // The model (or the server as started) cannot take tools: ask again without them,
        // quietly; the chat's facts are in the instructions anyway.
        m_toolsRefused = true;
        sendRound(turnId);
        return true;
    }
    const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    QString description = QStringLiteral("The model server answered with HTTP %1").arg(status);
    if (!reason.isEmpty())
        description += QStringLiteral(" (%1)").arg(reason);
    if (!message.isEmpty())
        description += QStringLiteral(": ") + message;
    else
        description += QLatin1Char('.');
    fail(turnId, description);
    return true;
}

std::optional<cc::Completion> LanguageModelSession::readCompletion(quint64 turnId, QNetworkReply* reply,
                                                                   const QByteArray& body)
{
    Turn& turn = *m_turns.at(turnId);
    const QString callIdPrefix = QStringLiteral("call_%1_%2_").arg(turnId).arg(turn.toolRounds);
    cc::Completion completion;
    if (turn.stream) {
        turn.stream->feed(body);
        if (reply->error() != QNetworkReply::NoError && turn.stream->sawEvents()) {
            fail(turnId,
                 QStringLiteral("The model server at %1 broke off the answer: %2.")
                     .arg(serverOf(m_apiRoot), reply->errorString()),
                 turn.textSoFar());
            return std::nullopt;
        }
        completion = turn.stream->finish(callIdPrefix, turn.offeredTools);
        if (completion.brokenOff) {
            fail(turnId, completion.error, turn.textSoFar());
            return std::nullopt;
        }
        turn.stream.reset();
    } else {
        completion = cc::parseCompletion(body, callIdPrefix, turn.offeredTools);
    }
    if (!completion.error.isEmpty()) {
        fail(turnId, completion.error);
        return std::nullopt;
    }
    return completion;
}

std::optional<std::vector<LanguageModelSession::PlannedCall>>
LanguageModelSession::planToolCalls(quint64 turnId, const QList<cc::ToolCall>& calls)
{
    QStringList toolNames;
    for (const auto& t : m_tools)
        toolNames << QStringLiteral("\"%1\"").arg(t->name());
    std::vector<PlannedCall> planned;
    for (const cc::ToolCall& call : calls) {
        PlannedCall p;
        p.callId = call.id;
        for (const auto& t : m_tools) {
            if (t->name() == call.name)
                p.tool = t;
        }
        // A small model's slip is answered so it can try again within the round limit.
        if (call.name.isEmpty()) {
            p.error = QStringLiteral("Error: this tool call could not be read: it is not valid JSON. Call a tool "
                                     "with a JSON object holding \"name\" and \"arguments\".");
        } else if (!p.tool) {
            p.error = toolNames.isEmpty()
                          ? QStringLiteral("Error: there is no tool named \"%1\"; no tool can be called here.")
                                .arg(call.name)
                          : QStringLiteral("Error: there is no tool named \"%1\". The tools you can call: %2.")
                                .arg(call.name, toolNames.join(QStringLiteral(", ")));
        } else {
            const cc::DecodedArguments decoded = cc::decodeArguments(*p.tool, call.arguments);
            if (decoded.missingProperty) {
                fail(turnId, decoded.error);
                return std::nullopt;
            }
            if (!decoded.error.isEmpty()) {
                QStringList properties;
                for (const ToolArgumentProperty& property : p.tool->argumentProperties())
                    properties << QStringLiteral("\"%1\"").arg(property.name);
                p.tool.reset();
                p.error = QStringLiteral("Error: %1. Call the tool again with a JSON object holding %2.")
                              .arg(decoded.error, properties.join(QStringLiteral(", ")));
            } else {
                p.arguments = decoded.arguments;
            }
        }
        planned.push_back(std::move(p));
    }
    return planned;
}

void LanguageModelSession::runTools(quint64 turnId, const std::vector<PlannedCall>& calls)
{
    // Tools may touch the file system; keep that off the GUI thread.
    auto* watcher = new QFutureWatcher<QStringList>(this);
    QStringList callIds;
    for (const PlannedCall& call : calls)
        callIds << call.callId;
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
        for (const PlannedCall& call : calls)
            results << (call.tool ? call.tool->call(call.arguments) : call.error);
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
    if (turn->receiverGone())
        return;
    if (turn->done)
        turn->done(response);
}

void LanguageModelSession::fail(quint64 turnId, const QString& description, const QString& partialText)
{
    LanguageModelResponse response{false, partialText, description};
    response.brokenOff = !partialText.isEmpty();
    finish(turnId, response);
}

std::unique_ptr<LanguageModelSession> startSession(SessionBrief brief, QObject* parent)
{
    auto session = std::make_unique<LanguageModelSession>(LanguageModel::defaultModel(), std::move(brief.tools),
                                                          std::move(brief.instructions), parent);
    session->setSubjectToolCalls(std::move(brief.subjectCalls));
    return session;
}

} // namespace velmora
