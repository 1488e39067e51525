#pragma once

// A conversation with a local model over the OpenAI-compatible chat-completions API. The session
// keeps the transcript (the instructions as the system message, then every finished turn: prompt,
// tool calls, tool results, answer), so each respond sees the earlier turns. A respond runs the
// tool loop: while the model asks for tools, their arguments are decoded by property name, the
// tools run on a worker thread and their texts go back to the model, for a bounded number of
// rounds. A call of an unknown tool, or with arguments that are not JSON, is answered with an
// error the model can correct; a missing property ends the respond. Every other failure (no
// server, HTTP error, time-out, malformed answer) ends that respond with a readable description
// and leaves the session usable.
//
// What local servers really do is taken in stride: the answer streams ("stream": true) and each
// respond can follow the text as it grows; a server that refuses streaming is asked again without
// it; a model or server that refuses tools is asked again without them, with the tools' reports
// about the chat's subject added to the instructions, and both refusals are remembered for the
// session. Reasoning (<think> blocks, reasoning_content) never reaches the answer or the
// transcript; tool calls written as text are run as calls; an answer the server cut off at its
// length limit is marked as cut short; a stream that stops with neither a finish nor [DONE] is an
// error that keeps the text that had arrived. The server and model are found by
// ModelServerDiscovery; while the server loads its model (503 "Loading model") the session waits
// and retries within a bound, telling loadingModel(). A 401/403 asks for the API key.
//
// Responds do not wait for each other: two prompts in flight are both answered, and each turn
// joins the transcript when its answer arrives. A failed turn is left out of the transcript, so a
// half-finished tool exchange never reaches the server again.
//
// GUI thread only; the answer is delivered there.

#include "assistant/LanguageModel.h"
#include "assistant/Tool.h"

#include <QJsonArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace velmora {

namespace chat_completions {
struct Completion;
struct ToolCall;
} // namespace chat_completions

struct LanguageModelResponse {
    bool ok = false;
    QString content;          // the answer's text when ok
    QString errorDescription; // a readable description otherwise
    bool cutShort = false;    // the server stopped the answer at its length limit
    bool stopped = false;     // stop() ended it; `content` is what had arrived (maybe nothing)
    bool brokenOff = false;   // not ok: the server stopped mid-answer; `content` is what had arrived
};

// A call of one of the session's tools about the chat's own subject. When the model cannot take
// tools, these reports go into the instructions instead.
struct SubjectToolCall {
    std::shared_ptr<const Tool> tool;
    ToolArguments arguments;
};

class LanguageModelSession : public QObject {
    Q_OBJECT
public:
    struct Options {
        // A small model on two cores can take minutes for a long prompt.
        std::chrono::milliseconds requestTimeout = std::chrono::minutes(10);
        // Finding the server: loopback answers or refuses at once, so this only guards a hung one.
        std::chrono::milliseconds discoveryTimeout = std::chrono::seconds(10);
        // While the server loads its model: how often to ask again, and for how long in all.
        std::chrono::milliseconds loadingRetryInterval = std::chrono::seconds(2);
        std::chrono::milliseconds loadingWaitLimit = std::chrono::minutes(5);
        int maxToolRounds = 5;
        // Ask for server-sent events; a server that refuses is asked again without.
        bool stream = true;
    };

    using Tools = std::vector<std::shared_ptr<const Tool>>;
    using Completion = std::function<void(const LanguageModelResponse&)>;
    // The answer's text so far, each time it grows (streaming only).
    using Progress = std::function<void(const QString& textSoFar)>;

    LanguageModelSession(LanguageModel model, Tools tools, QString instructions, QObject* parent = nullptr);
    LanguageModelSession(LanguageModel model, Tools tools, QString instructions, Options options,
                         QObject* parent = nullptr);
    ~LanguageModelSession() override;

    // Answers `prompt` asynchronously. `done` runs on the GUI thread, unless `receiver` is gone by
    // then (or the session itself is destroyed first, which abandons the respond).
    void respond(const QString& prompt, QObject* receiver, Completion done, Progress progress = {});
    // Ends every running respond now; each completes with `stopped` and the text it had so far,
    // and that much of the turn stays in the transcript.
    void stop();

    void setSubjectToolCalls(std::vector<SubjectToolCall> calls) { m_subjectCalls = std::move(calls); }
    // Takes new settings (another address, model or key) for the next respond; ignored while a
    // respond runs, which keeps the server it started with.
    void setModel(LanguageModel model);
    // Uses the server and model a discovery found, so the first respond need not look again.
    void useServer(const QUrl& apiRoot, const QString& modelName);
    // What the session has learnt about the server.
    bool toolsRefused() const { return m_toolsRefused; }
    bool streamingRefused() const { return m_streamingRefused; }
    // The model in use, once one was found or named.
    const QString& modelName() const { return m_modelName; }

    const QString& instructions() const { return m_instructions; }
    const Tools& tools() const { return m_tools; }
    // The system message and every finished turn, in the order they finished.
    QJsonArray transcript() const;
    // Number of responds still waiting for their answer.
    int pendingCount() const { return static_cast<int>(m_turns.size()); }

signals:
    // The server at `server` is loading its model; the respond waits for it ("Loading the model…").
    void loadingModel(const QString& server);

private:
    struct Turn;

    void resolveThenSend(quint64 turnId);
    struct PlannedCall;

    void discover(quint64 turnId);
    void prepareToolFacts(quint64 turnId);
    void sendRound(quint64 turnId);
    void onStreamData(quint64 turnId, QNetworkReply* reply);
    void reportProgress(quint64 turnId);
    // A finished round: failures, retries and refusals first, then the answer or the next tools.
    void onCompletion(quint64 turnId, QNetworkReply* reply);
    // Deals with every answer that is not a usable 2xx (fails, waits for a loading model, or asks
    // again without streaming or tools); false when the answer is to be read.
    bool handleUnsuccessfulAnswer(quint64 turnId, QNetworkReply* reply, int status, const QByteArray& body);
    // The round's completion from the stream or body; nullopt when the turn failed.
    std::optional<chat_completions::Completion> readCompletion(quint64 turnId, QNetworkReply* reply,
                                                               const QByteArray& body);
    // Matches the model's calls to tools and decodes their arguments; a slip becomes an error
    // text for the model, a missing property fails the turn (nullopt).
    std::optional<std::vector<PlannedCall>> planToolCalls(quint64 turnId,
                                                          const QList<chat_completions::ToolCall>& calls);
    void runTools(quint64 turnId, const std::vector<PlannedCall>& calls);
    void finish(quint64 turnId, const LanguageModelResponse& response);
    void fail(quint64 turnId, const QString& description, const QString& partialText = {});
    QJsonObject systemMessage() const;
    bool offersTools() const { return !m_tools.empty() && !m_toolsRefused; }

    // Starts `request` with a time limit (restarted whenever data arrives when `idle`); `handler`
    // gets the reply (the caller deletes it) and whether the limit was hit.
    QNetworkReply* start(quint64 turnId, QNetworkReply* reply, std::chrono::milliseconds limit,
                         std::function<void(QNetworkReply*, bool timedOut)> handler, bool idle = false);
    QString describeNetworkFailure(QNetworkReply* reply, bool timedOut, const QUrl& url,
                                   std::chrono::milliseconds limit) const;

    LanguageModel m_model;
    Tools m_tools;
    QString m_instructions;
    Options m_options;
    QNetworkAccessManager* m_network;

    QUrl m_apiRoot;     // set once a server answered
    QString m_modelName;
    QJsonArray m_history; // finished turns, without the system message
    std::vector<SubjectToolCall> m_subjectCalls;
    bool m_toolsRefused = false;
    bool m_streamingRefused = false;
    std::optional<QString> m_toolFacts; // the subject calls' reports, once needed

    std::map<quint64, std::unique_ptr<Turn>> m_turns;
    quint64 m_nextTurnId = 1;
};

// What a conversation about one subject starts from: the model's instructions, its tools, and
// what those tools report about the subject. The window's chats and `velmora-cli ask` start
// their sessions from the same brief, so both tell the model the same.
struct SessionBrief {
    QString instructions;
    LanguageModelSession::Tools tools;
    std::vector<SubjectToolCall> subjectCalls;
};

// A session on the configured model, started from `brief`.
std::unique_ptr<LanguageModelSession> startSession(SessionBrief brief, QObject* parent = nullptr);

} // namespace velmora
