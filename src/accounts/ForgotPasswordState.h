#pragma once

#include "accounts/Accounts.h"
#include "accounts/Backend.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace velmora {

// The password-reset sheet's own state. One instance per opening of the sheet.
class ForgotPasswordState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The app's accounts, handed down by the window; set once.
    Q_PROPERTY(velmora::Accounts* accounts READ accounts WRITE setAccounts NOTIFY accountsChanged REQUIRED)
    Q_PROPERTY(QString resetEmail READ resetEmail WRITE setResetEmail NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool isSuccess READ isSuccess NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
public:
    static constexpr int kAutoDismissMs = 3000;

    // Works once `accounts` is set.
    explicit ForgotPasswordState(QObject* parent = nullptr);
    ForgotPasswordState(Backend* backend, QObject* parent = nullptr);

    Accounts* accounts() const { return m_accounts; }
    void setAccounts(Accounts* accounts);

    QString resetEmail() const { return m_resetEmail; }
    void setResetEmail(const QString& v);
    QString message() const { return m_message; }
    bool isSuccess() const { return m_isSuccess; }
    bool isLoading() const { return m_isLoading; }

    Q_INVOKABLE void sendResetLink();
    // The sheet was dismissed: whatever arrives later changes nothing.
    Q_INVOKABLE void cancel();

signals:
    void accountsChanged();
    void changed();
    // 3.0 s after a link was sent the sheet closes itself.
    void dismissRequested();

private:
    Accounts* m_accounts = nullptr;
    Backend* m_backend = nullptr;
    QString m_resetEmail;
    QString m_message;
    bool m_isSuccess = false;
    bool m_isLoading = false;
    bool m_cancelled = false;
};

} // namespace velmora
