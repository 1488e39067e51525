#pragma once

// An in-process backend for tests. Every operation is recorded as a pending call; a test either
// finishes calls itself (in any order, to check ordering rules) or installs a responder that
// answers each call on the next turn of the event loop.

#include "accounts/Backend.h"

#include <QPointer>
#include <QTimer>
#include <deque>
#include <map>

namespace velmora::testing {

class FakeBackend : public Backend {
public:
    struct Call {
        QString op;        // "signIn", "createUser", ..., or "call:<function name>"
        QJsonObject args;  // the arguments by name, the payload for a function
        bool hasPayload = false;
        std::function<void(const QJsonValue&, const std::optional<BackendError>&)> finish;
    };
    struct Response {
        QJsonValue result;
        std::optional<BackendError> error;
    };
    using Responder = std::function<Response(const Call&)>;

    std::optional<BackendUser> user;
    Responder responder; // when set, calls answer themselves
    std::deque<Call> pending;
    QList<Call> history;

    static BackendError error(const QString& description, const QString& code = QStringLiteral("invalid-argument"))
    {
        return BackendError{code, description};
    }

    // --- driving the fake -------------------------------------------------------------------
    bool hasPending(const QString& op) const
    {
        return std::any_of(pending.begin(), pending.end(), [&](const Call& c) { return c.op == op; });
    }
    // Finishes the oldest pending call of `op`; returns false if there is none.
    bool finish(const QString& op, const QJsonValue& result = {}, const std::optional<BackendError>& err = {})
    {
        for (auto it = pending.begin(); it != pending.end(); ++it) {
            if (it->op == op) {
                Call c = *it;
                pending.erase(it);
                c.finish(result, err);
                return true;
            }
        }
        return false;
    }
    int count(const QString& op) const
    {
        return static_cast<int>(std::count_if(history.begin(), history.end(), [&](const Call& c) { return c.op == op; }));
    }
    void setUser(const std::optional<BackendUser>& u, bool notify = true)
    {
        user = u;
        if (notify)
            notifyAuth();
    }
    void notifyAuth()
    {
        const auto copy = m_listeners;
        for (const auto& [handle, l] : copy) {
            if (l.context)
                l.callback(user);
        }
    }
    // Sends a snapshot (or an error) to every live notices registration.
    void pushNotices(const QList<QJsonObject>& docs, const std::optional<BackendError>& err = {})
    {
        const auto copy = m_notices;
        for (const auto& [handle, l] : copy) {
            if (l.context)
                l.callback(docs, err);
        }
    }
    int noticesRegistrations() const { return static_cast<int>(m_notices.size()); }
    int authListeners() const { return static_cast<int>(m_listeners.size()); }

    // --- Backend ------------------------------------------------------------------------------
    std::optional<BackendUser> currentUser() const override { return user; }

    int addAuthStateListener(QObject* context, AuthStateCallback callback) override
    {
        const int h = m_next++;
        m_listeners[h] = {context, std::move(callback)};
        if (reportAtStart) {
            QTimer::singleShot(0, &m_timerContext, [this, h] {
                auto it = m_listeners.find(h);
                if (it != m_listeners.end() && it->second.context)
                    it->second.callback(user);
            });
        }
        return h;
    }
    void removeAuthStateListener(int handle) override { m_listeners.erase(handle); }

    bool isOffline() const override { return offline; }
    int addOfflineListener(QObject* context, OfflineCallback callback) override
    {
        const int h = m_next++;
        m_offlineListeners[h] = {context, std::move(callback)};
        return h;
    }
    void removeOfflineListener(int handle) override { m_offlineListeners.erase(handle); }
    // Tells the offline listeners, as the real client does when the server goes away or returns.
    void setOffline(bool value)
    {
        offline = value;
        const auto listeners = m_offlineListeners;
        for (const auto& [h, l] : listeners)
            if (l.context)
                l.callback(value);
    }

    void signIn(const QString& email, const QString& password, QObject* ctx, Done done) override
    {
        record("signIn", {{"email", email}, {"password", password}}, ctx, std::move(done));
    }
    void createUser(const QString& email, const QString& password, QObject* ctx, Done done) override
    {
        record("createUser", {{"email", email}, {"password", password}}, ctx, std::move(done));
    }
    void reloadUser(QObject* ctx, Done done) override { record("reloadUser", {}, ctx, std::move(done)); }
    void sendEmailVerification(QObject* ctx, Done done) override
    {
        record("sendEmailVerification", {}, ctx, std::move(done));
    }
    void sendPasswordReset(const QString& email, QObject* ctx, Done done) override
    {
        record("sendPasswordReset", {{"email", email}}, ctx, std::move(done));
    }
    void reauthenticate(const QString& email, const QString& password, QObject* ctx, Done done) override
    {
        record("reauthenticate", {{"email", email}, {"password", password}}, ctx, std::move(done));
    }
    void updatePassword(const QString& newPassword, QObject* ctx, Done done) override
    {
        record("updatePassword", {{"password", newPassword}}, ctx, std::move(done));
    }
    void signOut(QObject* ctx, Done done) override { record("signOut", {}, ctx, std::move(done)); }

    int addNoticesListener(const QString& uid, QObject* context, NoticesCallback callback) override
    {
        const int h = m_next++;
        m_notices[h] = {context, std::move(callback)};
        noticesUids << uid;
        return h;
    }
    void removeNoticesListener(int handle) override { m_notices.erase(handle); }

    void call(const QString& name, const std::optional<QJsonObject>& payload, QObject* ctx, CallDone done) override
    {
        Call c{QStringLiteral("call:") + name, payload.value_or(QJsonObject{}), payload.has_value(), {}};
        QPointer<QObject> guard(ctx);
        const bool hasCtx = ctx != nullptr;
        c.finish = [guard, hasCtx, done = std::move(done)](const QJsonValue& r, const std::optional<BackendError>& e) {
            if ((hasCtx && !guard) || !done)
                return;
            done(r, e);
        };
        enqueue(std::move(c));
    }

    bool reportAtStart = true;
    bool offline = false;
    QStringList noticesUids;

private:
    template <typename Cb>
    struct Listener {
        QPointer<QObject> context;
        Cb callback;
    };

    void record(const char* op, const QJsonObject& args, QObject* ctx, Done done)
    {
        QPointer<QObject> guard(ctx);
        const bool hasCtx = ctx != nullptr;
        Call c{QString::fromLatin1(op), args, false, {}};
        c.finish = [guard, hasCtx, done = std::move(done)](const QJsonValue&, const std::optional<BackendError>& e) {
            if ((hasCtx && !guard) || !done)
                return;
            done(e);
        };
        enqueue(std::move(c));
    }

    void enqueue(Call c)
    {
        history << c;
        if (!responder) {
            pending.push_back(std::move(c));
            return;
        }
        const Response r = responder(c);
        QTimer::singleShot(0, &m_timerContext, [c, r] { c.finish(r.result, r.error); });
    }

    std::map<int, Listener<AuthStateCallback>> m_listeners;
    std::map<int, Listener<OfflineCallback>> m_offlineListeners;
    std::map<int, Listener<NoticesCallback>> m_notices;
    int m_next = 1;
    QObject m_timerContext;
};

} // namespace velmora::testing
