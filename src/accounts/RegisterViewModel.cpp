/*
 * Drives the registration sheet. createAccount checks the terms box, asks the backend to create
 * the user and, on success, marks the account created, sends the verification mail when a user is
 * current and stores the account record through the saveUserData function. These steps answer
 * independently, so the message shown is whichever callback wrote last. The terms sheet is plain
 * state: openTerms sets title, anchor and visibility, and legalSheetUrl joins the anchor to the
 * base address taken from the accounts.
 */
#include "accounts/RegisterViewModel.h"

#include "accounts/ConsoleLog.h"

#include <QJsonDocument>
#include <QPointer>

namespace velmora {

RegisterViewModel::RegisterViewModel(QObject* parent) : QObject(parent) {}

RegisterViewModel::RegisterViewModel(Backend* backend, QUrl termsBaseUrl, QObject* parent)
    : QObject(parent), m_backend(backend), m_termsBase(std::move(termsBaseUrl))
{
}

void RegisterViewModel::setAccounts(Accounts* accounts)
{
    // Ignored once any backend is set, including one from the backend-taking constructor, and for
    // a null pointer.
    if (m_backend || !accounts)
        return;
    m_accounts = accounts;
    m_backend = &accounts->backend();
    m_termsBase = accounts->termsUrl();
    emit accountsChanged();
}

void RegisterViewModel::setEmail(const QString& v)
{
    if (std::exchange(m_model.email, v) != v)
        emit registerModelChanged();
}

void RegisterViewModel::setPassword(const QString& v)
{
    if (std::exchange(m_model.password, v) != v)
        emit registerModelChanged();
}

void RegisterViewModel::setAcceptedTerms(bool v)
{
    if (std::exchange(m_model.acceptedTerms, v) != v)
        emit registerModelChanged();
}

void RegisterViewModel::setErrorMessage(const QString& message, bool success)
{
    // Compared before writing, so that a flip of the success flag alone, with the same text, still
    // emits.
    const bool changed = m_model.errorMessage != message || m_model.messageIsSuccess != success;
    m_model.errorMessage = message;
    m_model.messageIsSuccess = success;
    if (changed)
        emit registerModelChanged();
}

QString RegisterViewModel::passwordRules()
{
    return QStringLiteral("Password must be 8+ characters with uppercase, lowercase, numbers, and symbols");
}

void RegisterViewModel::createAccount()
{
    if (!m_model.acceptedTerms) {
        setErrorMessage(QStringLiteral("You must agree to the Terms of Service to create an account"));
        return;
    }
    QPointer<RegisterViewModel> self(this);
    m_backend->createUser(m_model.email, m_model.password, this, [self](const std::optional<BackendError>& error) {
        if (!self)
            return;
        if (error) {
            // Any creation failure shows the password rules; the backend's own description goes
            // only to the console.
            self->setErrorMessage(passwordRules());
            consoleLog(QStringLiteral("❌ Registration error: ") + error->description);
            return;
        }
        self->setErrorMessage(QStringLiteral("User created successfully. Please verify your email."), true);
        // exchange keeps the signal to the first success; later successes leave accountCreated
        // true without emitting.
        if (!std::exchange(self->m_model.accountCreated, true))
            emit self->accountCreatedChanged();
        // The verification mail goes to the current user, so it is only sent when the backend
        // reports one.
        if (self->m_backend->currentUser()) {
            self->m_backend->sendEmailVerification(self, [self](const std::optional<BackendError>& error) {
                if (!self)
                    return;
                if (error)
                    self->setErrorMessage(error->description);
                else
                    self->setErrorMessage(QStringLiteral("Verification email sent. Check your inbox."), true);
            });
        }
        self->saveUserRecord();
    });
}

void RegisterViewModel::saveUserRecord()
{
    const auto user = m_backend->currentUser();
    if (!user) {
        consoleLog(QStringLiteral("❌ No current user - Auth registration may have failed"));
        return;
    }
    // A user without an e-mail sends an empty string rather than null.
    const QJsonObject payload{{QStringLiteral("userId"), user->uid},
                              {QStringLiteral("email"), user->email.value_or(QString())}};
    consoleLog(QStringLiteral("🔄 Sending data to function for authenticated user: ") +
               QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact)));
    QPointer<RegisterViewModel> self(this);
    m_backend->call(QStringLiteral("saveUserData"), payload, this,
                    [self](const QJsonValue& result, const std::optional<BackendError>& error) {
                        if (!self)
                            return;
                        if (error) {
                            consoleLog(QStringLiteral("❌ Error saving user data: ") + error->description);
                            self->setErrorMessage(QStringLiteral("Failed to save user data: ") + error->description);
                            return;
                        }
                        consoleLog(QStringLiteral("✅ User data saved successfully to Accounts collection"));
                        if (result.isObject())
                            consoleLog(QStringLiteral("✅ Function response: ") +
                                       QString::fromUtf8(QJsonDocument(result.toObject()).toJson(QJsonDocument::Compact)));
                    });
}

QUrl RegisterViewModel::legalSheetUrl() const
{
    // Plain string joining: before openTerms the anchor is empty and the URL is the base itself;
    // after it the base gets #eula appended.
    return QUrl(m_termsBase.toString() + m_legalSheetAnchor);
}

void RegisterViewModel::openTerms()
{
    m_legalSheetTitle = QStringLiteral("Terms of Service");
    m_legalSheetAnchor = QStringLiteral("#eula");
    m_showLegalSheet = true;
    emit legalSheetChanged();
}

void RegisterViewModel::closeTerms()
{
    // Title and anchor stay as they were, so legalSheetUrl keeps pointing at the terms after the
    // sheet closes.
    m_showLegalSheet = false;
    emit legalSheetChanged();
}

} // namespace velmora
