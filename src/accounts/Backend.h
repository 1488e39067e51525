#pragma once

// The app's side of the accounts backend: authentication, the live notices query and the callable
// functions. Every completion is delivered on the GUI thread, and only while its `context` object
// is alive, so a view model that is gone receives nothing.

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace velmora {

struct BackendUser {
    QString uid;
    std::optional<QString> email;
    bool emailVerified = false;
    bool operator==(const BackendUser&) const = default;
};

struct BackendError {
    QString code;        // the server's stable code, or "network" / "internal" for local failures
    QString description; // readable, shown to the user as it stands

    // The codes the app acts on; every other code is only shown.
    enum class Kind { network, unauthenticated, invalidRefreshToken, other };
    Kind kind() const
    {
        if (code == QLatin1String("network"))
            return Kind::network;
        if (code == QLatin1String("unauthenticated"))
            return Kind::unauthenticated;
        if (code == QLatin1String("invalid-refresh-token"))
            return Kind::invalidRefreshToken;
        return Kind::other;
    }
};

class Backend {
public:
    using AuthStateCallback = std::function<void(const std::optional<BackendUser>&)>;
    using Done = std::function<void(const std::optional<BackendError>&)>;
    using CallDone = std::function<void(const QJsonValue& result, const std::optional<BackendError>&)>;
    // A snapshot: every matching document, each with its document id under "id".
    using NoticesCallback =
        std::function<void(const QList<QJsonObject>& documents, const std::optional<BackendError>&)>;

    virtual ~Backend() = default;

    virtual std::optional<BackendUser> currentUser() const = 0;

    // Called with the current user (or none) once the remembered session is known, then after
    // every sign-in and sign-out. Returns a handle for removal.
    virtual int addAuthStateListener(QObject* context, AuthStateCallback callback) = 0;
    virtual void removeAuthStateListener(int handle) = 0;

    // True while the remembered session is kept although the server cannot be reached; the
    // session is renewed when it can be again. Listeners hear every change.
    using OfflineCallback = std::function<void(bool offline)>;
    virtual bool isOffline() const { return false; }
    virtual int addOfflineListener(QObject* context, OfflineCallback callback)
    {
        Q_UNUSED(context);
        Q_UNUSED(callback);
        return 0;
    }
    virtual void removeOfflineListener(int handle) { Q_UNUSED(handle); }

    virtual void signIn(const QString& email, const QString& password, QObject* context, Done done) = 0;
    virtual void createUser(const QString& email, const QString& password, QObject* context, Done done) = 0;
    virtual void reloadUser(QObject* context, Done done) = 0;
    virtual void sendEmailVerification(QObject* context, Done done) = 0;
    virtual void sendPasswordReset(const QString& email, QObject* context, Done done) = 0;
    virtual void reauthenticate(const QString& email, const QString& password, QObject* context, Done done) = 0;
    virtual void updatePassword(const QString& newPassword, QObject* context, Done done) = 0;
    virtual void signOut(QObject* context, Done done) = 0;

    // The user's notices whose "agree" is false, live. Returns a registration handle.
    virtual int addNoticesListener(const QString& uid, QObject* context, NoticesCallback callback) = 0;
    virtual void removeNoticesListener(int handle) = 0;

    // Runs a callable function as the signed-in user. `payload` holds text values; none sends null.
    virtual void call(const QString& name, const std::optional<QJsonObject>& payload, QObject* context,
                      CallDone done) = 0;
};

} // namespace velmora
