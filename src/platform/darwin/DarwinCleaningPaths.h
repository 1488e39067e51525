#pragma once

// The macOS folders of the Cleaning categories and the two commands run before each deletion.

#include "platform/CleaningPaths.h"

#include <functional>

namespace velmora {

class DarwinCleaningPaths final : public CleaningPaths {
public:
    using HomeLookup = std::function<std::filesystem::path()>;

    explicit DarwinCleaningPaths(std::shared_ptr<CommandRunner> runner, HomeLookup home = currentHomeDirectory);

    const CleaningWording& wording() const override;
    std::vector<std::filesystem::path> folders(CleaningArea area) const override;
    // Application Support entries are app data: listed, but they start unselected; the cache
    // folders found inside them start selected.
    std::vector<CleaningSource> sources(CleaningArea area) const override;
    const ProtectedData& protectedData() const override;
    std::filesystem::path machineWideLogFolder() const override;
    // `/usr/bin/chflags -R nouchg <path>` then `/usr/bin/xattr -cr <path>`, as argument vectors.
    void prepareRemoval(const std::filesystem::path& path) override;

private:
    std::shared_ptr<CommandRunner> m_runner;
    HomeLookup m_home;
};

} // namespace velmora
