#pragma once

// Which local model server and which model a session talks to, and the API key it sends. The
// default tries the local servers people usually run (Ollama, llama-server or LocalAI, LM Studio,
// vLLM, Jan, each on its own default port) and picks a chat model from what they report; the
// assistant settings (AssistantSettings) or, above them, VELMORA_MODEL_URL, VELMORA_MODEL and
// VELMORA_MODEL_API_KEY name the server, the model and the key instead. Nothing is contacted when
// the handle is made: the session finds the server on its first respond, so a server started
// later is still found.
//
// The chats carry scan results, so the server must be on this machine: VELMORA_MODEL_URL may name
// another host only when VELMORA_ALLOW_REMOTE_MODEL=1 is set as well; otherwise the handle carries
// a refusal that every respond reports.

#include <QList>
#include <QString>
#include <QUrl>

namespace velmora {

class LanguageModel {
public:
    // Ollama (11434), llama-server or LocalAI (8080), LM Studio (1234), vLLM (8000), Jan (1337), on
    // loopback, in the order they are tried.
    static QList<QUrl> knownLocalServers();

    // The handle the chats use: the environment's choice, else the assistant settings, else the
    // known local servers.
    static LanguageModel defaultModel();
    // The same from given values (the environment's, for defaultModel).
    static LanguageModel fromSettings(const QString& url, const QString& modelName, bool allowRemote,
                                      const QString& apiKey = {});

    // Whether a host name or address is this machine's loopback ("localhost", 127.0.0.0/8, ::1).
    static bool isLoopbackHost(const QString& host);

    // Servers to try in order (addresses such as http://127.0.0.1:11434, with or without a trailing
    // /v1) and optionally the model; without a model the first answering server's first listed
    // model is used.
    static LanguageModel atServers(const QList<QUrl>& servers, const QString& modelName = {});

    // The OpenAI-compatible API roots to try, in order (each ends in /v1).
    const QList<QUrl>& apiRoots() const { return m_apiRoots; }
    // The model to ask for; empty when it is to be taken from the server's list.
    const QString& modelName() const { return m_modelName; }
    // Set when the settings name a server the chats must not use; nothing is contacted then.
    const QString& refusal() const { return m_refusal; }
    // Sent as "Authorization: Bearer …" when not empty; never written anywhere.
    const QString& apiKey() const { return m_apiKey; }
    void setApiKey(const QString& key) { m_apiKey = key.trimmed(); }
    // Whether the servers were looked for (no address given) rather than named.
    bool searchesKnownServers() const { return m_searches; }

    // "/v1" appended unless the path already ends with it; no trailing slash.
    static QUrl apiRootOf(const QUrl& server);

private:
    QList<QUrl> m_apiRoots;
    QString m_modelName;
    QString m_refusal;
    QString m_apiKey;
    bool m_searches = false;
};

} // namespace velmora
