#pragma once

// A conversation with a local model over the OpenAI-compatible chat-completions API. The session
// keeps the transcript (the instructions as the system message, then every finished turn: prompt,
// tool calls, tool results, answer), so each respond sees the earlier turns. A respond runs the
// tool loop: while the model asks for tools, their arguments are decoded by property name, the
// tools run on a worker thread and their texts go back to the model, for a bounded number of
// rounds. Every failure (no server, HTTP error, time-out, malformed answer, bad tool call) ends
// that respond with a readable description and leaves the session usable.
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
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace velmora {

struct LanguageModelResponse {
    bool ok = false;
    QString content;          // the answer's text when ok
    QString errorDescription; // a readable description otherwise
};

class LanguageModelSession : public QObject {
    Q_OBJECT
public:
    struct Options {
        // A small model on two cores can take minutes for a long prompt.
        std::chrono::milliseconds requestTimeout = std::chrono::minutes(10);
        // Finding the server: loopback answers or refuses at once, so this only guards a hung one.
        std::chrono::milliseconds discoveryTimeout = std::chrono::seconds(10);
        int maxToolRounds = 5;
    };

    using Tools = std::vector<std::shared_ptr<const Tool>>;
    using Completion = std::function<void(const LanguageModelResponse&)>;

    LanguageModelSession(LanguageModel model, Tools tools, QString instructions, QObject* parent = nullptr);
    LanguageModelSession(LanguageModel model, Tools tools, QString instructions, Options options,
                         QObject* parent = nullptr);
    ~LanguageModelSession() override;

    // Answers `prompt` asynchronously. `done` runs on the GUI thread, unless `receiver` is gone by
    // then (or the session itself is destroyed first, which abandons the respond).
    void respond(const QString& prompt, QObject* receiver, Completion done);

    const QString& instructions() const { return m_instructions; }
    const Tools& tools() const { return m_tools; }
    // The system message and every finished turn, in the order they finished.
    QJsonArray transcript() const;
    // Number of responds still waiting for their answer.
    int pendingCount() const { return static_cast<int>(m_turns.size()); }

private:
    struct Turn;

    void resolveThenSend(quint64 turnId);
    void discover(quint64 turnId, int rootIndex);
    void sendRound(quint64 turnId);
    void onCompletion(quint64 turnId, QNetworkReply* reply);
    void runTools(quint64 turnId, const QList<std::pair<std::shared_ptr<const Tool>, ToolArguments>>& calls,
                  const QStringList& callIds);
    void finish(quint64 turnId, const LanguageModelResponse& response);
    void fail(quint64 turnId, const QString& description);

    // Starts `request` with a time limit; `handler` gets the reply (the caller deletes it) and
    // whether the limit was hit.
    QNetworkReply* start(quint64 turnId, QNetworkReply* reply, std::chrono::milliseconds limit,
                         std::function<void(QNetworkReply*, bool timedOut)> handler);
    QString describeNetworkFailure(QNetworkReply* reply, bool timedOut, const QUrl& url,
                                   std::chrono::milliseconds limit) const;
    QString unreachableDescription() const;

    LanguageModel m_model;
    Tools m_tools;
    QString m_instructions;
    Options m_options;
    QNetworkAccessManager* m_network;

    QUrl m_apiRoot;     // set once a server answered
    QString m_modelName;
    QJsonArray m_history; // finished turns, without the system message

    std::map<quint64, std::unique_ptr<Turn>> m_turns;
    quint64 m_nextTurnId = 1;
};

} // namespace velmora
