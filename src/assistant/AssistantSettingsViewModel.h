#pragma once

// The assistant settings sheet: the model server's address (with "Detect", which looks on the
// known local ports), the API key (kept in the desktop keyring), the model (chosen from what the
// server offers, or left to the assistant) and "Test", which says what the address leads to.
// "Save" writes the address and model to the settings file and the key to the keyring; the chats
// and velmora-cli read them from there. A variable of the environment that overrides a setting is
// named in `overriddenBy`. GUI thread only.

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class QNetworkAccessManager;

namespace velmora {

class ModelServerDiscovery;

class AssistantSettingsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString serverAddress READ serverAddress WRITE setServerAddress NOTIFY serverAddressChanged)
    Q_PROPERTY(QString apiKey READ apiKey WRITE setApiKey NOTIFY apiKeyChanged)
    Q_PROPERTY(bool hasStoredKey READ hasStoredKey NOTIFY storedKeyChanged)
    Q_PROPERTY(QStringList models READ models NOTIFY modelsChanged)
    Q_PROPERTY(QString model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString result READ result NOTIFY resultChanged)
    Q_PROPERTY(bool resultOk READ resultOk NOTIFY resultChanged)
    Q_PROPERTY(QString keyNote READ keyNote NOTIFY keyNoteChanged)
    Q_PROPERTY(QString overriddenBy READ overriddenBy CONSTANT)
public:
    explicit AssistantSettingsViewModel(QObject* parent = nullptr);

    // Reads the saved settings into the fields (the sheet calls it when it opens).
    Q_INVOKABLE void load();
    // Looks on the known local ports and fills the address and the models from the first server
    // that answers.
    Q_INVOKABLE void detect();
    // Asks the server at the address (with the key and model) and says what it found.
    Q_INVOKABLE void test();
    // Writes the address and model to the settings, and the key, when one was typed, to the keyring.
    Q_INVOKABLE void save();
    // Removes the stored key from the keyring.
    Q_INVOKABLE void forgetKey();

    QString serverAddress() const { return m_serverAddress; }
    void setServerAddress(const QString& address);
    QString apiKey() const { return m_apiKey; }
    void setApiKey(const QString& key);
    bool hasStoredKey() const { return m_hasStoredKey; }
    QStringList models() const { return m_models; }
    QString model() const { return m_model; }
    void setModel(const QString& model);
    bool busy() const { return m_busy; }
    QString result() const { return m_result; }
    bool resultOk() const { return m_resultOk; }
    QString keyNote() const { return m_keyNote; }
    QString overriddenBy() const;

signals:
    void serverAddressChanged();
    void apiKeyChanged();
    void storedKeyChanged();
    void modelsChanged();
    void modelChanged();
    void busyChanged();
    void resultChanged();
    void keyNoteChanged();
    // The settings were written (the chats may look for the server again).
    void saved();

private:
    void look(bool detecting);
    void setBusy(bool busy);
    void setResult(const QString& text, bool ok);
    void setKeyNote(const QString& note);
    QString keyToUse() const;

    QString m_serverAddress;
    QString m_apiKey;
    bool m_hasStoredKey = false;
    QStringList m_models;
    QString m_model;
    bool m_busy = false;
    QString m_result;
    bool m_resultOk = false;
    QString m_keyNote;
    QNetworkAccessManager* m_network = nullptr;
    ModelServerDiscovery* m_discovery = nullptr;
};

} // namespace velmora
