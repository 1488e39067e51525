#include "assistant/AssistantSettings.h"

#include "accounts/KeychainTokenStore.h"

#include <QPointer>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

namespace velmora {

namespace {

// The keyring entry under the app's service name, beside the session's.
const QString kKeyAccount = QStringLiteral("model-server-api-key");

struct KeyState {
    bool read = false;
    QString key;
};

KeyState& keyState()
{
    static KeyState state;
    return state;
}

QString readValue(const char* name)
{
    return QSettings(AssistantSettings::settingsFile(), QSettings::IniFormat).value(QLatin1String(name)).toString();
}

void writeValue(const char* name, const QVariant& value)
{
    QSettings settings(AssistantSettings::settingsFile(), QSettings::IniFormat);
    if (value.toString().isEmpty() && value.typeId() == QMetaType::QString)
        settings.remove(QLatin1String(name));
    else
        settings.setValue(QLatin1String(name), value);
}

} // namespace

QString AssistantSettings::settingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Velmora/assistant.conf");
}

QString AssistantSettings::serverAddress()
{
    return readValue("serverAddress").trimmed();
}

void AssistantSettings::setServerAddress(const QString& address)
{
    writeValue("serverAddress", address.trimmed());
}

QString AssistantSettings::modelName()
{
    return readValue("model").trimmed();
}

void AssistantSettings::setModelName(const QString& model)
{
    writeValue("model", model.trimmed());
}

QString AssistantSettings::apiKey()
{
    return keyState().key;
}

bool AssistantSettings::apiKeyStored()
{
    return QSettings(settingsFile(), QSettings::IniFormat).value(QStringLiteral("apiKeyInKeyring")).toBool();
}

void AssistantSettings::loadApiKey(QObject* context, std::function<void(bool)> done)
{
    if (keyState().read || !apiKeyStored()) {
        QTimer::singleShot(0, context, [done = std::move(done)] { done(true); });
        return;
    }
    auto* store = new KeychainTokenStore(kKeyAccount, context);
    QPointer<KeychainTokenStore> alive(store);
    store->load([alive, done = std::move(done)](const TokenStore::Loaded& loaded) {
        keyState().read = true;
        keyState().key = loaded.token.value_or(QString());
        if (alive)
            alive->deleteLater();
        done(loaded.available);
    });
}

void AssistantSettings::storeApiKey(const QString& key, QObject* context, std::function<void(bool)> done)
{
    const QString trimmed = key.trimmed();
    keyState().read = true;
    keyState().key = trimmed;
    writeValue("apiKeyInKeyring", !trimmed.isEmpty());
    auto* store = new KeychainTokenStore(kKeyAccount, context);
    if (trimmed.isEmpty())
        store->remove();
    else
        store->save(trimmed);
    // The store reports nothing for a write; reading back tells whether the keyring is there.
    QPointer<KeychainTokenStore> alive(store);
    store->load([alive, done = std::move(done), trimmed](const TokenStore::Loaded& loaded) {
        if (alive)
            alive->deleteLater();
        const bool stored = loaded.available && loaded.token.value_or(QString()) == trimmed;
        // Kept for this run only: later runs need not ask a keyring that does not have it.
        if (!trimmed.isEmpty() && !stored)
            writeValue("apiKeyInKeyring", false);
        if (done)
            done(stored);
    });
}

void AssistantSettings::resetForTesting()
{
    keyState() = KeyState{};
}

} // namespace velmora
