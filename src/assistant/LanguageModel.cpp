#include "assistant/LanguageModel.h"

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

LanguageModel LanguageModel::defaultModel()
{
    const QString url = qEnvironmentVariable("VELMORA_MODEL_URL").trimmed();
    const QString name = qEnvironmentVariable("VELMORA_MODEL").trimmed();
    // A bare "host:port" is read as an http address.
    if (!url.isEmpty())
        return atServers({QUrl::fromUserInput(url)}, name);
    return atServers(knownLocalServers(), name);
}

} // namespace velmora
