#pragma once

#include "accounts/Accounts.h"
#include "accounts/Backend.h"
#include "accounts/NetworkMonitor.h"
#include "accounts/Notice.h"

#include <QList>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <atomic>
#include <memory>
#include <optional>

namespace velmora {

// The one sign-in session of the window: follows the backend's authentication state, signs in
// with the form's fields, holds the verified flag and the notices the user still has to agree to.
class LogInViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The app's accounts, handed down by the window; set once.
    Q_PROPERTY(velmora::Accounts* accounts READ accounts WRITE setAccounts NOTIFY accountsChanged REQUIRED)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY logInModelChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY logInModelChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY logInModelChanged)
    Q_PROPERTY(bool isUserLoggedIn READ isUserLoggedIn NOTIFY isUserLoggedInChanged)
    Q_PROPERTY(bool isEmailVerified READ isEmailVerified NOTIFY isEmailVerifiedChanged)
    Q_PROPERTY(bool isCheckingAuthState READ isCheckingAuthState NOTIFY isCheckingAuthStateChanged)
    Q_PROPERTY(QVariantList pendingNotices READ pendingNoticesForQml NOTIFY pendingNoticesChanged)
    // Plain words for the form when this desktop has no keyring to remember the sign-in; empty otherwise.
    Q_PROPERTY(QString keyringNotice READ keyringNotice NOTIFY keyringNoticeChanged)
public:
    // The window's session: it starts following the backend once `accounts` is set.
    explicit LogInViewModel(QObject* parent = nullptr);
    LogInViewModel(Backend* backend, std::unique_ptr<NetworkMonitor> monitor, QObject* parent = nullptr);
    ~LogInViewModel() override;

    Accounts* accounts() const { return m_accounts; }
    void setAccounts(Accounts* accounts);

    const LogInModel& logInModel() const { return m_model; }
    QString email() const { return m_model.email; }
    QString password() const { return m_model.password; }
    QString errorMessage() const { return m_model.errorMessage; }
    void setEmail(const QString& email);
    void setPassword(const QString& password);

    bool isUserLoggedIn() const { return m_isUserLoggedIn; }
    bool isEmailVerified() const { return m_isEmailVerified; }
    bool isCheckingAuthState() const { return m_isCheckingAuthState; }
    const QList<Notice>& pendingNotices() const { return m_pendingNotices; }
    QVariantList pendingNoticesForQml() const;
    bool isOnline() const { return m_isOnline.load(); }
    QString keyringNotice() const;
    bool hasNoticesListener() const { return m_noticesListener.has_value(); }

    Q_INVOKABLE void signIn();
    Q_INVOKABLE void agreeToNotice(const QString& noticeId);
    Q_INVOKABLE void stopListeners();
    // The form's "Sign up" action: empties the e-mail, password and message.
    Q_INVOKABLE void clearForm();

signals:
    void accountsChanged();
    void logInModelChanged();
    void isUserLoggedInChanged();
    void isEmailVerifiedChanged();
    void isCheckingAuthStateChanged();
    void pendingNoticesChanged();
    void keyringNoticeChanged();

private:
    void follow(Backend* backend, std::unique_ptr<NetworkMonitor> monitor);
    void startNetworkMonitor();
    void onAuthState(const std::optional<BackendUser>& user);
    void applySignedIn(bool verified);
    // `keepFollowing` keeps a notices registration that already follows the current user.
    void afterVerification(bool keepFollowing = false);
    void startNoticesListener(bool keepFollowing);
    void setLoggedIn(bool v);
    void setVerified(bool v);
    void setChecking(bool v);
    void setPendingNotices(QList<Notice> notices);
    void setErrorMessage(const QString& message);

    Accounts* m_accounts = nullptr;
    Backend* m_backend = nullptr;
    LogInModel m_model;
    bool m_isUserLoggedIn = false;
    bool m_isEmailVerified = false;
    bool m_isCheckingAuthState = true;
    QList<Notice> m_pendingNotices;
    std::optional<int> m_authStateListener;
    std::unique_ptr<NetworkMonitor> m_networkMonitor;
    std::atomic<bool> m_isOnline{false};
    std::optional<int> m_noticesListener;
    QString m_noticesUid; // whose notices the registration follows
    int m_signInsInFlight = 0;
};

} // namespace velmora
