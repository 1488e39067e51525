#pragma once

#include "accounts/Backend.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace velmora {

// The account sidebar's operations: profile, e-mail and password change, deletion, reports,
// sign-out. One instance per opening of the sidebar; creating it loads the profile.
class SidebarViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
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

    explicit SidebarViewModel(QObject* parent = nullptr);
    SidebarViewModel(Backend* backend, QObject* parent = nullptr);
    ~SidebarViewModel() override;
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
    void userProfileChanged();
    void reportsChanged();
    void isLoadingChanged();
    void alertChanged();
    void isOfflineChanged();

private:
    void alert(const QString& message);
    void setLoading(bool v);
    // The first step of the sensitive operations; runs `then` after the password was accepted.
    void reauthenticateThen(const QString& password, const QString& failurePrefix, std::function<void()> then);

    Backend* m_backend;
    std::optional<UserProfile> m_userProfile;
    QList<Report> m_reports;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
    bool m_showAlert = false;
    bool m_isOffline = false;
    int m_offlineListener = 0;
};

} // namespace velmora
