/*
 * Keeps the window's sign-in state in step with the backend. follow() runs once and registers an
 * auth-state listener whose reports set the logged-in, verified and checking flags. signIn()
 * counts its attempts in flight so that the report of its own sign-in skips a user reload. After a
 * verified sign-in, while the monitor last reported a usable path, one notices registration for
 * the current uid opens, and each snapshot it delivers replaces the pending list.
 */
#include "accounts/LogInViewModel.h"

#include "accounts/KeychainTokenStore.h"
#include "accounts/ConsoleLog.h"

#include <QPointer>

namespace velmora {

// The keyring notice is read from the shared KeyringStatus, so only its change signal needs
// forwarding.
LogInViewModel::LogInViewModel(QObject* parent) : QObject(parent)
{
    connect(&KeyringStatus::instance(), &KeyringStatus::missingChanged, this, &LogInViewModel::keyringNoticeChanged);
}

LogInViewModel::LogInViewModel(Backend* backend, std::unique_ptr<NetworkMonitor> monitor, QObject* parent)
    : LogInViewModel(parent)
{
    follow(backend, std::move(monitor));
}

// Also ignored after the backend-taking constructor, which already sets m_backend; a null argument
// changes nothing and emits nothing.
void LogInViewModel::setAccounts(Accounts* accounts)
{
    // A session follows one backend for its whole life.
    if (m_backend || !accounts)
        return;
    m_accounts = accounts;
    follow(&accounts->backend(), accounts->makeNetworkMonitor());
    emit accountsChanged();
}

void LogInViewModel::follow(Backend* backend, std::unique_ptr<NetworkMonitor> monitor)
{
    m_backend = backend;
    m_networkMonitor = std::move(monitor);
    startNetworkMonitor();
    m_authStateListener = m_backend->addAuthStateListener(
        this, [this](const std::optional<BackendUser>& user) { onAuthState(user); });
}

LogInViewModel::~LogInViewModel()
{
    // Order matters: the auth listener goes first so no report reaches a half-destroyed object,
    // the monitor is dropped so pathUpdated stops, and stopListeners still has m_backend to
    // unregister the notices stream.
    if (m_authStateListener)
        m_backend->removeAuthStateListener(*m_authStateListener);
    m_networkMonitor.reset();
    stopListeners();
}

void LogInViewModel::startNetworkMonitor()
{
    if (!m_networkMonitor)
        return;
    // Only stored; it is read when a verification completes, so a change here never opens or
    // closes a registration by itself.
    connect(m_networkMonitor.get(), &NetworkMonitor::pathUpdated, this,
            [this](bool satisfied) { m_isOnline.store(satisfied); });
    m_networkMonitor->start();
}

void LogInViewModel::setEmail(const QString& email)
{
    if (m_model.email == email)
        return;
    m_model.email = email;
    emit logInModelChanged();
}

void LogInViewModel::setPassword(const QString& password)
{
    if (m_model.password == password)
        return;
    m_model.password = password;
    emit logInModelChanged();
}

void LogInViewModel::setErrorMessage(const QString& message)
{
    if (m_model.errorMessage == message)
        return;
    m_model.errorMessage = message;
    emit logInModelChanged();
}

void LogInViewModel::setLoggedIn(bool v)
{
    if (std::exchange(m_isUserLoggedIn, v) != v)
        emit isUserLoggedInChanged();
}

void LogInViewModel::setVerified(bool v)
{
    m_model.isEmailVerified = v;
    if (std::exchange(m_isEmailVerified, v) != v)
        emit isEmailVerifiedChanged();
}

void LogInViewModel::setChecking(bool v)
{
    if (std::exchange(m_isCheckingAuthState, v) != v)
        emit isCheckingAuthStateChanged();
}

void LogInViewModel::setPendingNotices(QList<Notice> notices)
{
    if (m_pendingNotices == notices)
        return;
    m_pendingNotices = std::move(notices);
    emit pendingNoticesChanged();
}

QVariantList LogInViewModel::pendingNoticesForQml() const
{
    QVariantList out;
    for (const Notice& n : m_pendingNotices)
        out << n.toVariantMap();
    return out;
}

void LogInViewModel::onAuthState(const std::optional<BackendUser>& user)
{
    if (!user) {
        // Signed out: the password is never left in the form.
        setPassword(QString());
        // Besides the password, every flag and the notices are reset and the registration is
        // closed; the e-mail stays for the next attempt.
        setLoggedIn(false);
        setVerified(false);
        setPendingNotices({});
        setErrorMessage(QString());
        setChecking(false);
        stopListeners();
        return;
    }
    if (m_signInsInFlight > 0) {
        // The report of our own sign-in: its answer carried the verified flag, no reload needed.
        applySignedIn(user->emailVerified);
        return;
    }
    // Otherwise the user is reloaded before deciding. If the current user afterwards has the
    // reported uid, its fresh flag wins; otherwise the reported flag is used: reported uid A
    // unverified with current A verified gives true, and with current B it gives false. A failed
    // reload is not checked; the same rule runs on whatever user is current.
    QPointer<LogInViewModel> self(this);
    const BackendUser reported = *user;
    m_backend->reloadUser(this, [self, reported](const std::optional<BackendError>&) {
        if (!self)
            return;
        const auto current = self->m_backend->currentUser();
        const bool verified = current && current->uid == reported.uid ? current->emailVerified : reported.emailVerified;
        self->applySignedIn(verified);
    });
}

void LogInViewModel::applySignedIn(bool verified)
{
    setLoggedIn(true);
    setVerified(verified);
    setChecking(false);
    if (verified)
        afterVerification();
}

void LogInViewModel::signIn()
{
    QPointer<LogInViewModel> self(this);
    // Raised before the request so that the auth-state report this sign-in causes, arriving before
    // the callback, is recognised; a count lets overlapping attempts each hold it up until their
    // own answer comes.
    ++m_signInsInFlight;
    m_backend->signIn(m_model.email, m_model.password, this, [self](const std::optional<BackendError>& error) {
        if (!self)
            return;
        --self->m_signInsInFlight;
        // Every attempt, whatever its outcome, leaves no password behind in the form.
        self->setPassword(QString());
        if (error) {
            self->setErrorMessage(error->description);
            return;
        }
        // The sign-in answer made the user current with the server's verified flag as of now, so
        // it needs no reload (which would cost a second request).
        const auto user = self->m_backend->currentUser();
        if (!user)
            return;
        self->setVerified(user->emailVerified);
        if (user->emailVerified) {
            self->setErrorMessage(QString());
            // The auth-state report of this sign-in came first and opened the stream already.
            self->afterVerification(/*keepFollowing=*/true);
        } else {
            self->setErrorMessage(QStringLiteral("Please verify your email before logging in."));
        }
    });
}

void LogInViewModel::afterVerification(bool keepFollowing)
{
    // Only when the network is there now; a later return of the network starts nothing.
    if (m_isOnline.load())
        startNoticesListener(keepFollowing);
}

void LogInViewModel::startNoticesListener(bool keepFollowing)
{
    const auto user = m_backend->currentUser();
    if (!user)
        return;
    // Reopening a registration that already follows this user would only cost a second stream.
    if (keepFollowing && m_noticesListener && m_noticesUid == user->uid)
        return;
    // A different uid, or keepFollowing false, replaces the registration, so at most one stream is
    // kept here; the uid is stored with the new id for the next comparison.
    stopListeners();
    QPointer<LogInViewModel> self(this);
    m_noticesUid = user->uid;
    m_noticesListener = m_backend->addNoticesListener(
        user->uid, this, [self](const QList<QJsonObject>& documents, const std::optional<BackendError>& error) {
            if (!self)
                return;
            if (error) {
                consoleLog(QStringLiteral("Notices listener error: ") + error->description);
                return;
            }
            // Each delivery is a whole snapshot, so the list is rebuilt rather than merged; an
            // equal list emits nothing.
            QList<Notice> notices;
            for (const QJsonObject& d : documents)
                notices << Notice::fromDocument(d);
            self->setPendingNotices(std::move(notices));
        });
}

void LogInViewModel::stopListeners()
{
    // The id is taken out before removal so the field already reads empty; a second call does
    // nothing.
    if (m_noticesListener)
        m_backend->removeNoticesListener(*std::exchange(m_noticesListener, std::nullopt));
    m_noticesUid.clear();
}

void LogInViewModel::agreeToNotice(const QString& noticeId)
{
    QPointer<LogInViewModel> self(this);
    m_backend->call(QStringLiteral("agreeNotice"), QJsonObject{{QStringLiteral("noticeId"), noticeId}}, this,
                    [self, noticeId](const QJsonValue&, const std::optional<BackendError>& error) {
                        // The notice leaves the local list as soon as the call answers, whether or
                        // not it failed, without waiting for the next stream snapshot; the error
                        // is logged first, even if the view model is already gone.
                        if (error)
                            consoleLog(QStringLiteral("agreeNotice error: ") + error->description);
                        if (!self)
                            return;
                        QList<Notice> rest = self->m_pendingNotices;
                        rest.removeIf([&](const Notice& n) { return n.id == noticeId; });
                        self->setPendingNotices(std::move(rest));
                    });
}

QString LogInViewModel::keyringNotice() const
{
    return KeyringStatus::instance().missing() ? KeyringStatus::notice() : QString();
}

void LogInViewModel::clearForm()
{
    // Emits once even if the fields were already empty; the model's verified flag is left
    // untouched.
    m_model.email.clear();
    m_model.password.clear();
    m_model.errorMessage.clear();
    emit logInModelChanged();
}

} // namespace velmora
