#include "accounts/SidebarViewModel.h"

#include <QJsonArray>
#include <QPointer>

namespace velmora {

namespace {
const QString kNoUser = QStringLiteral("No user logged in");

std::optional<QString> textOf(const QJsonObject& o, const QString& key)
{
    const QJsonValue v = o.value(key);
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}
} // namespace

SidebarViewModel::SidebarViewModel(QObject* parent) : QObject(parent) {}

SidebarViewModel::SidebarViewModel(Backend* backend, QObject* parent) : QObject(parent)
{
    follow(backend);
}

void SidebarViewModel::setAccounts(Accounts* accounts)
{
    if (m_backend || !accounts)
        return;
    m_accounts = accounts;
    follow(&accounts->backend());
    emit accountsChanged();
}

void SidebarViewModel::follow(Backend* backend)
{
    m_backend = backend;
    const bool offline = backend->isOffline();
    if (std::exchange(m_isOffline, offline) != offline)
        emit isOfflineChanged();
    m_offlineListener = m_backend->addOfflineListener(this, [this](bool offline) {
        if (std::exchange(m_isOffline, offline) == offline)
            return;
        emit isOfflineChanged();
        if (!offline && !m_userProfile)
            fetchUserProfile();
    });
    fetchUserProfile();
}

SidebarViewModel::~SidebarViewModel()
{
    if (m_backend)
        m_backend->removeOfflineListener(m_offlineListener);
}

void SidebarViewModel::alert(const QString& message)
{
    m_errorMessage = message;
    m_showAlert = true;
    emit alertChanged();
}

void SidebarViewModel::setShowAlert(bool v)
{
    if (std::exchange(m_showAlert, v) != v)
        emit alertChanged();
}

void SidebarViewModel::setLoading(bool v)
{
    if (std::exchange(m_isLoading, v) != v)
        emit isLoadingChanged();
}

QVariantList SidebarViewModel::reportsForQml() const
{
    QVariantList out;
    for (const Report& r : m_reports) {
        out << QVariantMap{{QStringLiteral("id"), r.id.value_or(QString())},
                           {QStringLiteral("userId"), r.userId},
                           {QStringLiteral("title"), r.title},
                           {QStringLiteral("message"), r.message},
                           {QStringLiteral("date"), r.date.value_or(QString())},
                           {QStringLiteral("hasDate"), r.date.has_value()},
                           {QStringLiteral("status"), r.status}};
    }
    return out;
}

void SidebarViewModel::fetchUserProfile()
{
    if (!m_backend->currentUser()) {
        alert(kNoUser);
        return;
    }
    setLoading(true);
    QPointer<SidebarViewModel> self(this);
    m_backend->call(QStringLiteral("getUserProfile"), std::nullopt, this,
                    [self](const QJsonValue& result, const std::optional<BackendError>& error) {
                        if (!self)
                            return;
                        self->setLoading(false);
                        if (error) {
                            self->alert(error->description);
                            return;
                        }
                        if (!result.isObject())
                            return;
                        const auto user = self->m_backend->currentUser();
                        UserProfile profile;
                        profile.email = textOf(result.toObject(), QStringLiteral("email"))
                                            .value_or(user && user->email ? *user->email : QString());
                        profile.createdAt = profile.updatedAt = QDateTime::currentDateTime();
                        self->m_userProfile = profile;
                        emit self->userProfileChanged();
                    });
}

void SidebarViewModel::fetchReports()
{
    if (!m_backend->currentUser()) {
        alert(kNoUser);
        return;
    }
    setLoading(true);
    QPointer<SidebarViewModel> self(this);
    m_backend->call(QStringLiteral("getUserReports"), std::nullopt, this,
                    [self](const QJsonValue& result, const std::optional<BackendError>& error) {
                        if (!self)
                            return;
                        self->setLoading(false);
                        if (error) {
                            self->alert(error->description);
                            return;
                        }
                        const QJsonValue list = result.toObject().value(QStringLiteral("reports"));
                        if (!result.isObject() || !list.isArray())
                            return;
                        QList<Report> reports;
                        for (const QJsonValue& v : list.toArray()) {
                            if (!v.isObject())
                                return; // not a list of dictionaries: keep what was there
                            const QJsonObject o = v.toObject();
                            const auto id = textOf(o, QStringLiteral("id"));
                            const auto userId = textOf(o, QStringLiteral("userId"));
                            const auto title = textOf(o, QStringLiteral("title"));
                            const auto message = textOf(o, QStringLiteral("message"));
                            const auto status = textOf(o, QStringLiteral("status"));
                            if (!id || !userId || !title || !message || !status)
                                continue;
                            reports << Report{id, *userId, *title, *message, textOf(o, QStringLiteral("date")), *status};
                        }
                        self->m_reports = reports;
                        emit self->reportsChanged();
                    });
}

void SidebarViewModel::reauthenticateThen(const QString& password, const QString& failurePrefix,
                                          std::function<void()> then)
{
    const auto user = m_backend->currentUser();
    if (!user || !user->email) {
        alert(kNoUser);
        return;
    }
    setLoading(true);
    QPointer<SidebarViewModel> self(this);
    m_backend->reauthenticate(*user->email, password, this,
                              [self, failurePrefix, then = std::move(then)](const std::optional<BackendError>& error) {
                                  if (!self)
                                      return;
                                  if (error) {
                                      self->setLoading(false);
                                      self->alert(failurePrefix + error->description);
                                      return;
                                  }
                                  then();
                              });
}

void SidebarViewModel::updateEmail(const QString& currentPassword, const QString& newEmail)
{
    QPointer<SidebarViewModel> self(this);
    reauthenticateThen(currentPassword, QStringLiteral("Current password is incorrect: "), [self, newEmail] {
        self->m_backend->call(QStringLiteral("changeEmail"), QJsonObject{{QStringLiteral("newEmail"), newEmail}}, self,
                              [self, newEmail](const QJsonValue&, const std::optional<BackendError>& error) {
                                  if (!self)
                                      return;
                                  self->setLoading(false);
                                  if (error) {
                                      self->alert(QStringLiteral("Failed to change email: ") + error->description);
                                      return;
                                  }
                                  if (self->m_userProfile) {
                                      self->m_userProfile->email = newEmail;
                                      emit self->userProfileChanged();
                                  }
                                  self->alert(QStringLiteral("Email changed successfully"));
                              });
    });
}

void SidebarViewModel::updatePassword(const QString& currentPassword, const QString& newPassword)
{
    QPointer<SidebarViewModel> self(this);
    reauthenticateThen(currentPassword, QStringLiteral("Current password is incorrect: "), [self, newPassword] {
        self->m_backend->updatePassword(newPassword, self, [self](const std::optional<BackendError>& error) {
            if (!self)
                return;
            self->setLoading(false);
            self->alert(error ? QStringLiteral("Failed to change password: ") + error->description
                              : QStringLiteral("Password changed successfully"));
        });
    });
}

bool SidebarViewModel::changePassword(const QString& currentPassword, const QString& newPassword,
                                      const QString& confirmPassword)
{
    if (newPassword != confirmPassword) {
        alert(QStringLiteral("New passwords don't match"));
        return false;
    }
    updatePassword(currentPassword, newPassword);
    return true;
}

void SidebarViewModel::removeAccount(const QString& password)
{
    QPointer<SidebarViewModel> self(this);
    reauthenticateThen(password, QStringLiteral("Password is incorrect: "), [self] {
        Backend* backend = self->m_backend;
        // Runs even when the sidebar has closed meanwhile: a deleted account must not stay signed in.
        backend->call(QStringLiteral("deleteAccount"), std::nullopt, nullptr,
                      [self, backend](const QJsonValue&, const std::optional<BackendError>& error) {
                          if (self)
                              self->setLoading(false);
                          if (error) {
                              if (self)
                                  self->alert(QStringLiteral("Failed to delete account: ") + error->description);
                              return;
                          }
                          backend->signOut(nullptr, nullptr);
                      });
    });
}

void SidebarViewModel::sendReport(const QString& title, const QString& message)
{
    const auto user = m_backend->currentUser();
    if (!user) {
        alert(kNoUser);
        return;
    }
    const QString uid = user->uid;
    setLoading(true);
    QPointer<SidebarViewModel> self(this);
    m_backend->call(QStringLiteral("submitReport"),
                    QJsonObject{{QStringLiteral("title"), title}, {QStringLiteral("message"), message}}, this,
                    [self, uid, title, message](const QJsonValue& result, const std::optional<BackendError>& error) {
                        if (!self)
                            return;
                        self->setLoading(false);
                        if (error) {
                            self->alert(error->description);
                            return;
                        }
                        if (!result.isObject())
                            return;
                        const QJsonObject o = result.toObject();
                        Report report{textOf(o, QStringLiteral("reportId")),
                                      uid,
                                      textOf(o, QStringLiteral("title")).value_or(title),
                                      textOf(o, QStringLiteral("message")).value_or(message),
                                      textOf(o, QStringLiteral("date")),
                                      textOf(o, QStringLiteral("status")).value_or(QStringLiteral("pending"))};
                        self->m_reports.prepend(report);
                        emit self->reportsChanged();
                        self->alert(QStringLiteral("Report submitted successfully"));
                    });
}

void SidebarViewModel::signOut()
{
    QPointer<SidebarViewModel> self(this);
    m_backend->signOut(this, [self](const std::optional<BackendError>& error) {
        if (self && error)
            self->alert(error->description);
    });
}

} // namespace velmora
