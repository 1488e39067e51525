/*
 * Finds a usable model server and model by trying each API root of the LanguageModel in order, one
 * request at a time. For one root the chain is tryRoot, readListing, then (unless a model is named
 * or only one chat model is listed) readLmStudio, readRunning, inspect for each candidate, and
 * decide; each step runs in the previous request's finished handler. The root being tried keeps
 * its state in m_current, which settle resets. A found finding ends the search through m_done, and
 * any other finding is kept in m_unusable while the next root is tried. When the roots run out,
 * finishAll reports the most useful kept finding, or a description of no server at all.
 */
#include "assistant/ModelServerDiscovery.h"

#include "assistant/ChatCompletions.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <algorithm>

namespace velmora {

namespace cc = chat_completions;

namespace {

QUrl serverRootOf(const QUrl& apiRoot)
{
    QUrl server = apiRoot;
    QString path = server.path();
    if (path.endsWith(QLatin1String("/v1")))
        path.chop(3);
    server.setPath(path);
    return server;
}

// Appends `path` to the server root, so an API root ending in "/v1" with "/api/ps" gives
// ".../api/ps" rather than ".../v1/api/ps".
QUrl at(const QUrl& apiRoot, const QString& path)
{
    QUrl url = serverRootOf(apiRoot);
    url.setPath(url.path() + path);
    return url;
}

// Gives 0 when no HTTP status arrived (refused connection, abort on time-out), which readListing
// treats as an unreachable server.
int statusOf(QNetworkReply* reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

bool ok(int status)
{
    return status >= 200 && status <= 299;
}

// Counts are truncated: 150 s gives "2 minutes", 90 s stays "90 s", and anything under a second is
// shown in milliseconds.
QString minutesOrSeconds(std::chrono::milliseconds span)
{
    const auto s = std::chrono::duration_cast<std::chrono::seconds>(span).count();
    if (s >= 120)
        return QStringLiteral("%1 minutes").arg(s / 60);
    if (s >= 1)
        return QStringLiteral("%1 s").arg(s);
    return QStringLiteral("%1 ms").arg(span.count());
}

// Ollama accepts a name without its tag for ":latest".
bool sameModel(const QString& listed, const QString& named)
{
    return listed == named || listed == named + QStringLiteral(":latest");
}

} // namespace

// The unknown kind gives an empty name, and callers test for that emptiness to fall back to
// wording about "the model server at" its label.
QString modelServerKindName(ModelServerKind kind)
{
    switch (kind) {
    case ModelServerKind::ollama: return QStringLiteral("Ollama");
    case ModelServerKind::llamaServer: return QStringLiteral("llama-server");
    case ModelServerKind::lmStudio: return QStringLiteral("LM Studio");
    case ModelServerKind::vllm: return QStringLiteral("vLLM");
    case ModelServerKind::localAI: return QStringLiteral("LocalAI");
    case ModelServerKind::jan: return QStringLiteral("Jan");
    case ModelServerKind::unknown: break;
    }
    return {};
}

// The unknown kind falls through to the generic advice after the switch.
QString modelServerModelAdvice(ModelServerKind kind)
{
    switch (kind) {
    case ModelServerKind::ollama:
        return QStringLiteral("Download one with \"ollama pull llama3.2\", then try again.");
    case ModelServerKind::lmStudio:
        return QStringLiteral("Load one in LM Studio, or with \"lms load\" in a terminal, then try again.");
    case ModelServerKind::jan:
        return QStringLiteral("Start a model in Jan (download one from its Hub first), then try again.");
    case ModelServerKind::llamaServer:
        return QStringLiteral("Start llama-server with a chat model, e.g. \"llama-server -m model.gguf --jinja\".");
    case ModelServerKind::vllm:
        return QStringLiteral("Start vLLM with a chat model, e.g. \"vllm serve Qwen/Qwen2.5-1.5B-Instruct\".");
    case ModelServerKind::localAI:
        return QStringLiteral("Install a chat model from LocalAI's model gallery, then try again.");
    case ModelServerKind::unknown: break;
    }
    return QStringLiteral("Install one that can chat and call tools, for example with \"ollama pull llama3.2\" on "
                          "Ollama, then try again.");
}

QString modelServerLabel(const QUrl& apiRootOrServer)
{
    const QUrl server = serverRootOf(apiRootOrServer);
    QString label = server.host();
    if (label.contains(QLatin1Char(':')))
        label = QLatin1Char('[') + label + QLatin1Char(']');
    if (server.port() > 0)
        label += QLatin1Char(':') + QString::number(server.port());
    QString path = server.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return label + path;
}

// The Authorization header is only added when a key is set, so an empty key sends no header and a
// server that needs one answers 401 or 403.
QNetworkRequest modelServerRequest(const QUrl& url, const QString& apiKey)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("Accept", "application/json");
    // Local servers speak plain HTTP/1.1; a cleartext HTTP/2 upgrade only confuses some of them.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    if (!apiKey.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + apiKey.toUtf8());
    return request;
}

// A finding that is not found shows its description alone; a found one reads, for instance, "A
// model server at localhost:8080 answered with 1 chat model. The assistant uses "m" (loaded)."
// when the kind is unknown.
QString ModelServerFinding::summary() const
{
    if (!found())
        return description;
    const QString kindName = modelServerKindName(kind);
    const QString where = kindName.isEmpty()
                              ? QStringLiteral("A model server at %1").arg(modelServerLabel(apiRoot))
                              : QStringLiteral("%1 at %2").arg(kindName, modelServerLabel(apiRoot));
    const QString count = chatModels.size() == 1 ? QStringLiteral("1 chat model")
                                                 : QStringLiteral("%1 chat models").arg(chatModels.size());
    return QStringLiteral("%1 answered with %2. The assistant uses \"%3\"%4.")
        .arg(where, count, model, modelLoaded ? QStringLiteral(" (loaded)") : QString());
}

// One listed model that may be used for chat; decide orders candidates by `loaded` first, then by
// `rank`.
struct ModelServerDiscovery::Candidate {
    QString id;
    bool loaded = false;
    int rank = 2; // 0: reports tool support, 1: a chat model without tools, 2: nothing reported
};

// Per-root state for the search. tryRoot keeps it while the same root is retried during loading,
// so `loadingSince` keeps counting across retries, and settle throws it away.
struct ModelServerDiscovery::Current {
    QUrl root;
    QList<cc::ModelEntry> listing;
    ModelServerKind kind = ModelServerKind::unknown;
    std::vector<Candidate> candidates;
    bool lmStudioInfo = false;
    std::optional<QElapsedTimer> loadingSince;
};

ModelServerDiscovery::ModelServerDiscovery(QNetworkAccessManager* network, LanguageModel model, Options options,
                                           QObject* parent)
    : QObject(parent), m_network(network), m_model(std::move(model)), m_options(options)
{
}

// Disconnecting first keeps the reply's finished handler, which calls back into this object, from
// running during abort; the reply is deleted here because its deleteLater is only queued once it
// has finished.
ModelServerDiscovery::~ModelServerDiscovery()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        delete m_reply.data();
    }
}

// `keySent` chooses between the text for a rejected key and the text for a missing one.
QString ModelServerDiscovery::keyDescription(const QUrl& apiRoot, bool keySent)
{
    if (keySent)
        return QStringLiteral("The model server at %1 did not accept the API key. Check the key in the assistant "
                              "settings or in VELMORA_MODEL_API_KEY.")
            .arg(modelServerLabel(apiRoot));
    return QStringLiteral("The model server at %1 needs an API key: set VELMORA_MODEL_API_KEY, or enter the key in "
                          "the assistant settings.")
        .arg(modelServerLabel(apiRoot));
}

// Clears the findings of any earlier run so the final report only reflects this one, then starts
// at the first root.
void ModelServerDiscovery::start(Done done)
{
    m_done = std::move(done);
    m_unusable.clear();
    m_unreachable.clear();
    tryRoot(0);
}

// The timer is a child of the reply, so it dies with the reply. A time-out sets the shared flag
// before aborting, which lets the handler tell a time-out from any other network error. m_reply is
// cleared before the handler runs because the handler usually starts the next request, which sets
// it again.
void ModelServerDiscovery::watch(QNetworkReply* reply, std::function<void(QNetworkReply*, bool)> handler)
{
    m_reply = reply;
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    auto timedOut = std::make_shared<bool>(false);
    connect(timer, &QTimer::timeout, reply, [reply, timedOut] {
        *timedOut = true;
        reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, timedOut, handler = std::move(handler)] {
        reply->deleteLater();
        m_reply = nullptr;
        handler(reply, *timedOut);
    });
    timer->start(m_options.requestTimeout);
}

void ModelServerDiscovery::get(const QUrl& url, std::function<void(QNetworkReply*, bool)> handler)
{
    watch(m_network->get(modelServerRequest(url, m_model.apiKey())), std::move(handler));
}

void ModelServerDiscovery::post(const QUrl& url, const QByteArray& body,
                                std::function<void(QNetworkReply*, bool)> handler)
{
    watch(m_network->post(modelServerRequest(url, m_model.apiKey()), body), std::move(handler));
}

// While searching the known ports, a fixed text names them. Otherwise the configured roots are
// joined as "a, b or c". With one root and one reason, only the part after "label: " is added, so
// "localhost:8080: connection refused" becomes "(connection refused)"; several reasons are added
// whole, separated by semicolons.
QString ModelServerDiscovery::noServerDescription() const
{
    if (m_model.searchesKnownServers()) {
        return QStringLiteral("No local model server answered on this computer. Velmora looked for Ollama (port "
                              "11434), llama-server or LocalAI (8080), LM Studio (1234), vLLM (8000) and Jan (1337). "
                              "Start one, or enter its address in the assistant settings or in VELMORA_MODEL_URL.");
    }
    QStringList servers;
    for (const QUrl& root : m_model.apiRoots())
        servers << modelServerLabel(root);
    QString where = servers.value(0);
    if (servers.size() > 1)
        where = servers.mid(0, servers.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" or ") + servers.last();
    QString text = QStringLiteral("No local model server answered at %1").arg(where);
    // One server: its reason alone; several: each with its address.
    if (servers.size() == 1 && m_unreachable.size() == 1)
        text += QStringLiteral(" (%1)").arg(m_unreachable.first().section(QStringLiteral(": "), 1));
    else if (!m_unreachable.isEmpty())
        text += QStringLiteral(" (%1)").arg(m_unreachable.join(QStringLiteral("; ")));
    return text + QStringLiteral(". Start it, or change the address in the assistant settings or in "
                                 "VELMORA_MODEL_URL.");
}

// Running past the last root ends the search through finishAll. The listing is asked for at the
// API root plus "/models", for example ".../v1/models".
void ModelServerDiscovery::tryRoot(int index)
{
    if (index >= m_model.apiRoots().size()) {
        finishAll();
        return;
    }
    if (!m_current || m_current->root != m_model.apiRoots().at(index)) {
        m_current = std::make_unique<Current>();
        m_current->root = m_model.apiRoots().at(index);
    }
    QUrl url = m_current->root;
    url.setPath(url.path() + QStringLiteral("/models"));
    get(url, [this, index](QNetworkReply* r, bool timedOut) { readListing(index, r, timedOut); });
}

// Checks the answer in order. No status or a time-out counts as unreachable and moves to the next
// root; a loading answer waits; 401 or 403 asks for a key; anything that is not a 2xx model
// listing is not a model server. Only then are the listing's models read.
void ModelServerDiscovery::readListing(int index, QNetworkReply* reply, bool timedOut)
{
    Current& current = *m_current;
    const QString label = modelServerLabel(current.root);
    const int status = statusOf(reply);
    if (status == 0 || timedOut) {
        m_unreachable << QStringLiteral("%1: %2").arg(label, timedOut ? QStringLiteral("no answer within %1")
                                                                             .arg(minutesOrSeconds(m_options.requestTimeout))
                                                                       : reply->errorString().toLower());
        tryRoot(index + 1);
        return;
    }
    const QByteArray body = reply->readAll();
    ModelServerFinding finding;
    finding.apiRoot = current.root;
    if (cc::isLoadingAnswer(status, body)) {
        if (!current.loadingSince) {
            current.loadingSince.emplace();
            current.loadingSince->start();
        }
        // The limit is measured from the first loading answer. With the defaults (a retry every 2
        // s, a 5-minute limit), the root is asked about 150 times before the finding becomes
        // stillLoading.
        if (current.loadingSince->elapsed() < m_options.loadingWaitLimit.count()) {
            emit loadingModel(label);
            QTimer::singleShot(m_options.loadingRetryInterval, this, [this, index] { tryRoot(index); });
            return;
        }
        finding.outcome = ModelServerFinding::Outcome::stillLoading;
        finding.description = QStringLiteral("The model server at %1 was still loading its model after %2. Try again "
                                             "when it is ready.")
                                  .arg(label, minutesOrSeconds(m_options.loadingWaitLimit));
        settle(index, finding);
        return;
    }
    // The outcome depends on whether a key was sent: needsKey with no key, keyRejected with one.
    if (status == 401 || status == 403) {
        finding.outcome = m_model.apiKey().isEmpty() ? ModelServerFinding::Outcome::needsKey
                                                     : ModelServerFinding::Outcome::keyRejected;
        finding.description = keyDescription(current.root, !m_model.apiKey().isEmpty());
        settle(index, finding);
        return;
    }
    // Only an answer in the model list's shape shows a model server; a development server on the
    // same port answers too, and must not receive the conversation.
    const auto listing = ok(status) ? cc::parseModelListing(body) : std::nullopt;
    if (!listing) {
        finding.outcome = ModelServerFinding::Outcome::notModelServer;
        finding.description = QStringLiteral("A program at %1 answered, but not as a model server (HTTP %2).")
                                  .arg(label)
                                  .arg(status);
        settle(index, finding);
        return;
    }
    current.listing = *listing;

    // What the address and the listing tell about the server; the extra listings refine it.
    const int port = current.root.port();
    for (const cc::ModelEntry& entry : current.listing) {
        if (entry.ownedBy == QLatin1String("llamacpp"))
            current.kind = ModelServerKind::llamaServer;
        else if (entry.ownedBy == QLatin1String("vllm"))
            current.kind = ModelServerKind::vllm;
        else if (entry.ownedBy == QLatin1String("organization_owner"))
            current.kind = ModelServerKind::lmStudio;
    }
    if (port == 1337)
        current.kind = ModelServerKind::jan; // Jan runs llama.cpp underneath and says so in owned_by
    else if (current.kind == ModelServerKind::unknown && port == 11434)
        current.kind = ModelServerKind::ollama;
    else if (current.kind == ModelServerKind::unknown && port == 1234)
        current.kind = ModelServerKind::lmStudio;
    else if (current.kind == ModelServerKind::unknown && port == 8000)
        current.kind = ModelServerKind::vllm;

    // Models whose ids look like non-chat models never become candidates; `loaded` comes from the
    // listing's status and may be refined later.
    for (const cc::ModelEntry& entry : current.listing) {
        if (cc::looksLikeNonChatModel(entry.id))
            continue;
        Candidate c;
        c.id = entry.id;
        c.loaded = entry.status == QLatin1String("loaded");
        current.candidates.push_back(c);
    }

    // A named model is accepted as listed, or with ":latest" added. The finding keeps the name as
    // configured, not the listed id. When it is absent, every listed id is offered, including
    // models that cannot chat.
    const QString named = m_model.modelName();
    if (!named.isEmpty()) {
        for (const cc::ModelEntry& entry : current.listing) {
            if (sameModel(entry.id, named)) {
                finding.outcome = ModelServerFinding::Outcome::found;
                finding.kind = current.kind;
                finding.model = named;
                for (const Candidate& c : current.candidates)
                    finding.chatModels << c.id;
                finding.modelLoaded = entry.status == QLatin1String("loaded");
                settle(index, finding);
                return;
            }
        }
        finding.outcome = ModelServerFinding::Outcome::modelAbsent;
        finding.kind = current.kind;
        QStringList offered;
        for (const Candidate& c : current.candidates)
            finding.chatModels << c.id;
        for (const cc::ModelEntry& entry : current.listing)
            offered << entry.id;
        const QString server = modelServerKindName(current.kind).isEmpty()
                                   ? QStringLiteral("the model server at %1").arg(label)
                                   : QStringLiteral("%1 at %2").arg(modelServerKindName(current.kind), label);
        finding.description =
            offered.isEmpty()
                ? QStringLiteral("The model \"%1\" is not on %2, which has no models yet. %3")
                      .arg(named, server, modelServerModelAdvice(current.kind))
                : QStringLiteral("The model \"%1\" is not on %2. It offers: %3. Choose one of these in the assistant "
                                 "settings or in VELMORA_MODEL.")
                      .arg(named, server, offered.join(QStringLiteral(", ")));
        settle(index, finding);
        return;
    }
    // One chat model leaves nothing to choose; with none, the extra listings tell which server it
    // is, for advice that fits.
    if (current.candidates.size() == 1) {
        decide(index);
        return;
    }
    // Zero or several chat models: the server-specific listings are asked next to learn the
    // server's kind and to rank the candidates.
    readLmStudio(index);
}

// LM Studio lists every downloaded model with its state and type; the first choice is the one
// the user has loaded (another would be loaded beside it, or in its place).
void ModelServerDiscovery::readLmStudio(int index)
{
    get(at(m_current->root, QStringLiteral("/api/v0/models")), [this, index](QNetworkReply* r, bool timedOut) {
        // A time-out, a non-2xx status or an answer that does not parse means that listing is not
        // available, and the search goes on to readRunning with nothing changed.
        const auto models = !timedOut && ok(statusOf(r)) ? cc::parseLmStudioModels(r->readAll()) : std::nullopt;
        if (!models) {
            readRunning(index);
            return;
        }
        Current& current = *m_current;
        current.kind = ModelServerKind::lmStudio;
        current.lmStudioInfo = true;
        std::vector<Candidate> kept;
        // Candidates missing from this listing keep their listing state and rank 2. Those typed as
        // embeddings are dropped, and the rest take this listing's loaded flag and a rank of 0 or
        // 1 for tool use.
        for (Candidate c : current.candidates) {
            const auto it = models->constFind(c.id);
            if (it != models->constEnd()) {
                if (it->type == QLatin1String("embeddings") || it->type == QLatin1String("embedding"))
                    continue;
                c.loaded = it->loaded;
                c.rank = it->toolUse ? 0 : 1;
            }
            kept.push_back(c);
        }
        current.candidates = kept;
        decide(index);
    });
}

// Ollama tells which models are in memory.
void ModelServerDiscovery::readRunning(int index)
{
    get(at(m_current->root, QStringLiteral("/api/ps")), [this, index](QNetworkReply* r, bool timedOut) {
        // A running-models answer only ever marks candidates as loaded, never unloaded. Inspection
        // starts at candidate 0 whether or not this request worked.
        const auto running = !timedOut && ok(statusOf(r)) ? cc::parseRunningModels(r->readAll()) : std::nullopt;
        if (running) {
            m_current->kind = ModelServerKind::ollama;
            for (Candidate& c : m_current->candidates)
                c.loaded = c.loaded || running->contains(c.id);
        }
        inspect(index, 0);
    });
}

// Ollama tells each model's capabilities at /api/show; other servers answer 404 or, as LM Studio,
// 200 with an error, and then nothing more is learnt from any model.
void ModelServerDiscovery::inspect(int index, int candidate)
{
    // Looking further costs a request per model; a long list is only looked at from its start.
    constexpr int kMostInspected = 12;
    // With 15 candidates, indexes 0 to 11 are inspected, and the last three keep rank 2 and their
    // listing order.
    Current& current = *m_current;
    if (candidate >= static_cast<int>(current.candidates.size()) || candidate >= kMostInspected) {
        decide(index);
        return;
    }
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("model"), current.candidates[candidate].id}})
                                .toJson(QJsonDocument::Compact);
    post(at(current.root, QStringLiteral("/api/show")), body, [this, index, candidate](QNetworkReply* r, bool timedOut) {
        const QByteArray answer = !timedOut && ok(statusOf(r)) ? r->readAll() : QByteArray();
        // The first answer that is not a model description ends inspection for every remaining
        // candidate, and decide works with what is known so far.
        if (!cc::isModelDescription(answer)) {
            decide(index);
            return;
        }
        Current& current = *m_current;
        current.kind = ModelServerKind::ollama;
        const QStringList capabilities = cc::parseCapabilities(answer);
        int next = candidate + 1;
        // An empty capability list leaves the candidate as it was. A model without "completion" is
        // erased, and the same index is inspected next because the erase shifts the following
        // candidate into it.
        if (!capabilities.isEmpty()) {
            if (!capabilities.contains(QLatin1String("completion"))) {
                current.candidates.erase(current.candidates.begin() + candidate);
                next = candidate;
            } else {
                current.candidates[candidate].rank = capabilities.contains(QLatin1String("tools")) ? 0 : 1;
            }
        }
        inspect(index, next);
    });
}

// The stable sort puts loaded models first, then lower rank, and keeps listing order among ties: A
// (not loaded, rank 0) and B (loaded, rank 2) give B first. With no candidates, the description
// names every listed id as a model that cannot chat, or says there is none.
void ModelServerDiscovery::decide(int index)
{
    Current& current = *m_current;
    std::stable_sort(current.candidates.begin(), current.candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.loaded != b.loaded)
            return a.loaded;
        return a.rank < b.rank;
    });
    ModelServerFinding finding;
    finding.apiRoot = current.root;
    finding.kind = current.kind;
    for (const Candidate& c : current.candidates)
        finding.chatModels << c.id;
    if (current.candidates.empty()) {
        finding.outcome = ModelServerFinding::Outcome::noChatModel;
        const QString kindName = modelServerKindName(current.kind);
        const QString server = kindName.isEmpty()
                                   ? QStringLiteral("The model server at %1").arg(modelServerLabel(current.root))
                                   : QStringLiteral("%1 at %2").arg(kindName, modelServerLabel(current.root));
        QStringList others;
        for (const cc::ModelEntry& entry : current.listing)
            others << entry.id;
        finding.description = others.isEmpty()
                                  ? QStringLiteral("%1 has no model yet. %2").arg(server, modelServerModelAdvice(current.kind))
                                  : QStringLiteral("%1 has no chat model, only models that cannot chat (%2). %3")
                                        .arg(server, others.join(QStringLiteral(", ")),
                                             modelServerModelAdvice(current.kind));
        settle(index, finding);
        return;
    }
    finding.outcome = ModelServerFinding::Outcome::found;
    finding.model = current.candidates.front().id;
    finding.modelLoaded = current.candidates.front().loaded;
    settle(index, finding);
}

// A found finding ends the search at once and no further roots are tried. Any other finding is
// kept, and the next root starts with fresh state.
void ModelServerDiscovery::settle(int index, ModelServerFinding finding)
{
    if (finding.found()) {
        m_current.reset();
        if (m_done)
            m_done(finding);
        return;
    }
    m_unusable.push_back(std::move(finding));
    m_current.reset();
    tryRoot(index + 1);
}

// Each outcome is checked in the order given, and the first kept finding with that outcome wins,
// so among roots with the same outcome the earliest root is reported. When searching the known
// ports, a notModelServer finding is skipped, so a port answered only by some other web server
// reports noServer.
void ModelServerDiscovery::finishAll()
{
    // The most useful thing to tell: a server that needs something from the user beats one that
    // is not a model server, which beats silence.
    using O = ModelServerFinding::Outcome;
    static const O order[] = {O::keyRejected, O::needsKey, O::modelAbsent, O::noChatModel, O::stillLoading,
                              O::notModelServer};
    ModelServerFinding result;
    bool chosen = false;
    for (O outcome : order) {
        // Looking on the usual ports meets web servers of other programs (8000, 8080): they are not
        // news to someone who has no model server at all.
        if (outcome == O::notModelServer && m_model.searchesKnownServers())
            continue;
        for (const ModelServerFinding& f : m_unusable) {
            if (f.outcome == outcome) {
                result = f;
                chosen = true;
                break;
            }
        }
        if (chosen)
            break;
    }
    if (!chosen) {
        result.outcome = O::noServer;
        result.description = noServerDescription();
    }
    if (m_done)
        m_done(result);
}

} // namespace velmora
