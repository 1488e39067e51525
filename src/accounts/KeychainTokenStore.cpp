#include "accounts/KeychainTokenStore.h"

#include "accounts/ConsoleLog.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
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

KeyringStatus& KeyringStatus::instance()
{
    static KeyringStatus status;
    return status;
}

void KeyringStatus::setMissing(bool missing)
{
    if (std::exchange(m_missing, missing) != missing)
        emit missingChanged();
}

QString KeyringStatus::notice()
{
    return QStringLiteral("This desktop has no keyring set up, so Velmora can't remember your sign-in: "
                          "you'll be asked to sign in again the next time you start it.");
}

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
    KeyringStatus::instance().setMissing(true);
    consoleLog(QStringLiteral("No keyring is available (%1): you stay signed in while Velmora runs "
                              "and will be asked to sign in again at the next launch.")
                   .arg(reason));
}

void KeychainTokenStore::load(LoadDone done)
{
    // The Secret Service's "default" alias names the keyring new secrets go to; "/" means none,
    // and an error means no Secret Service at all.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        reportUnavailable(QStringLiteral("no session bus"));
        done(Loaded{std::nullopt, false});
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"),
                                                       QStringLiteral("/org/freedesktop/secrets"),
                                                       QStringLiteral("org.freedesktop.Secret.Service"),
                                                       QStringLiteral("ReadAlias"));
    call << QStringLiteral("default");
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 10000), this);
    QPointer<KeychainTokenStore> self(this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [self, watcher, done = std::move(done)]() mutable {
        watcher->deleteLater();
        QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        if (!self)
            return;
        QString reason;
        if (reply.isError())
            reason = reply.error().message();
        else if (reply.value().path().isEmpty() || reply.value().path() == QLatin1String("/"))
            reason = QStringLiteral("no default keyring");
        if (!reason.isEmpty()) {
            self->reportUnavailable(reason);
            done(Loaded{std::nullopt, false});
            return;
        }
        self->readToken(std::move(done));
    });
}

void KeychainTokenStore::readToken(LoadDone done)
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
