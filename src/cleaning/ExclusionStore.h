#pragma once

// The user's "Never clean this" list: paths that no scan lists and no deletion removes. Kept in
// a settings file under the XDG config folder ($XDG_CONFIG_HOME/Velmora/cleaning.conf), shared
// by the window and velmora-cli. Paths are stored as their bytes, so any file name survives.

#include <QString>
#include <filesystem>
#include <vector>

namespace velmora {

class ExclusionStore {
public:
    // The settings file; the default is read from the environment at each construction.
    explicit ExclusionStore(QString file = defaultFile());

    static QString defaultFile();

    enum class Result { added, alreadyThere, removed, notThere, missingPath, literalTilde, notWritten };
    struct Change {
        Result result;
        // The path as it is stored: absolute, with every link resolved.
        std::filesystem::path stored;
    };

    // In the order they were added.
    std::vector<std::filesystem::path> paths() const;
    // Adds an existing path, stored resolved (relative to the working folder, links resolved), so
    // it matches however a scan reaches it. Refused when nothing exists there or the path starts
    // with a literal `~` (a quoted `'~/x'` the shell did not expand).
    Change add(const std::filesystem::path& path);
    // Takes a path off the list, given as it was stored or as any path that resolves to it.
    Change remove(const std::filesystem::path& path);
    // The settings file as text, for messages.
    const QString& file() const { return m_file; }

private:
    bool save(const std::vector<std::filesystem::path>& paths);
    QString m_file;
};

} // namespace velmora
