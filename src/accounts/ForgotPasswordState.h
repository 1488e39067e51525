#pragma once

#include "accounts/Backend.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace velmora {

// The password-reset sheet's own state. One instance per opening of the sheet.
class ForgotPasswordState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString resetEmail READ resetEmail WRITE setResetEmail NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool isSuccess READ isSuccess NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
public:
    static constexpr int kAutoDismissMs = 3000;

    explicit ForgotPasswordState(QObject* parent = nullptr);
    ForgotPasswordState(Backend* backend, QObject* parent = nullptr);

    QString resetEmail() const { return m_resetEmail; }
    void setResetEmail(const QString& v);
    QString message() const { return m_message; }
    bool isSuccess() const { return m_isSuccess; }
    bool isLoading() const { return m_isLoading; }

    Q_INVOKABLE void sendResetLink();
    // The sheet was dismissed: whatever arrives later changes nothing.
    Q_INVOKABLE void cancel();

signals:
    void changed();
    // 3.0 s after a link was sent the sheet closes itself.
    void dismissRequested();

private:
    Backend* m_backend;
    QString m_resetEmail;
    QString m_message;
    bool m_isSuccess = false;
    bool m_isLoading = false;
    bool m_cancelled = false;
};

} // namespace velmora
