#pragma once

// The assistant's own settings, shared by the window and velmora-cli: the model server's address
// and the model (a small settings file, ~/.config/Velmora/assistant.conf), and the server's API
// key, which lives in the desktop keyring like the sign-in session and never in a file. The key is
// read from the keyring once per process and kept in memory; the keyring is only asked when a key
// was stored, so people without one never meet a keyring prompt. The environment variables
// (VELMORA_MODEL_URL, VELMORA_MODEL, VELMORA_MODEL_API_KEY) win over these (see LanguageModel).

#include <QObject>
#include <QString>
#include <functional>

namespace velmora {

class AssistantSettings {
public:
    static QString settingsFile();

    // Empty: look for a server on the known local ports.
    static QString serverAddress();
    static void setServerAddress(const QString& address);
    // Empty: choose one from what the server reports.
    static QString modelName();
    static void setModelName(const QString& model);

    // The key read from the keyring (or set in this run); empty when there is none.
    static QString apiKey();
    // Whether a key was stored in the keyring (so it is worth asking for it).
    static bool apiKeyStored();

    // Reads the key from the keyring once; `done` runs on `context`'s thread with whether the
    // keyring answered (true too when nothing had to be read).
    static void loadApiKey(QObject* context, std::function<void(bool keyringAvailable)> done);
    // Keeps `key` for this run and in the keyring (an empty key removes it); `done` tells whether
    // the keyring took it.
    static void storeApiKey(const QString& key, QObject* context, std::function<void(bool stored)> done = {});

    // For tests: forget what was read, so the next load asks again.
    static void resetForTesting();
};

} // namespace velmora
