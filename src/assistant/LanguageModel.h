#pragma once

// Which local model server and which model a session talks to. The default tries the local
// servers people usually run (Ollama, then llama.cpp's llama-server) and picks a chat model from
// what they list; VELMORA_MODEL_URL and VELMORA_MODEL name the server and the model instead.
// Nothing is contacted when the handle is made: the session finds the server on its first
// respond, so a server started later is still found.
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
    // Ollama, then llama-server, both on loopback.
    static QList<QUrl> knownLocalServers();

    // The handle the chats use: the environment's choice, else the known local servers.
    static LanguageModel defaultModel();
    // The same from given values (the environment's, for defaultModel).
    static LanguageModel fromSettings(const QString& url, const QString& modelName, bool allowRemote);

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

    // "/v1" appended unless the path already ends with it; no trailing slash.
    static QUrl apiRootOf(const QUrl& server);

private:
    QList<QUrl> m_apiRoots;
    QString m_modelName;
    QString m_refusal;
};

} // namespace velmora
