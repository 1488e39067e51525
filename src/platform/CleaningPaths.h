#pragma once

// Where the Cleaning mode looks for reclaimable entries on this platform, and the platform's own
// steps around a deletion. The scanner and the deleter ask this port; the darwin adapter answers
// with the macOS folders and command lines, the linux adapter with this machine's XDG folders.

#include "platform/ProtectedData.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

class CommandRunner;

// The six groups of folders, in the order the Cleaning categories list them.
enum class CleaningArea { systemCache, userCache, logs, trash, downloads, xcode };

// One place a scan looks in: a folder whose direct entries become items, or one entry that is an
// item by itself (a cache folder found inside an application's folder, a log file).
struct CleaningSource {
    enum class Kind { entriesOf, entry };
    Kind kind = Kind::entriesOf;
    std::filesystem::path path;
    // The folder the protected list is matched below: `path` itself for `entriesOf`, the
    // searched folder (`~/.config`) for an entry found inside it.
    std::filesystem::path root;
    // The name shown for an entry found inside an application's folder ("Code — Cache"); empty
    // for the entry's own name.
    std::string label;
    CandidateKind candidateKind = CandidateKind::data;
    // Whether the items found here start selected: regenerable content does, app data and the
    // user's own files do not.
    bool preselected = true;
};

// The words the Cleaning mode uses on a platform, where they differ between platforms.
struct CleaningWording {
    // The system the assistant advises for ("macOS", "Linux").
    std::string systemName;
    // The description of the assistant's file-analysis tool.
    std::string analysisToolDescription;
    // The reason of a refused write, and of an entry another user owns.
    std::string noPermission;
    std::string otherOwner;
};

// What the assistant tool reports about a category.
struct CategoryWording {
    std::string typicalContent;
    std::string regeneration;
    std::string safety;
};

// A scan calls the const members from several threads at once (the next category's sources are
// found while the entries of one are measured): they must not change shared state.
class CleaningPaths {
public:
    virtual ~CleaningPaths() = default;

    // The system's name and the texts that name its settings, in the platform's own words.
    virtual const CleaningWording& wording() const = 0;
    virtual CategoryWording categoryWording(CleaningArea area) const;

    // Where the scan looks for an area's items, in order. By default every folder of the area
    // (the machine-wide log folder included: the scan skips it with its warning) lists its
    // entries, all preselected.
    virtual std::vector<CleaningSource> sources(CleaningArea area) const;

    // The protected data of this platform: never listed outside Downloads and Trash.
    virtual const ProtectedData& protectedData() const { return ProtectedData::system(); }

    // Whether what a Large Files or Old Files scan finds starts selected. Those scans list files by
    // size or age, which says nothing about whether a program regenerates them.
    virtual bool preselectsBySizeOrAge() const { return true; }

    // Why an entry of a cache, log or application folder must stay although no protected name
    // matches it: it holds work not saved anywhere else (a sync tool's files not yet uploaded).
    virtual std::optional<std::string> unsavedWork(const std::filesystem::path& /*entry*/) const { return std::nullopt; }

    // Settings that would have widened a clean and were refused, one sentence each; the scan
    // shows them as warnings.
    virtual std::vector<std::string> refusedSettings() const { return {}; }

    // The user whose files a clean may remove while running as the administrator; nothing when
    // any owner goes (an unprivileged process cannot remove what it may not anyway).
    virtual std::optional<unsigned> ownerWhenPrivileged() const { return std::nullopt; }

    // The line added to the scan's warning when the download folder exists but gave no item, or
    // nothing when that is no reason to warn (an empty, readable folder is simply clean).
    virtual std::optional<std::string> downloadsAccessLine(const std::filesystem::path& folder) const;

    // The folders of an area, in scan order, computed from the current home at each call. For
    // `logs` the list ends with the machine-wide folder (`machineWideLogFolder()`).
    virtual std::vector<std::filesystem::path> folders(CleaningArea area) const = 0;

    // The machine-wide log folder: listed with the logs but never entered; the scan warns about it.
    virtual std::filesystem::path machineWideLogFolder() const = 0;

    // Entries inside the folders that are never listed as items of their own (Linux: the Trash
    // inside the data folder, which is a category of its own).
    virtual std::vector<std::filesystem::path> excludedEntries() const { return {}; }

    // Runs before an existing item is removed (darwin: clear the user-immutable flag and the
    // extended attributes of the whole tree). Failures are ignored.
    virtual void prepareRemoval(const std::filesystem::path&) {}

    // Called by the removal walk with an open descriptor of a directory it is about to empty, or
    // of a file whose unlink was refused, so the platform can make it removable (Linux: owner
    // write permission, immutable and append-only flags). Failures are ignored.
    virtual void loosen(int /*fd*/, bool /*isDirectory*/) {}

    // Called with a directory's parent and name when the directory could not be opened for lack
    // of permission (mode 000), so the platform can give its owner access back. True when it did.
    virtual bool loosenFolder(int /*parentFd*/, const char* /*name*/) { return false; }

    // Runs after an item was removed (Linux: the Trash's `.trashinfo` record of the item).
    virtual void afterRemoval(const std::filesystem::path&) {}
};

// The current user's home directory: $HOME when set and absolute, else the password database.
std::filesystem::path currentHomeDirectory();

// The adapter of the platform the program runs on; the darwin one uses `runner` for its commands.
std::shared_ptr<CleaningPaths> makeSystemCleaningPaths(std::shared_ptr<CommandRunner> runner);

// This platform's adapter for its words and rules only (it runs no commands).
const CleaningPaths& platformCleaningPaths();

} // namespace velmora
