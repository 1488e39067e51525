#pragma once

#include "accounts/TokenStore.h"

#include <QObject>

namespace velmora {

// Whether this desktop has a keyring to keep the sign-in in; found out once per run. Without one
// the window says so in plain words instead of the keyring prompting at every sign-in.
class KeyringStatus : public QObject {
    Q_OBJECT
public:
    static KeyringStatus& instance();
    bool missing() const { return m_missing; }
    void setMissing(bool missing);
    // The sentence the window shows while `missing`.
    static QString notice();
signals:
    void missingChanged();

private:
    bool m_missing = false;
};

// The refresh token in the desktop's keyring (Secret Service through QtKeychain), never in a plain
// file: the insecure fallback is off. Before the first read it asks the Secret Service whether a
// default keyring exists: with none, writing would make the desktop ask to create one at every
// sign-in, so nothing is stored and KeyringStatus tells the window.
class KeychainTokenStore : public QObject, public TokenStore {
    Q_OBJECT
public:
    // `account` tells apart the tokens of different backends (their base address).
    KeychainTokenStore(QString account, QObject* parent = nullptr);

    void load(LoadDone done) override;
    void save(const QString& token) override;
    void remove() override;

    static QString serviceName();

private:
    void reportUnavailable(const QString& reason);
    void readToken(LoadDone done);
    QString m_account;
    bool m_unavailable = false;
};

} // namespace velmora
