#pragma once

// Pending security updates as apt's simulation answers them, kept in the audit cache with the
// package state they were asked about (the dpkg status, the APT lists, the security sources). An
// unchanged state is answered from the cache without running apt; a slow apt leaves the last
// known answer in place, with its time, instead of "unknown".

#include "platform/CommandRunner.h"
#include "platform/linux/LinuxSecurityAudit.h"

#include <chrono>
#include <optional>

namespace velmora {

// The enabled security-suite entries of the APT sources under `root`, one-line (.list) or
// deb822 (.sources) style; empty when there are none.
QString securitySourcesText(const QString& root, bool deb822);

// What the answer depends on: dpkg's status, the APT lists folder and the security sources.
QByteArray securityUpdateStateKey(const QString& root);

// The stored answer; `current` tells whether it was given for today's package state.
std::optional<SecurityUpdates> lastSecurityUpdates(const QString& root, const QString& cacheDir, bool* current = nullptr);

// Stored answer when current; otherwise apt-get (`aptGet`, full path) simulates an upgrade from
// the security suites alone through `runner`, whose time limit applies, and the answer is stored.
// When apt does not answer, the last known answer comes back with stale set.
SecurityUpdates readSecurityUpdates(CommandRunner& runner, const QString& aptGet, const QString& root, const QString& cacheDir);

// Runs readSecurityUpdates on a thread of its own with a runner allowing `timeout`, at most one
// per cache folder at a time; the answer lands in the cache for the next read. Returns at once.
void refreshSecurityUpdatesInBackground(const QString& aptGet, const QString& root, const QString& cacheDir,
                                        std::chrono::milliseconds timeout = std::chrono::minutes(3));
// Whether such a refresh is running for `cacheDir`.
bool securityUpdatesRefreshing(const QString& cacheDir);

} // namespace velmora
