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

    // In the order they were added.
    std::vector<std::filesystem::path> paths() const;
    // Adds an absolute path (made absolute and normal first); false when it was there already.
    bool add(const std::filesystem::path& path);
    // False when it was not in the list.
    bool remove(const std::filesystem::path& path);

private:
    void save(const std::vector<std::filesystem::path>& paths);
    QString m_file;
};

} // namespace velmora
