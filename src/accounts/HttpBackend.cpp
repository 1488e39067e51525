#include "accounts/HttpBackend.h"

#include "accounts/NoticeStream.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>

namespace velmora {

namespace {
constexpr int kRequestTimeoutMs = 30000;
// Refresh a little before the access token runs out rather than waiting for a refusal.
constexpr int kRefreshMarginSeconds = 30;

template <typename F>
auto guarded(QObject* context, F done)
{
    return [ctx = QPointer<QObject>(context), hasContext = context != nullptr, done = std::move(done)](auto&&... args) {
        if (hasContext && !ctx)
            return;
        if (done)
            done(std::forward<decltype(args)>(args)...);
    };
}

std::optional<BackendUser> userFrom(const QJsonObject& o)
{
    const QString uid = o.value(QStringLiteral("uid")).toString();
    if (uid.isEmpty())
        return std::nullopt;
    BackendUser user;
    user.uid = uid;
    if (o.value(QStringLiteral("email")).isString())
        user.email = o.value(QStringLiteral("email")).toString();
    user.emailVerified = o.value(QStringLiteral("emailVerified")).toBool(false);
    return user;
}

QJsonObject userJson(const BackendUser& user)
{
    QJsonObject o{{QStringLiteral("uid"), user.uid}, {QStringLiteral("emailVerified"), user.emailVerified}};
    if (user.email)
        o.insert(QStringLiteral("email"), *user.email);
    return o;
}

// The keyring entry: the refresh token with the user it belongs to, so that a launch without the
// server can keep the user signed in. Entries of older versions hold the bare token.
struct Remembered {
    QString refreshToken;
    std::optional<BackendUser> user;
};

Remembered decodeRemembered(const QString& text)
{
    if (!text.startsWith(QLatin1Char('{')))
        return {text, std::nullopt};
    const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
    return {o.value(QStringLiteral("refreshToken")).toString(), userFrom(o.value(QStringLiteral("user")).toObject())};
}

constexpr int kFirstRetryMs = 2000;
constexpr int kLongestRetryMs = 60000;

BackendError noUser()
{
    return {QStringLiteral("unauthenticated"), QStringLiteral("No user is signed in.")};
}
} // namespace

HttpBackend::HttpBackend(QUrl baseUrl, std::unique_ptr<TokenStore> store, QObject* parent)
    : QObject(parent), m_base(std::move(baseUrl)), m_store(std::move(store))
{
}

HttpBackend::~HttpBackend()
{
    for (const auto& stream : std::as_const(m_streams))
        delete stream.data();
}

QString HttpBackend::unreachableDescription()
{
    return QStringLiteral("The server could not be reached. Check your internet connection and try again.");
}

QString HttpBackend::offlineSignOutDescription()
{
    return QStringLiteral("You are still signed in: the server could not be reached to sign you out. Check your "
                          "internet connection and try again.");
}

void HttpBackend::start()
{
    if (m_started)
        return;
    m_started = true;
    QPointer<HttpBackend> self(this);
    m_store->load([self](const TokenStore::Loaded& loaded) {
        if (!self)
            return;
        if (!loaded.token) {
            self->m_restored = true;
            self->notifyAuthState();
            return;
        }
        const Remembered remembered = decodeRemembered(*loaded.token);
        self->m_refreshToken = remembered.refreshToken;
        self->refreshSession([self, remembered](const std::optional<BackendError>& error) {
            if (!self)
                return;
            if (!self->m_user && error && error->kind() == BackendError::Kind::network && remembered.user
                && !self->m_refreshToken.isEmpty()) {
                // The server is away, not refusing: stay signed in as the keyring remembers and
                // renew the session once it answers again.
                self->m_user = remembered.user;
                self->setOffline(true);
            } else if (!self->m_user) {
                self->m_refreshToken.clear();
                self->m_accessToken.clear();
            }
            self->m_restored = true;
            self->notifyAuthState();
        });
    });
}

int HttpBackend::addOfflineListener(QObject* context, OfflineCallback callback)
{
    const int handle = m_nextHandle++;
    m_offlineListeners.insert(handle, OfflineListener{context, std::move(callback)});
    return handle;
}

void HttpBackend::removeOfflineListener(int handle)
{
    m_offlineListeners.remove(handle);
}

void HttpBackend::setOffline(bool offline)
{
    if (m_offline == offline)
        return;
    m_offline = offline;
    if (offline) {
        m_retryDelayMs = kFirstRetryMs;
        retryWhileOffline();
    } else if (m_retry) {
        m_retry->stop();
    }
    const auto listeners = m_offlineListeners;
    for (const auto& l : listeners)
        if (l.context)
            l.callback(offline);
}

void HttpBackend::retryWhileOffline()
{
    if (!m_retry) {
        m_retry = new QTimer(this);
        m_retry->setSingleShot(true);
        connect(m_retry, &QTimer::timeout, this, [this] {
            if (!m_offline)
                return;
            QPointer<HttpBackend> self(this);
            refreshSession([self](const std::optional<BackendError>& error) {
                if (!self || !self->m_offline)
                    return;
                if (error && error->kind() == BackendError::Kind::network) {
                    self->m_retryDelayMs = std::min(self->m_retryDelayMs * 2, kLongestRetryMs);
                    self->retryWhileOffline();
                }
                // Otherwise refreshSession has ended the offline state, signed in or out.
            });
        });
    }
    m_retry->start(m_retryDelayMs);
}

int HttpBackend::addAuthStateListener(QObject* context, AuthStateCallback callback)
{
    const int handle = m_nextHandle++;
    m_listeners.insert(handle, Listener{context, std::move(callback)});
    if (m_restored) {
        QPointer<HttpBackend> self(this);
        QTimer::singleShot(0, this, [self, handle] {
            if (!self)
                return;
            auto it = self->m_listeners.constFind(handle);
            if (it != self->m_listeners.constEnd() && it->context)
                it->callback(self->m_user);
        });
    } else if (!m_started) {
        start();
    }
    return handle;
}

void HttpBackend::removeAuthStateListener(int handle)
{
    m_listeners.remove(handle);
}

void HttpBackend::notifyAuthState()
{
    if (!m_restored)
        return;
    const auto user = m_user;
    const auto listeners = m_listeners;
    for (const auto& l : listeners) {
        if (l.context)
            l.callback(user);
    }
}

bool HttpBackend::accessTokenFresh() const
{
    return !m_accessToken.isEmpty() &&
           QDateTime::currentDateTimeUtc().addSecs(kRefreshMarginSeconds) < m_accessExpiry;
}

void HttpBackend::applySession(const QJsonObject& session)
{
    m_user = userFrom(session.value(QStringLiteral("user")).toObject());
    m_accessToken = session.value(QStringLiteral("accessToken")).toString();
    m_refreshToken = session.value(QStringLiteral("refreshToken")).toString();
    const int expiresIn = session.value(QStringLiteral("expiresIn")).toInt(900);
    m_accessExpiry = QDateTime::currentDateTimeUtc().addSecs(expiresIn);
    rememberSession();
}

void HttpBackend::rememberSession()
{
    if (m_refreshToken.isEmpty())
        return;
    QJsonObject entry{{QStringLiteral("refreshToken"), m_refreshToken}};
    if (m_user)
        entry.insert(QStringLiteral("user"), userJson(*m_user));
    m_store->save(QString::fromUtf8(QJsonDocument(entry).toJson(QJsonDocument::Compact)));
}

void HttpBackend::signOutLocally()
{
    const bool hadUser = m_user.has_value();
    m_user.reset();
    m_accessToken.clear();
    m_refreshToken.clear();
    m_accessExpiry = {};
    m_store->remove();
    if (hadUser)
        notifyAuthState();
}

HttpBackend::Answer HttpBackend::readAnswer(QNetworkReply* reply)
{
    Answer answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray raw = reply->readAll();
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(raw, &parseError);
    if (doc.isObject())
        answer.body = doc.object();
    if (answer.status == 0) {
        answer.error = BackendError{QStringLiteral("network"), unreachableDescription()};
    } else if (answer.status < 200 || answer.status >= 300) {
        const QString message = answer.body.value(QStringLiteral("message")).toString();
        const QString code = answer.body.value(QStringLiteral("error")).toString();
        answer.error = BackendError{
            code.isEmpty() ? QStringLiteral("http-%1").arg(answer.status) : code,
            message.isEmpty() ? QStringLiteral("The server answered with an unexpected error (HTTP %1).").arg(answer.status)
                              : message};
    } else if (!doc.isObject() && !raw.trimmed().isEmpty()) {
        answer.error = BackendError{QStringLiteral("internal"),
                                    QStringLiteral("The server sent an answer that could not be read.")};
    }
    return answer;
}

void HttpBackend::send(const QByteArray& method, const QString& path, const std::optional<QJsonObject>& body,
                       bool withToken, AnswerDone done)
{
    QUrl url = m_base;
    url.setPath(m_base.path() + path);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("Accept", "application/json");
    request.setTransferTimeout(kRequestTimeoutMs);
    if (withToken && !m_accessToken.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + m_accessToken.toUtf8());
    const QByteArray payload = body ? QJsonDocument(*body).toJson(QJsonDocument::Compact) : QByteArray();
    QNetworkReply* reply = method == "GET" ? m_network.get(request)
                                           : m_network.sendCustomRequest(request, method, payload);
    connect(reply, &QNetworkReply::finished, this, [reply, done = std::move(done)] {
        reply->deleteLater();
        done(readAnswer(reply));
    });
}

void HttpBackend::refreshSession(RefreshDone done)
{
    if (m_refreshToken.isEmpty()) {
        done(noUser());
        return;
    }
    m_refreshWaiters << std::move(done);
    if (m_refreshWaiters.size() > 1)
        return; // one refresh at a time: the token is single-use
    QPointer<HttpBackend> self(this);
    send("POST", QStringLiteral("/v1/auth/refresh"), QJsonObject{{QStringLiteral("refreshToken"), m_refreshToken}},
         false, [self](const Answer& answer) {
             if (!self)
                 return;
             std::optional<BackendError> error = answer.error;
             if (!error) {
                 const auto previous = self->m_user;
                 const bool wasOffline = self->m_offline;
                 self->applySession(answer.body);
                 self->setOffline(false);
                 // Back from offline: listeners start again what they held back (the notices).
                 if (wasOffline || (previous && self->m_user && previous->uid != self->m_user->uid))
                     self->notifyAuthState();
             } else if (error->kind() == BackendError::Kind::invalidRefreshToken) {
                 self->setOffline(false);
                 self->signOutLocally();
             }
             const auto waiters = std::exchange(self->m_refreshWaiters, {});
             for (const auto& w : waiters)
                 w(error);
         });
}

void HttpBackend::sendAuthed(const QByteArray& method, const QString& path, const std::optional<QJsonObject>& body,
                             AnswerDone done)
{
    if (!m_user) {
        done(Answer{0, {}, noUser()});
        return;
    }
    QPointer<HttpBackend> self(this);
    auto attempt = [self, method, path, body, done](bool mayRetry, auto&& again) -> void {
        self->send(method, path, body, true, [self, method, path, body, done, mayRetry, again](const Answer& answer) {
            if (!self)
                return;
            if (mayRetry && answer.error && answer.error->kind() == BackendError::Kind::unauthenticated &&
                !self->m_refreshToken.isEmpty()) {
                self->refreshSession([self, answer, done, again](const std::optional<BackendError>& error) {
                    if (!self)
                        return;
                    if (error)
                        done(Answer{answer.status, {}, error});
                    else
                        again(false, again);
                });
                return;
            }
            done(answer);
        });
    };
    if (accessTokenFresh() || m_refreshToken.isEmpty()) {
        attempt(true, attempt);
        return;
    }
    refreshSession([self, attempt, done](const std::optional<BackendError>& error) {
        if (!self)
            return;
        if (error && error->kind() != BackendError::Kind::network) {
            done(Answer{0, {}, error});
            return;
        }
        attempt(true, attempt);
    });
}

void HttpBackend::signIn(const QString& email, const QString& password, QObject* context, Done done)
{
    startSession(QStringLiteral("/v1/auth/signin"), email, password, context, std::move(done));
}

void HttpBackend::createUser(const QString& email, const QString& password, QObject* context, Done done)
{
    startSession(QStringLiteral("/v1/auth/signup"), email, password, context, std::move(done));
}

// Sign-in and sign-up answer the same way: a session that makes the user current.
void HttpBackend::startSession(const QString& path, const QString& email, const QString& password,
                               QObject* context, Done done)
{
    QPointer<HttpBackend> self(this);
    send("POST", path,
         QJsonObject{{QStringLiteral("email"), email}, {QStringLiteral("password"), password}}, false,
         [self, done = guarded(context, std::move(done))](const Answer& answer) mutable {
             if (!self)
                 return;
             if (!answer.error) {
                 self->applySession(answer.body);
                 self->notifyAuthState();
             }
             done(answer.error);
         });
}

void HttpBackend::reloadUser(QObject* context, Done done)
{
    QPointer<HttpBackend> self(this);
    sendAuthed("GET", QStringLiteral("/v1/auth/user"), std::nullopt,
               [self, done = guarded(context, std::move(done))](const Answer& answer) mutable {
                   if (!self)
                       return;
                   if (!answer.error && self->m_user) {
                       if (auto fresh = userFrom(answer.body); fresh && fresh->uid == self->m_user->uid
                                                                && fresh != self->m_user) {
                           self->m_user = fresh;
                           self->rememberSession();
                       }
                   }
                   done(answer.error);
               });
}

void HttpBackend::sendEmailVerification(QObject* context, Done done)
{
    sendAuthed("POST", QStringLiteral("/v1/auth/send-verification"), QJsonObject{},
               [done = guarded(context, std::move(done))](const Answer& answer) mutable { done(answer.error); });
}

void HttpBackend::sendPasswordReset(const QString& email, QObject* context, Done done)
{
    send("POST", QStringLiteral("/v1/auth/send-password-reset"), QJsonObject{{QStringLiteral("email"), email}}, false,
         [done = guarded(context, std::move(done))](const Answer& answer) mutable { done(answer.error); });
}

void HttpBackend::reauthenticate(const QString& email, const QString& password, QObject* context, Done done)
{
    // The server knows whose session this is; the address only has to be the signed-in user's.
    if (!m_user || !m_user->email || m_user->email->compare(email, Qt::CaseInsensitive) != 0) {
        QTimer::singleShot(0, this, [done = guarded(context, std::move(done))]() mutable {
            done(BackendError{QStringLiteral("invalid-credentials"), QStringLiteral("The email or password is incorrect.")});
        });
        return;
    }
    sendAuthed("POST", QStringLiteral("/v1/auth/reauthenticate"), QJsonObject{{QStringLiteral("password"), password}},
               [done = guarded(context, std::move(done))](const Answer& answer) mutable { done(answer.error); });
}

void HttpBackend::updatePassword(const QString& newPassword, QObject* context, Done done)
{
    sendAuthed("POST", QStringLiteral("/v1/auth/update-password"), QJsonObject{{QStringLiteral("password"), newPassword}},
               [done = guarded(context, std::move(done))](const Answer& answer) mutable { done(answer.error); });
}

void HttpBackend::signOut(QObject* context, Done done)
{
    // The session ends here once the server has ended it too; while the server cannot be reached
    // the user stays signed in and is told so, rather than leaving a live session behind.
    QPointer<HttpBackend> self(this);
    auto finish = [self, done = guarded(context, std::move(done))](const std::optional<BackendError>& error) mutable {
        if (self && !error)
            self->signOutLocally();
        done(error);
    };
    if (m_refreshToken.isEmpty() && m_accessToken.isEmpty()) {
        QTimer::singleShot(0, this, [finish = std::move(finish)]() mutable { finish(std::nullopt); });
        return;
    }
    auto send = [self, finish = std::move(finish)]() mutable {
        self->send("POST", QStringLiteral("/v1/auth/signout"), QJsonObject{}, true,
                   [finish = std::move(finish)](const Answer& answer) mutable {
                       if (answer.status == 0)
                           finish(BackendError{QStringLiteral("network"), offlineSignOutDescription()});
                       else
                           finish(std::nullopt); // refused (token already ended) or done: signed out either way
                   });
    };
    if (accessTokenFresh() || m_refreshToken.isEmpty()) {
        send();
        return;
    }
    refreshSession([self, send = std::move(send)](const std::optional<BackendError>&) mutable {
        if (self)
            send();
    });
}

int HttpBackend::addNoticesListener(const QString& uid, QObject* context, NoticesCallback callback)
{
    const int handle = m_nextHandle++;
    auto* stream = new NoticeStream(this, uid, context, std::move(callback));
    m_streams.insert(handle, stream);
    stream->open();
    return handle;
}

void HttpBackend::removeNoticesListener(int handle)
{
    if (auto stream = m_streams.take(handle))
        delete stream.data();
}

void HttpBackend::call(const QString& name, const std::optional<QJsonObject>& payload, QObject* context, CallDone done)
{
    QPointer<HttpBackend> self(this);
    const QJsonObject body{{QStringLiteral("data"), payload ? QJsonValue(*payload) : QJsonValue(QJsonValue::Null)}};
    sendAuthed("POST", QStringLiteral("/v1/functions/") + QString::fromUtf8(QUrl::toPercentEncoding(name)), body,
               [self, name, done = guarded(context, std::move(done))](const Answer& answer) mutable {
                   if (!answer.error && self && name == QLatin1String("deleteAccount"))
                       self->m_store->remove(); // the account is gone: forget its token at once
                   done(answer.error ? QJsonValue() : answer.body.value(QStringLiteral("result")), answer.error);
               });
}

} // namespace velmora
