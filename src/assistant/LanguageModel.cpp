#include "assistant/LanguageModel.h"

#include <QHostAddress>
#include <QtGlobal>

namespace velmora {

QList<QUrl> LanguageModel::knownLocalServers()
{
    return {QUrl(QStringLiteral("http://127.0.0.1:11434")), QUrl(QStringLiteral("http://127.0.0.1:8080"))};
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

LanguageModel LanguageModel::fromSettings(const QString& url, const QString& modelName, bool allowRemote)
{
    if (url.trimmed().isEmpty())
        return atServers(knownLocalServers(), modelName.trimmed());
    // A bare "host:port" is read as an http address.
    const QUrl server = QUrl::fromUserInput(url.trimmed());
    LanguageModel model = atServers({server}, modelName.trimmed());
    if (!server.isValid() || server.host().isEmpty()) {
        model.m_refusal = QStringLiteral("VELMORA_MODEL_URL (%1) is not a server address.").arg(url.trimmed());
    } else if (!isLoopbackHost(server.host()) && !allowRemote) {
        model.m_refusal = QStringLiteral("VELMORA_MODEL_URL names another machine (%1), and the chats would send your "
                                         "scan results there. Use a model server on this machine, or also set "
                                         "VELMORA_ALLOW_REMOTE_MODEL=1 if you mean it.")
                              .arg(server.host());
    }
    return model;
}

LanguageModel LanguageModel::defaultModel()
{
    return fromSettings(qEnvironmentVariable("VELMORA_MODEL_URL"), qEnvironmentVariable("VELMORA_MODEL"),
                        qEnvironmentVariable("VELMORA_ALLOW_REMOTE_MODEL").trimmed() == QLatin1String("1"));
}

} // namespace velmora
