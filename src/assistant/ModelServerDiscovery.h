#pragma once

// Finds the model server a LanguageModel names (or the first of the known local ones that answers)
// and the model to use, and explains in plain words what it found when nothing is usable.
//
// GET /v1/models shows a model server; what the server reports then decides the model: a model
// that is already loaded (LM Studio's GET /api/v0/models "state", llama-server's router "status",
// Ollama's GET /api/ps) comes first, then a chat model that reports tool support (Ollama's
// POST /api/show "capabilities", LM Studio's "tool_use"), then any other chat model; embedding,
// speech and image models are never chosen. A model without reported capabilities is not
// preferred over one with them. A named model must be in the server's list.
//
// While a server loads its model (503 "Loading model") the discovery waits and asks again, within a
// bound, and says so through loadingModel(); 401/403 asks for an API key. The key, when there is
// one, goes out as "Authorization: Bearer …" and nowhere else.

#include "assistant/LanguageModel.h"

#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

namespace velmora {

enum class ModelServerKind { unknown, ollama, llamaServer, lmStudio, vllm, localAI, jan };

// "Ollama", "llama-server", "LM Studio", …; empty for unknown.
QString modelServerKindName(ModelServerKind kind);
// What to do on that server to get a chat model, as one sentence.
QString modelServerModelAdvice(ModelServerKind kind);
// A server as people write it: host and port ("127.0.0.1:1234"), without the scheme and /v1, so
// a line break never falls inside it.
QString modelServerLabel(const QUrl& apiRootOrServer);
// A JSON request to a model server, with the key (when there is one) as a bearer token.
QNetworkRequest modelServerRequest(const QUrl& url, const QString& apiKey);

struct ModelServerFinding {
    enum class Outcome {
        found,
        noServer,       // nothing answered
        notModelServer, // something answered, but not with a model list
        needsKey,       // 401/403 without a key
        keyRejected,    // 401/403 with a key
        stillLoading,   // the server kept loading its model past the bound
        noChatModel,    // a model server without a usable chat model
        modelAbsent,    // the named model is not in the server's list
    };
    Outcome outcome = Outcome::noServer;
    QUrl apiRoot;                 // the server that answered (set for every outcome but noServer)
    ModelServerKind kind = ModelServerKind::unknown;
    QStringList chatModels;       // the chat models the server offers, best first
    QString model;                // the chosen model when found
    bool modelLoaded = false;     // the server reported it as loaded
    QString description;          // plain words for every outcome but found

    bool found() const { return outcome == Outcome::found; }
    // One line on what was found: the server, its kind and the model, or the description.
    QString summary() const;
};

class ModelServerDiscovery : public QObject {
    Q_OBJECT
public:
    struct Options {
        // Loopback answers or refuses at once, so this only guards a hung server.
        std::chrono::milliseconds requestTimeout = std::chrono::seconds(10);
        std::chrono::milliseconds loadingRetryInterval = std::chrono::seconds(2);
        // A large model on a slow disk takes minutes to load.
        std::chrono::milliseconds loadingWaitLimit = std::chrono::minutes(5);
    };
    using Done = std::function<void(const ModelServerFinding&)>;

    ModelServerDiscovery(QNetworkAccessManager* network, LanguageModel model, Options options,
                         QObject* parent = nullptr);
    ~ModelServerDiscovery() override;

    // Looks once; `done` runs on the GUI thread unless this object is destroyed first.
    void start(Done done);

    // A description of a 401/403 answer from the server at `apiRoot`.
    static QString keyDescription(const QUrl& apiRoot, bool keySent);

signals:
    // The server at `server` (a modelServerLabel) is loading its model; the discovery waits.
    void loadingModel(const QString& server);

private:
    struct Candidate;
    void tryRoot(int index);
    void readListing(int index, QNetworkReply* reply, bool timedOut);
    void readLmStudio(int index);
    void readRunning(int index);
    void inspect(int index, int candidate);
    void decide(int index);
    void settle(int index, ModelServerFinding finding);
    void finishAll();
    void get(const QUrl& url, std::function<void(QNetworkReply*, bool timedOut)> handler);
    void post(const QUrl& url, const QByteArray& body, std::function<void(QNetworkReply*, bool timedOut)> handler);
    void watch(QNetworkReply* reply, std::function<void(QNetworkReply*, bool timedOut)> handler);
    QString noServerDescription() const;

    QNetworkAccessManager* m_network;
    LanguageModel m_model;
    Options m_options;
    Done m_done;
    QPointer<QNetworkReply> m_reply;

    // The server being looked at.
    struct Current;
    std::unique_ptr<Current> m_current;
    std::vector<ModelServerFinding> m_unusable; // what each server that did not do was
    QStringList m_unreachable;                   // servers that did not answer, with the reason
};

} // namespace velmora
