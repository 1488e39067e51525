#pragma once

#include "accounts/Accounts.h"
#include "accounts/Backend.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace velmora {

// The account sidebar's operations: profile, e-mail and password change, deletion, reports,
// sign-out. One instance per opening of the sidebar; it loads the profile as soon as it has its
// backend.
class SidebarViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The app's accounts, handed down by the window; set once.
    Q_PROPERTY(velmora::Accounts* accounts READ accounts WRITE setAccounts NOTIFY accountsChanged REQUIRED)
    Q_PROPERTY(bool hasUserProfile READ hasUserProfile NOTIFY userProfileChanged)
    Q_PROPERTY(QString userEmail READ userEmail NOTIFY userProfileChanged)
    Q_PROPERTY(QVariantList reports READ reportsForQml NOTIFY reportsChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY alertChanged)
    Q_PROPERTY(bool showAlert READ showAlert WRITE setShowAlert NOTIFY alertChanged)
    Q_PROPERTY(bool isOffline READ isOffline NOTIFY isOfflineChanged)
public:
    struct UserProfile {
        QString email;
        std::optional<QDateTime> createdAt;
        std::optional<QDateTime> updatedAt;
    };
    struct Report {
        std::optional<QString> id;
        QString userId;
        QString title;
        QString message;
        std::optional<QString> date;
        QString status;
        bool operator==(const Report&) const = default;
    };

    // Works once `accounts` is set.
    explicit SidebarViewModel(QObject* parent = nullptr);
    SidebarViewModel(Backend* backend, QObject* parent = nullptr);
    ~SidebarViewModel() override;

    Accounts* accounts() const { return m_accounts; }
    void setAccounts(Accounts* accounts);
    // The session is kept from the keyring while the server cannot be reached.
    bool isOffline() const { return m_isOffline; }

    const std::optional<UserProfile>& userProfile() const { return m_userProfile; }
    bool hasUserProfile() const { return m_userProfile.has_value(); }
    QString userEmail() const { return m_userProfile ? m_userProfile->email : QString(); }
    const QList<Report>& reports() const { return m_reports; }
    QVariantList reportsForQml() const;
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }
    bool showAlert() const { return m_showAlert; }
    void setShowAlert(bool v);

    Q_INVOKABLE void fetchUserProfile();
    Q_INVOKABLE void fetchReports();
    Q_INVOKABLE void updateEmail(const QString& currentPassword, const QString& newEmail);
    Q_INVOKABLE void updatePassword(const QString& currentPassword, const QString& newPassword);
    // The password sheet's action: checks the confirmation first. Returns whether the sheet may
    // close (false: the passwords differ, the alert is up and nothing was sent).
    Q_INVOKABLE bool changePassword(const QString& currentPassword, const QString& newPassword,
                                    const QString& confirmPassword);
    Q_INVOKABLE void removeAccount(const QString& password);
    Q_INVOKABLE void sendReport(const QString& title, const QString& message);
    Q_INVOKABLE void signOut();

signals:
    void accountsChanged();
    void userProfileChanged();
    void reportsChanged();
    void isLoadingChanged();
    void alertChanged();
    void isOfflineChanged();

private:
    void follow(Backend* backend);
    void alert(const QString& message);
    void setLoading(bool v);
    // The first step of the sensitive operations; runs `then` after the password was accepted.
    void reauthenticateThen(const QString& password, const QString& failurePrefix, std::function<void()> then);

    Accounts* m_accounts = nullptr;
    Backend* m_backend = nullptr;
    std::optional<UserProfile> m_userProfile;
    QList<Report> m_reports;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
    bool m_showAlert = false;
    bool m_isOffline = false;
    int m_offlineListener = 0;
};

} // namespace velmora
