#pragma once

// Where the refresh token of the signed-in user is remembered between launches.

#include <QString>
#include <functional>
#include <optional>

namespace velmora {

class TokenStore {
public:
    struct Loaded {
        std::optional<QString> token; // none when nothing is remembered or the store is unavailable
        bool available = true;        // false: no keyring; the session lasts for this run only
    };
    using LoadDone = std::function<void(const Loaded&)>;

    virtual ~TokenStore() = default;
    virtual void load(LoadDone done) = 0;
    virtual void save(const QString& token) = 0;
    virtual void remove() = 0;
};

} // namespace velmora
