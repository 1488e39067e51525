#include "assistant/AssistantSettingsViewModel.h"

#include "assistant/AssistantSettings.h"
#include "assistant/LanguageModel.h"
#include "assistant/ModelServerDiscovery.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>

namespace velmora {

namespace {
const char* const kNoKeyring = "No keyring answered, so the key is kept only while Velmora runs.";
}

AssistantSettingsViewModel::AssistantSettingsViewModel(QObject* parent) : QObject(parent) {}

void AssistantSettingsViewModel::setServerAddress(const QString& address)
{
    if (address == m_serverAddress)
        return;
    m_serverAddress = address;
    emit serverAddressChanged();
}

void AssistantSettingsViewModel::setApiKey(const QString& key)
{
    if (key == m_apiKey)
        return;
    m_apiKey = key;
    emit apiKeyChanged();
}

void AssistantSettingsViewModel::setModel(const QString& model)
{
    if (model == m_model)
        return;
    m_model = model;
    emit modelChanged();
}

void AssistantSettingsViewModel::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void AssistantSettingsViewModel::setResult(const QString& text, bool ok)
{
    m_result = text;
    m_resultOk = ok;
    emit resultChanged();
}

void AssistantSettingsViewModel::setKeyNote(const QString& note)
{
    if (note == m_keyNote)
        return;
    m_keyNote = note;
    emit keyNoteChanged();
}

QString AssistantSettingsViewModel::overriddenBy() const
{
    QStringList names;
    for (const char* name : {"VELMORA_MODEL_URL", "VELMORA_MODEL", "VELMORA_MODEL_API_KEY"}) {
        if (qEnvironmentVariableIsSet(name))
            names << QString::fromLatin1(name);
    }
    if (names.isEmpty())
        return {};
    return QStringLiteral("Set in the environment, and used instead of these settings: %1.")
        .arg(names.join(QStringLiteral(", ")));
}

void AssistantSettingsViewModel::load()
{
    setServerAddress(AssistantSettings::serverAddress());
    setModel(AssistantSettings::modelName());
    setApiKey(QString());
    setResult(QString(), false);
    if (!m_model.isEmpty() && !m_models.contains(m_model)) {
        m_models = QStringList{m_model};
        emit modelsChanged();
    }
    AssistantSettings::loadApiKey(this, [this](bool keyringAvailable) {
        const bool stored = !AssistantSettings::apiKey().isEmpty();
        if (stored != m_hasStoredKey) {
            m_hasStoredKey = stored;
            emit storedKeyChanged();
        }
        setKeyNote(keyringAvailable ? QString() : QString::fromLatin1(kNoKeyring));
    });
}

QString AssistantSettingsViewModel::keyToUse() const
{
    if (!m_apiKey.trimmed().isEmpty())
        return m_apiKey.trimmed();
    if (qEnvironmentVariableIsSet("VELMORA_MODEL_API_KEY"))
        return qEnvironmentVariable("VELMORA_MODEL_API_KEY");
    return AssistantSettings::apiKey();
}

void AssistantSettingsViewModel::detect()
{
    look(true);
}

void AssistantSettingsViewModel::test()
{
    look(false);
}

void AssistantSettingsViewModel::look(bool detecting)
{
    delete m_discovery;
    if (!m_network) {
        m_network = new QNetworkAccessManager(this);
        m_network->setProxy(QNetworkProxy::NoProxy);
    }
    const bool allowRemote = qEnvironmentVariable("VELMORA_ALLOW_REMOTE_MODEL").trimmed() == QLatin1String("1");
    // Detect lets the server's list decide; Test checks the chosen model too.
    const LanguageModel model = LanguageModel::fromSettings(detecting ? QString() : m_serverAddress,
                                                            detecting ? QString() : m_model, allowRemote, keyToUse());
    if (!model.refusal().isEmpty()) {
        setResult(model.refusal(), false);
        return;
    }
    setBusy(true);
    setResult(detecting ? QStringLiteral("Looking for a model server on this computer…")
                        : QStringLiteral("Asking the model server…"),
              true);
    ModelServerDiscovery::Options options;
    // The sheet shows what it finds at once; a server that is loading is reported as such.
    options.loadingWaitLimit = std::chrono::milliseconds(0);
    m_discovery = new ModelServerDiscovery(m_network, model, options, this);
    ModelServerDiscovery* discovery = m_discovery;
    discovery->start([this, discovery, detecting](const ModelServerFinding& finding) {
        discovery->deleteLater();
        m_discovery = nullptr;
        setBusy(false);
        if (finding.apiRoot.isValid() && detecting) {
            QUrl server = finding.apiRoot;
            QString path = server.path();
            if (path.endsWith(QLatin1String("/v1")))
                path.chop(3);
            server.setPath(path);
            setServerAddress(server.toString(QUrl::StripTrailingSlash));
        }
        if (finding.apiRoot.isValid() && finding.chatModels != m_models) {
            m_models = finding.chatModels;
            emit modelsChanged();
        }
        if (finding.outcome == ModelServerFinding::Outcome::stillLoading) {
            setResult(QStringLiteral("The model server at %1 is loading its model. Test again in a moment.")
                          .arg(modelServerLabel(finding.apiRoot)),
                      true);
            return;
        }
        setResult(finding.summary(), finding.found());
    });
}

void AssistantSettingsViewModel::save()
{
    AssistantSettings::setServerAddress(m_serverAddress);
    AssistantSettings::setModelName(m_model);
    const QString key = m_apiKey.trimmed();
    if (key.isEmpty()) {
        emit saved();
        return;
    }
    setApiKey(QString());
    AssistantSettings::storeApiKey(key, this, [this](bool stored) {
        setKeyNote(stored ? QString() : QString::fromLatin1(kNoKeyring));
        if (!m_hasStoredKey) {
            m_hasStoredKey = true;
            emit storedKeyChanged();
        }
        emit saved();
    });
}

void AssistantSettingsViewModel::forgetKey()
{
    setApiKey(QString());
    AssistantSettings::storeApiKey(QString(), this, [this](bool) {
        m_hasStoredKey = false;
        emit storedKeyChanged();
        setKeyNote(QString());
    });
}

} // namespace velmora
