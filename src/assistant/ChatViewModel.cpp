#include "assistant/ChatViewModel.h"

#include "assistant/AssistantSettings.h"
#include "assistant/ModelServerDiscovery.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>

namespace velmora {

ChatViewModel::ChatViewModel(QObject* parent) : QObject(parent), m_chat(this)
{
    connect(&m_chat, &ChatConversation::userInputChanged, this, &ChatViewModel::userInputChanged);
    connect(&m_chat, &ChatConversation::isRespondingChanged, this, &ChatViewModel::isRespondingChanged);
    connect(&m_chat, &ChatConversation::loadingModelChanged, this, &ChatViewModel::loadingModelChanged);
}

void ChatViewModel::send()
{
    // The setup card is showing; the typed text stays for when the server is there.
    if (m_serverState == QLatin1String("missing"))
        return;
    m_chat.sendMessage();
}

void ChatViewModel::stop()
{
    m_chat.stop();
}

void ChatViewModel::setServerState(const QString& state, const QString& problem, bool checking)
{
    if (state == m_serverState && problem == m_serverProblem && checking == m_checking)
        return;
    m_serverState = state;
    m_serverProblem = problem;
    m_checking = checking;
    emit serverStateChanged();
}

void ChatViewModel::checkServer()
{
    const quint64 check = ++m_check;
    // The setup card stays while it looks again, with its "Retry" showing the look.
    if (m_serverState == QLatin1String("missing"))
        setServerState(m_serverState, m_serverProblem, true);
    else
        setServerState(QStringLiteral("checking"), {}, true);
    if (!m_network) {
        m_network = new QNetworkAccessManager(this);
        // The model runs on this machine; a proxy from the environment must not be asked.
        m_network->setProxy(QNetworkProxy::NoProxy);
    }
    AssistantSettings::loadApiKey(this, [this, check](bool) {
        if (check != m_check)
            return;
        const LanguageModel model = LanguageModel::defaultModel();
        // The settings may have changed since the chat was set up (a key read just now, an
        // address entered in the settings sheet).
        if (LanguageModelSession* session = m_chat.session())
            session->setModel(model);
        if (!model.refusal().isEmpty()) {
            setServerState(QStringLiteral("missing"), model.refusal());
            return;
        }
        ModelServerDiscovery::Options options;
        // Opening a chat must not hang on a server that is busy loading: the chat says so instead.
        options.loadingWaitLimit = std::chrono::milliseconds(0);
        auto* discovery = new ModelServerDiscovery(m_network, model, options, this);
        discovery->start([this, check, discovery](const ModelServerFinding& finding) {
            discovery->deleteLater();
            if (check != m_check)
                return;
            if (finding.found()) {
                if (LanguageModelSession* session = m_chat.session())
                    session->useServer(finding.apiRoot, finding.model);
                setServerState(QStringLiteral("ready"));
            } else if (finding.outcome == ModelServerFinding::Outcome::stillLoading) {
                // It is there; the first answer waits for the model.
                setServerState(QStringLiteral("ready"));
            } else {
                setServerState(QStringLiteral("missing"), finding.description);
            }
        });
    });
}

void ChatViewModel::setSubject(ChatSubject subject)
{
    m_subject = std::move(subject);
    emit subjectChanged();
}

} // namespace velmora
