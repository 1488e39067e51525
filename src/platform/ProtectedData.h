#pragma once

// Data that no program regenerates and that a cleaner must never list: keyrings, password
// stores, mail, messaging sessions, installed software, containers, game saves, histories,
// editor state, sync keys, browser profiles and our own data. The table lives in
// ProtectedData.cpp; both platform adapters use it through this one matcher.
//
// A pattern is matched, component by component and without regard to case, against the path of
// a candidate below the folder it was found in (`Steam/cache` below `~/.local/share`), so a
// protected folder also protects everything inside it. Patterns may use shell wildcards.

#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

namespace velmora {

enum class ProtectedPlatforms { both, linuxOnly, darwinOnly };

// Where a pattern applies.
enum class ProtectedScope {
    // Application data: protected in data and config folders and for the cache folders inside
    // them, but not in a cache location (`~/.cache/JetBrains` is a cache even though
    // `~/.local/share/JetBrains` holds plugins).
    data,
    // Protected wherever it appears, caches included (keyrings, password stores, saves).
    everywhere,
    // A browser profile: protected except for the cache folders inside it.
    profile,
};

// What kind of place a candidate comes from.
enum class CandidateKind {
    data,           // an entry of a data, config, state or log folder
    appCacheFolder, // a cache folder found inside an application's own folder
    cacheLocation,  // an entry of a folder that holds caches only (`~/.cache`, a Flatpak app's cache)
};

struct ProtectedPattern {
    std::string_view pattern;
    ProtectedPlatforms platforms;
    ProtectedScope scope;
    std::string_view what; // why it is kept, for people reading logs and tests
};

// The whole table, in the order it is written.
std::span<const ProtectedPattern> protectedPatterns();

// Whether a name met anywhere inside a cache, log or application-cache tree marks data kept
// wherever it lies (a history file, editor swap/undo/backup files, a token or key store), and
// what it is. A tree holding one is never listed and never removed whole.
std::optional<std::string_view> keptNameInside(std::string_view name, bool isDirectory);

class ProtectedData {
public:
    enum class Platform { linuxSystem, darwinSystem };
    explicit ProtectedData(Platform platform) : m_platform(platform) {}

    // The platform this program runs on.
    static const ProtectedData& system();

    // The pattern that protects `relative` (a path below a cleaned folder), or nothing.
    std::optional<ProtectedPattern> match(const std::filesystem::path& relative, CandidateKind kind) const;

private:
    Platform m_platform;
};

} // namespace velmora
