#pragma once

#include "accounts/Backend.h"
#include "accounts/SseParser.h"

#include <QPointer>
#include <QTimer>

class QNetworkReply;

namespace velmora {

class HttpBackend;

// One registration of the notices listener: the server-sent-event stream of the user's notices,
// reopened after a drop (after the delay the stream asked for), with the session refreshed when
// the server refuses the access token. Each "notices" event is a full snapshot.
class NoticeStream : public QObject {
    Q_OBJECT
public:
    NoticeStream(HttpBackend* backend, QString uid, QObject* context, Backend::NoticesCallback callback);
    ~NoticeStream() override;

    void open();

    // A stream that stays silent this long (heartbeats come every 15 s) is treated as dropped.
    static constexpr int kSilenceLimitMs = 45000;

private:
    void onData();
    void onFinished();
    void reopenLater();
    void report(const BackendError& error);
    void deliver(const QList<QJsonObject>& documents);

    HttpBackend* m_backend;
    QString m_uid;
    QPointer<QObject> m_context;
    bool m_hasContext;
    Backend::NoticesCallback m_callback;
    QPointer<QNetworkReply> m_reply;
    SseParser m_parser;
    QTimer m_reopenTimer;
    QTimer m_silenceTimer;
    bool m_revoked = false;
    bool m_errorReported = false;
    bool m_refreshTried = false;
};

} // namespace velmora
