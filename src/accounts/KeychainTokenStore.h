#pragma once

#include "accounts/TokenStore.h"

#include <QObject>

namespace velmora {

// The refresh token in the desktop's keyring (Secret Service through QtKeychain), never in a plain
// file: the insecure fallback is off. Where no keyring answers, nothing is stored and the user is
// told once on standard output that the next launch asks for sign-in again.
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
    QString m_account;
    bool m_unavailable = false;
};

} // namespace velmora
