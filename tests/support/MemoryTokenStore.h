#pragma once

#include "accounts/TokenStore.h"

#include <QTimer>

namespace velmora::testing {

// A token store in memory that answers like a keyring: asynchronously. `available` = false plays
// a machine without a keyring.
class MemoryTokenStore : public TokenStore {
public:
    std::optional<QString> token;
    bool available = true;
    int saves = 0;
    int removals = 0;

    void load(LoadDone done) override
    {
        QTimer::singleShot(0, [this, done] { done(Loaded{available ? token : std::nullopt, available}); });
    }
    void save(const QString& t) override
    {
        ++saves;
        if (available)
            token = t;
    }
    void remove() override
    {
        ++removals;
        token.reset();
    }
};

// Hands a shared store to a backend that wants to own one, so a test can keep it across restarts.
class SharedTokenStore : public TokenStore {
public:
    explicit SharedTokenStore(TokenStore& inner) : m_inner(inner) {}
    void load(LoadDone done) override { m_inner.load(std::move(done)); }
    void save(const QString& t) override { m_inner.save(t); }
    void remove() override { m_inner.remove(); }

private:
    TokenStore& m_inner;
};

} // namespace velmora::testing
