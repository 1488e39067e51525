#include "accounts/ForgotPasswordState.h"

#include <QPointer>
#include <QTimer>

namespace velmora {

ForgotPasswordState::ForgotPasswordState(QObject* parent) : QObject(parent) {}

ForgotPasswordState::ForgotPasswordState(Backend* backend, QObject* parent) : QObject(parent), m_backend(backend) {}

void ForgotPasswordState::setAccounts(Accounts* accounts)
{
    if (m_backend || !accounts)
        return;
    m_accounts = accounts;
    m_backend = &accounts->backend();
    emit accountsChanged();
}

void ForgotPasswordState::setResetEmail(const QString& v)
{
    if (std::exchange(m_resetEmail, v) != v)
        emit changed();
}

void ForgotPasswordState::sendResetLink()
{
    m_isLoading = true;
    m_message.clear();
    if (m_resetEmail.isEmpty()) {
        m_isLoading = false;
        m_isSuccess = false;
        m_message = QStringLiteral("Please enter your email address");
        emit changed();
        return;
    }
    emit changed();
    QPointer<ForgotPasswordState> self(this);
    m_backend->sendPasswordReset(m_resetEmail, this, [self](const std::optional<BackendError>& error) {
        if (!self || self->m_cancelled)
            return;
        const bool success = !error;
        self->m_isLoading = false;
        self->m_isSuccess = success;
        self->m_message = success ? QStringLiteral("Password reset email sent. Check your inbox.") : error->description;
        emit self->changed();
        if (success) {
            QTimer::singleShot(kAutoDismissMs, self, [self] {
                if (self && !self->m_cancelled)
                    emit self->dismissRequested();
            });
        }
    });
}

void ForgotPasswordState::cancel()
{
    m_cancelled = true;
}

} // namespace velmora
