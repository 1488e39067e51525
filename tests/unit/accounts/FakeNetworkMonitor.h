#pragma once

#include "accounts/NetworkMonitor.h"

namespace velmora::testing {

// Reports the path state the test chooses, at start and whenever it changes.
class FakeNetworkMonitor : public NetworkMonitor {
public:
    explicit FakeNetworkMonitor(bool satisfied) : m_satisfied(satisfied) {}
    void start() override { emit pathUpdated(m_satisfied); }
    void set(bool satisfied)
    {
        m_satisfied = satisfied;
        emit pathUpdated(satisfied);
    }

private:
    bool m_satisfied;
};

} // namespace velmora::testing
