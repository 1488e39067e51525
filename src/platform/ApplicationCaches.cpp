#include "platform/ApplicationCaches.h"

#include <array>

namespace velmora {

namespace {

constexpr std::array<std::string_view, 13> kChromiumCacheFolders{
    "Cache",
    "Code Cache",
    "GPUCache",
    "DawnCache",
    "DawnGraphiteCache",
    "DawnWebGPUCache",
    "GraphiteDawnCache",
    "GrShaderCache",
    "ShaderCache",
    "CachedData",
    "Service Worker/CacheStorage",
    "Service Worker/ScriptCache",
    "component_crx_cache",
};

constexpr std::array<std::string_view, 3> kGenericCacheFolderNames{"cache", "Cache", "caches"};

} // namespace

std::span<const std::string_view> chromiumCacheFolders()
{
    return kChromiumCacheFolders;
}

bool isChromiumCacheFolder(std::string_view relative)
{
    for (std::string_view cache : kChromiumCacheFolders) {
        if (cache == relative)
            return true;
    }
    return false;
}

std::span<const std::string_view> genericCacheFolderNames()
{
    return kGenericCacheFolderNames;
}

bool isBrowserProfileFolderName(std::string_view name)
{
    return name == "Default" || name.starts_with("Profile ") || name == "Guest Profile" || name == "System Profile";
}

} // namespace velmora
