#include "assistant/LanguageModel.h"

#include "assistant/AssistantSettings.h"

#include <QHostAddress>
#include <QtGlobal>

namespace velmora {

QList<QUrl> LanguageModel::knownLocalServers()
{
    QList<QUrl> servers;
    for (int port : {11434, 8080, 1234, 8000, 1337})
        servers << QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
    return servers;
}

QUrl LanguageModel::apiRootOf(const QUrl& server)
{
    QUrl root = server;
    QString path = root.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (!path.endsWith(QLatin1String("/v1")))
        path += QLatin1String("/v1");
    root.setPath(path);
    root.setQuery(QString());
    root.setFragment(QString());
    return root;
}

LanguageModel LanguageModel::atServers(const QList<QUrl>& servers, const QString& modelName)
{
    LanguageModel model;
    for (const QUrl& server : servers)
        model.m_apiRoots << apiRootOf(server);
    model.m_modelName = modelName;
    return model;
}

bool LanguageModel::isLoopbackHost(const QString& host)
{
    QString h = host.trimmed().toLower();
    if (h.startsWith(QLatin1Char('[')) && h.endsWith(QLatin1Char(']')))
        h = h.mid(1, h.size() - 2);
    if (h == QLatin1String("localhost") || h.endsWith(QLatin1String(".localhost")))
        return true;
    const QHostAddress address(h);
    return !address.isNull() && address.isLoopback();
}

LanguageModel LanguageModel::fromSettings(const QString& url, const QString& modelName, bool allowRemote,
                                         const QString& apiKey)
{
    if (url.trimmed().isEmpty()) {
        LanguageModel model = atServers(knownLocalServers(), modelName.trimmed());
        model.m_searches = true;
        model.setApiKey(apiKey);
        return model;
    }
    // A bare "host:port" is read as an http address.
    const QUrl server = QUrl::fromUserInput(url.trimmed());
    LanguageModel model = atServers({server}, modelName.trimmed());
    model.setApiKey(apiKey);
    if (!server.isValid() || server.host().isEmpty()) {
        model.m_refusal = QStringLiteral("The model server address (%1) is not a server address.").arg(url.trimmed());
    } else if (!isLoopbackHost(server.host()) && !allowRemote) {
        model.m_refusal = QStringLiteral("The model server address names another machine (%1), and the chats would "
                                         "send your scan results there. Use a model server on this machine, or also "
                                         "set VELMORA_ALLOW_REMOTE_MODEL=1 if you mean it.")
                              .arg(server.host());
    }
    return model;
}

LanguageModel LanguageModel::defaultModel()
{
    // Each variable that is set wins over its setting; an empty VELMORA_MODEL_URL means "look".
    const bool urlSet = qEnvironmentVariableIsSet("VELMORA_MODEL_URL");
    const QString url = urlSet ? qEnvironmentVariable("VELMORA_MODEL_URL") : AssistantSettings::serverAddress();
    const QString model = qEnvironmentVariableIsSet("VELMORA_MODEL") ? qEnvironmentVariable("VELMORA_MODEL")
                                                                     : AssistantSettings::modelName();
    const QString key = qEnvironmentVariableIsSet("VELMORA_MODEL_API_KEY") ? qEnvironmentVariable("VELMORA_MODEL_API_KEY")
                                                                           : AssistantSettings::apiKey();
    return fromSettings(url, model, qEnvironmentVariable("VELMORA_ALLOW_REMOTE_MODEL").trimmed() == QLatin1String("1"),
                        key);
}

} // namespace velmora
