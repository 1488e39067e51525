/*
 * Maps each Cleaning category to its macOS folders under the home folder, plus the machine-wide
 * log folder for logs. For the Application Support category it extends the base class's sources
 * with the Chromium-style cache folders found up to three levels inside each app folder. The home
 * folder comes from the lookup given at construction and is asked anew on each folders() call.
 * prepareRemoval clears flags and extended attributes through the command runner before a
 * deletion. The wording and protected-data records are function-local statics shared by every
 * instance.
 */
#include "platform/darwin/DarwinCleaningPaths.h"

#include "platform/ApplicationCaches.h"
#include "platform/CommandRunner.h"

#include <algorithm>
#include <dirent.h>
#include <string>
#include <sys/stat.h>

namespace velmora {

DarwinCleaningPaths::DarwinCleaningPaths(std::shared_ptr<CommandRunner> runner, HomeLookup home)
    : m_runner(std::move(runner)), m_home(std::move(home))
{
}

const CleaningWording& DarwinCleaningPaths::wording() const
{
    // Built once on the first call and returned by reference, so the reference stays valid for the
    // rest of the program; the two permission messages are identical.
    static const CleaningWording words{
        "macOS",
        "Analyze a macOS file or directory to determine if it's safe to delete, providing detailed explanation and "
        "safety rating.",
        "No permission (try granting Full Disk Access or run as admin)",
        "No permission (try granting Full Disk Access or run as admin)",
    };
    return words;
}

std::vector<std::filesystem::path> DarwinCleaningPaths::folders(CleaningArea area) const
{
    // The home path with a fixed suffix appended as text: every suffix starts with "/".
    const std::string h = m_home().native();
    // String concatenation instead of operator/, because appending a path that starts with "/"
    // would replace the home path: with home "/Users/a", "/Library/Caches" gives
    // "/Users/a/Library/Caches".
    auto under = [&h](const char* suffix) { return std::filesystem::path(h + suffix); };
    switch (area) {
    case CleaningArea::systemCache:
        return {under("/Library/Caches")};
    case CleaningArea::userCache:
        return {under("/Library/Application Support")};
    case CleaningArea::logs:
        return {under("/Library/Logs"), machineWideLogFolder()};
    case CleaningArea::trash:
        return {under("/.Trash")};
    case CleaningArea::downloads:
        return {under("/Downloads")};
    case CleaningArea::xcode:
        return {under("/Library/Developer/Xcode/DerivedData"), under("/Library/Developer/Xcode/Archives"),
                under("/Library/Developer/Xcode/iOS DeviceSupport")};
    }
    // Reached only for a value outside the enumerators; the caller then gets no folders.
    return {};
}

namespace {

// lstat does not follow links, so a symbolic link is never taken for a folder even when it points
// to one; a path that cannot be stat'ed counts as not a folder.
bool isRealFolder(const std::filesystem::path& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Names, not paths, of the real folders directly inside `folder`; an unreadable folder yields an
// empty list.
std::vector<std::string> subfolders(const std::filesystem::path& folder)
{
    std::vector<std::string> out;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return out;
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        // A leading dot drops hidden entries as well as "." and "..".
        if (name.empty() || name.front() == '.')
            continue;
        if (isRealFolder(folder / name))
            out.push_back(name);
    }
    closedir(dir);
    // readdir order is not defined; sorting keeps the resulting source list in the same order
    // between scans.
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

std::vector<CleaningSource> DarwinCleaningPaths::sources(CleaningArea area) const
{
    // Every area but Application Support passes through with the base class's sources unchanged.
    std::vector<CleaningSource> out = CleaningPaths::sources(area);
    if (area != CleaningArea::userCache)
        return out;
    // folders() returns exactly one path for userCache, so front() is the Application Support
    // folder.
    const std::filesystem::path support = folders(area).front();
    for (CleaningSource& s : out)
        s.preselected = false;
    // Chromium and Electron caches one or two levels inside (`Code/Cache`, `Google/Chrome/Default/GPUCache`).
    auto addCaches = [&](const std::filesystem::path& dir, const std::filesystem::path& ownerDir) {
        for (std::string_view cache : chromiumCacheFolders()) {
            const std::filesystem::path candidate = dir / std::string(cache);
            // Both the cache folder and its parent must be real folders, so a cache reached
            // through a link is skipped.
            if (!isRealFolder(candidate) || !isRealFolder(candidate.parent_path()))
                continue;
            CleaningSource s;
            s.kind = CleaningSource::Kind::entry;
            s.path = candidate;
            // Every added cache gets the Application Support folder as its root, whatever its
            // depth.
            s.root = support;
            // For owner ".../Code" and candidate ".../Code/Cache" the label is "Code — Cache"; for
            // owner ".../Google" and ".../Google/Chrome/Default/GPUCache" it is "Google —
            // Chrome/Default/GPUCache".
            s.label = ownerDir.filename().native() + " — " + candidate.lexically_relative(ownerDir).native();
            s.candidateKind = CandidateKind::appCacheFolder;
            out.push_back(std::move(s));
        }
    };
    // Three depths per app folder: the app folder itself, each subfolder, and inside a subfolder
    // only the folders isBrowserProfileFolderName accepts.
    for (const std::string& app : subfolders(support)) {
        const std::filesystem::path appDir = support / app;
        addCaches(appDir, appDir);
        for (const std::string& sub : subfolders(appDir)) {
            // Subfolders that isChromiumCacheFolder accepts are not searched inside.
            if (isChromiumCacheFolder(sub))
                continue;
            addCaches(appDir / sub, appDir);
            for (const std::string& profile : subfolders(appDir / sub)) {
                if (isBrowserProfileFolderName(profile))
                    addCaches(appDir / sub / profile, appDir);
            }
        }
    }
    return out;
}

const ProtectedData& DarwinCleaningPaths::protectedData() const
{
    static const ProtectedData data(ProtectedData::Platform::darwinSystem);
    return data;
}

std::filesystem::path DarwinCleaningPaths::machineWideLogFolder() const
{
    return "/Library/Logs";
}

void DarwinCleaningPaths::prepareRemoval(const std::filesystem::path& path)
{
    // A null runner makes this a no-op.
    if (!m_runner)
        return;
    // The result of neither run is checked, and xattr runs whatever chflags did.
    m_runner->run("/usr/bin/chflags", {"-R", "nouchg", path.native()});
    m_runner->run("/usr/bin/xattr", {"-cr", path.native()});
}

} // namespace velmora
