#pragma once

// Where applications keep regenerable caches inside their own folders. One table, read by both
// platform adapters when they look for the "User Cache" items.

#include <span>
#include <string_view>

namespace velmora {

// Cache folders of Chromium, Electron and similar applications, as paths relative to the
// application's folder or to one of its profiles (`~/.config/Code/Cache`,
// `~/.config/google-chrome/Default/Service Worker/CacheStorage`). Compared exactly.
std::span<const std::string_view> chromiumCacheFolders();
bool isChromiumCacheFolder(std::string_view relative);

// Folder names that mean "cache" one level inside an application's data folder
// (`~/.local/share/<app>/cache`), and the cache folder of a Flatpak application
// (`~/.var/app/<id>/cache`).
std::span<const std::string_view> genericCacheFolderNames();

// Whether a folder inside an application's folder is a profile whose caches are looked into
// (`Default`, `Profile 1`, `Guest Profile`, `System Profile`).
bool isBrowserProfileFolderName(std::string_view name);

} // namespace velmora
