#pragma once

#include "accounts/Accounts.h"
#include "accounts/Backend.h"

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace velmora {

struct RegisterModel {
    QString email;
    QString password;
    QString errorMessage;
    bool messageIsSuccess = false;
    bool acceptedTerms = false;
    bool accountCreated = false;
};

// The registration sheet: creates the account, sends the verification mail and stores the
// account's record; also the state of the terms sheet.
class RegisterViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The app's accounts, handed down by the window; set once.
    Q_PROPERTY(velmora::Accounts* accounts READ accounts WRITE setAccounts NOTIFY accountsChanged REQUIRED)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY registerModelChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY registerModelChanged)
    Q_PROPERTY(bool acceptedTerms READ acceptedTerms WRITE setAcceptedTerms NOTIFY registerModelChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY registerModelChanged)
    // The message reports a step that worked (green) rather than one that failed (red).
    Q_PROPERTY(bool messageIsSuccess READ messageIsSuccess NOTIFY registerModelChanged)
    // The account exists now; the sign-in form takes its address.
    Q_PROPERTY(bool accountCreated READ accountCreated NOTIFY accountCreatedChanged)
    Q_PROPERTY(QString passwordRules READ passwordRules CONSTANT)
    Q_PROPERTY(bool showLegalSheet READ showLegalSheet NOTIFY legalSheetChanged)
    Q_PROPERTY(QString legalSheetTitle READ legalSheetTitle NOTIFY legalSheetChanged)
    Q_PROPERTY(QString legalSheetAnchor READ legalSheetAnchor NOTIFY legalSheetChanged)
    Q_PROPERTY(QUrl legalSheetUrl READ legalSheetUrl NOTIFY legalSheetChanged)
public:
    // Works once `accounts` is set.
    explicit RegisterViewModel(QObject* parent = nullptr);
    RegisterViewModel(Backend* backend, QUrl termsBaseUrl, QObject* parent = nullptr);

    Accounts* accounts() const { return m_accounts; }
    void setAccounts(Accounts* accounts);

    const RegisterModel& registerModel() const { return m_model; }
    QString email() const { return m_model.email; }
    QString password() const { return m_model.password; }
    bool acceptedTerms() const { return m_model.acceptedTerms; }
    QString errorMessage() const { return m_model.errorMessage; }
    bool messageIsSuccess() const { return m_model.messageIsSuccess; }
    bool accountCreated() const { return m_model.accountCreated; }
    static QString passwordRules();
    void setEmail(const QString& v);
    void setPassword(const QString& v);
    void setAcceptedTerms(bool v);

    bool showLegalSheet() const { return m_showLegalSheet; }
    QString legalSheetTitle() const { return m_legalSheetTitle; }
    QString legalSheetAnchor() const { return m_legalSheetAnchor; }
    // The terms site's base address with the anchor appended.
    QUrl legalSheetUrl() const;

    Q_INVOKABLE void createAccount();
    Q_INVOKABLE void saveUserRecord();
    Q_INVOKABLE void toggleAcceptedTerms() { setAcceptedTerms(!m_model.acceptedTerms); }
    Q_INVOKABLE void openTerms();
    Q_INVOKABLE void closeTerms();

signals:
    void accountsChanged();
    void registerModelChanged();
    void accountCreatedChanged();
    void legalSheetChanged();

private:
    void setErrorMessage(const QString& message, bool success = false);

    Accounts* m_accounts = nullptr;
    Backend* m_backend = nullptr;
    QUrl m_termsBase;
    RegisterModel m_model;
    bool m_showLegalSheet = false;
    QString m_legalSheetTitle;
    QString m_legalSheetAnchor;
};

} // namespace velmora
