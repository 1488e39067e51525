#include "accounts/KeychainTokenStore.h"

#include "accounts/ConsoleLog.h"

#include <QPointer>
#include <qt6keychain/keychain.h>

namespace velmora {

namespace {
bool meansNoKeyring(QKeychain::Error error)
{
    return error == QKeychain::NoBackendAvailable || error == QKeychain::NotImplemented ||
           error == QKeychain::AccessDenied || error == QKeychain::AccessDeniedByUser ||
           error == QKeychain::OtherError;
}
} // namespace

KeychainTokenStore::KeychainTokenStore(QString account, QObject* parent)
    : QObject(parent), m_account(std::move(account))
{
}

QString KeychainTokenStore::serviceName()
{
    return QStringLiteral("Velmora");
}

void KeychainTokenStore::reportUnavailable(const QString& reason)
{
    if (m_unavailable)
        return;
    m_unavailable = true;
    consoleLog(QStringLiteral("No keyring is available (%1): you stay signed in while Velmora runs "
                              "and will be asked to sign in again at the next launch.")
                   .arg(reason));
}

void KeychainTokenStore::load(LoadDone done)
{
    auto* job = new QKeychain::ReadPasswordJob(serviceName(), this);
    job->setInsecureFallback(false);
    job->setAutoDelete(true);
    job->setKey(m_account);
    QPointer<KeychainTokenStore> self(this);
    connect(job, &QKeychain::Job::finished, this, [self, job, done = std::move(done)] {
        Loaded loaded;
        if (job->error() == QKeychain::NoError) {
            if (!job->textData().isEmpty())
                loaded.token = job->textData();
        } else if (job->error() != QKeychain::EntryNotFound && meansNoKeyring(job->error())) {
            loaded.available = false;
            if (self)
                self->reportUnavailable(job->errorString());
        }
        done(loaded);
    });
    job->start();
}

void KeychainTokenStore::save(const QString& token)
{
    if (m_unavailable)
        return;
    auto* job = new QKeychain::WritePasswordJob(serviceName(), this);
    job->setInsecureFallback(false);
    job->setAutoDelete(true);
    job->setKey(m_account);
    job->setTextData(token);
    connect(job, &QKeychain::Job::finished, this, [this, job] {
        if (job->error() != QKeychain::NoError && meansNoKeyring(job->error()))
            reportUnavailable(job->errorString());
    });
    job->start();
}

void KeychainTokenStore::remove()
{
    auto* job = new QKeychain::DeletePasswordJob(serviceName(), this);
    job->setInsecureFallback(false);
    job->setAutoDelete(true);
    job->setKey(m_account);
    job->start();
}

} // namespace velmora
