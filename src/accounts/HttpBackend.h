#pragma once

#include "accounts/Backend.h"
#include "accounts/TokenStore.h"

#include <QDateTime>
#include <QHash>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QUrl>
#include <memory>

class QNetworkReply;
class QTimer;

namespace velmora {

class NoticeStream;

// The backend client over HTTP/JSON on Qt's network stack (see docs/backend-api.md). It keeps the
// session (user, short-lived access token, single-use refresh token) in memory and the refresh
// token in the TokenStore; an answer "unauthenticated" refreshes the session and retries once.
class HttpBackend : public QObject, public Backend {
    Q_OBJECT
public:
    HttpBackend(QUrl baseUrl, std::unique_ptr<TokenStore> store, QObject* parent = nullptr);
    ~HttpBackend() override;

    // Reads the remembered session and reports it to the auth-state listeners. Called once.
    void start();
    bool isStarted() const { return m_started; }
    QUrl baseUrl() const { return m_base; }

    std::optional<BackendUser> currentUser() const override { return m_user; }
    int addAuthStateListener(QObject* context, AuthStateCallback callback) override;
    void removeAuthStateListener(int handle) override;
    bool isOffline() const override { return m_offline; }
    int addOfflineListener(QObject* context, OfflineCallback callback) override;
    void removeOfflineListener(int handle) override;

    void signIn(const QString& email, const QString& password, QObject* context, Done done) override;
    void createUser(const QString& email, const QString& password, QObject* context, Done done) override;
    void reloadUser(QObject* context, Done done) override;
    void sendEmailVerification(QObject* context, Done done) override;
    void sendPasswordReset(const QString& email, QObject* context, Done done) override;
    void reauthenticate(const QString& email, const QString& password, QObject* context, Done done) override;
    void updatePassword(const QString& newPassword, QObject* context, Done done) override;
    void signOut(QObject* context, Done done) override;

    int addNoticesListener(const QString& uid, QObject* context, NoticesCallback callback) override;
    void removeNoticesListener(int handle) override;

    void call(const QString& name, const std::optional<QJsonObject>& payload, QObject* context,
              CallDone done) override;

    // What the notice streams need from the session (also used by tests).
    QString accessToken() const { return m_accessToken; }
    using RefreshDone = std::function<void(const std::optional<BackendError>&)>;
    void refreshSession(RefreshDone done);
    QNetworkAccessManager* network() { return &m_network; }
    // Drops the access token as if it had run out (diagnostics and tests of the renewal path).
    void invalidateAccessToken() { m_accessToken = QStringLiteral("at_expired"); }

    static QString unreachableDescription();
    static QString offlineSignOutDescription();

private:
    struct Answer {
        int status = 0;
        QJsonObject body;
        std::optional<BackendError> error;
    };
    using AnswerDone = std::function<void(const Answer&)>;

    void send(const QByteArray& method, const QString& path, const std::optional<QJsonObject>& body,
              bool withToken, AnswerDone done);
    // An authenticated request: refreshes a token that is about to run out, retries once after
    // "unauthenticated".
    void sendAuthed(const QByteArray& method, const QString& path, const std::optional<QJsonObject>& body,
                    AnswerDone done);
    void startSession(const QString& path, const QString& email, const QString& password, QObject* context,
                      Done done);
    void applySession(const QJsonObject& session);
    void signOutLocally();
    void rememberSession();
    void setOffline(bool offline);
    void retryWhileOffline();
    void notifyAuthState();
    bool accessTokenFresh() const;
    static Answer readAnswer(QNetworkReply* reply);

    struct Listener {
        QPointer<QObject> context;
        AuthStateCallback callback;
    };

    QUrl m_base;
    std::unique_ptr<TokenStore> m_store;
    QNetworkAccessManager m_network;
    bool m_started = false;
    bool m_restored = false;
    std::optional<BackendUser> m_user;
    QString m_accessToken;
    QString m_refreshToken;
    QDateTime m_accessExpiry;
    QHash<int, Listener> m_listeners;
    int m_nextHandle = 1;
    QHash<int, QPointer<NoticeStream>> m_streams;
    bool m_offline = false;
    int m_retryDelayMs = 0;
    QTimer* m_retry = nullptr;
    struct OfflineListener {
        QPointer<QObject> context;
        OfflineCallback callback;
    };
    QHash<int, OfflineListener> m_offlineListeners;
    QList<RefreshDone> m_refreshWaiters;
};

} // namespace velmora
