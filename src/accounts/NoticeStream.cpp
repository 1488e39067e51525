/*
 * Follows one user's notices over a long GET request. open() sends the access token and asks for
 * an event stream, onData feeds the bytes to the parser and hands each notices snapshot to the
 * callback, and onFinished chooses between refreshing the session, reporting an error and
 * scheduling the next open() through the reopen timer. The silence timer, restarted by every
 * chunk, aborts a connection gone quiet. A notices event resets the error and refresh flags, so
 * each outage reports once and may try one refresh.
 */
#include "accounts/NoticeStream.h"

#include "accounts/HttpBackend.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace velmora {

namespace {
constexpr int kDefaultRetryMs = 3000;
}

NoticeStream::NoticeStream(HttpBackend* backend, QString uid, QObject* context, Backend::NoticesCallback callback)
    : m_backend(backend), m_uid(std::move(uid)), m_context(context), m_hasContext(context != nullptr),
      m_callback(std::move(callback))
{
    m_reopenTimer.setSingleShot(true);
    connect(&m_reopenTimer, &QTimer::timeout, this, &NoticeStream::open);
    m_silenceTimer.setSingleShot(true);
    m_silenceTimer.setInterval(kSilenceLimitMs);
    connect(&m_silenceTimer, &QTimer::timeout, this, [this] {
        if (m_reply)
            m_reply->abort();
    });
}

NoticeStream::~NoticeStream()
{
    if (m_reply) {
        // Disconnected before the abort so the reply's finishing signals no longer reach this
        // object while it is destroyed.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void NoticeStream::open()
{
    // A reply in progress means the stream is already open, so a stray timer fire cannot start a
    // second request.
    if (m_reply || (m_hasContext && !m_context))
        return;
    const auto user = m_backend->currentUser();
    if (!user || user->uid != m_uid)
        return; // signed out or someone else signed in: this registration has nothing to follow
    m_revoked = false;
    // Events cut off by the previous connection must not merge with the new one's.
    m_parser.reset();
    QUrl url = m_backend->baseUrl();
    url.setPath(url.path() + QStringLiteral("/v1/notices/stream"));
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "text/event-stream");
    request.setRawHeader("Cache-Control", "no-cache");
    request.setRawHeader("Authorization", "Bearer " + m_backend->accessToken().toUtf8());
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    m_reply = m_backend->network()->get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &NoticeStream::onData);
    connect(m_reply, &QNetworkReply::finished, this, &NoticeStream::onFinished);
    m_silenceTimer.start();
}

void NoticeStream::onData()
{
    if (!m_reply)
        return;
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Nothing is consumed here, so the whole error body is still there for readAll in onFinished.
    if (status != 200)
        return; // an error answer is read whole when the reply finishes
    // Any chunk, heartbeats included, proves the connection alive.
    m_silenceTimer.start();
    for (const SseEvent& event : m_parser.feed(m_reply->readAll())) {
        if (event.type == QLatin1String("notices")) {
            m_errorReported = false;
            m_refreshTried = false;
            const QJsonObject data = QJsonDocument::fromJson(event.data.toUtf8()).object();
            QList<QJsonObject> documents;
            for (const QJsonValue& v : data.value(QStringLiteral("notices")).toArray())
                documents << v.toObject();
            deliver(documents);
        } else if (event.type == QLatin1String("revoked")) {
            // Only noted here; it is acted on when the server closes the reply.
            m_revoked = true;
        }
    }
}

void NoticeStream::deliver(const QList<QJsonObject>& documents)
{
    if (m_hasContext && !m_context)
        return;
    m_callback(documents, std::nullopt);
}

void NoticeStream::report(const BackendError& error)
{
    if (m_errorReported || (m_hasContext && !m_context))
        return;
    m_errorReported = true; // once per outage, not once per reconnection attempt
    m_callback({}, error);
}

void NoticeStream::onFinished()
{
    QNetworkReply* reply = m_reply;
    // Cleared first so that open() is allowed to run again.
    m_reply = nullptr;
    m_silenceTimer.stop();
    if (!reply)
        return;
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool refused = status == 401 || m_revoked;
    // One refresh only until a notices event arrives: a second 401 in a row falls through to the
    // error report with the server's message.
    if (refused && !m_refreshTried) {
        // The access token ran out or was revoked: renew the session (which signs the user out
        // when the server refuses the refresh token too) and follow again.
        m_refreshTried = true;
        QPointer<NoticeStream> self(this);
        m_backend->refreshSession([self](const std::optional<BackendError>& error) {
            if (!self)
                return;
            if (error && (error->kind() == BackendError::Kind::invalidRefreshToken ||
                          error->kind() == BackendError::Kind::unauthenticated))
                return; // the session is over: the auth-state listeners hear of it, not this one
            if (error && error->kind() != BackendError::Kind::network) {
                self->report(*error);
                return;
            }
            self->reopenLater();
        });
        return;
    }
    // Status 0 means no HTTP answer came. A cancelled request, as after the silence timer's abort,
    // reports nothing and just reopens, as does a 200 that ended.
    if (status != 200 && status != 0) {
        const QJsonObject body = QJsonDocument::fromJson(reply->readAll()).object();
        const QString message = body.value(QStringLiteral("message")).toString();
        report(BackendError{body.value(QStringLiteral("error")).toString(),
                            message.isEmpty() ? QStringLiteral("The server answered with an unexpected error (HTTP %1).").arg(status)
                                              : message});
    } else if (status == 0 && reply->error() != QNetworkReply::OperationCanceledError) {
        report(BackendError{QStringLiteral("network"), HttpBackend::unreachableDescription()});
    }
    reopenLater();
}

void NoticeStream::reopenLater()
{
    // The server's retry field sets the delay when it sent one, e.g. retry: 10000 waits 10 s;
    // otherwise 3 s.
    m_reopenTimer.start(m_parser.retryMs().value_or(kDefaultRetryMs));
}

} // namespace velmora
