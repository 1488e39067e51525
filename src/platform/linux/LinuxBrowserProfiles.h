#pragma once

// The browser profiles of one Linux user, read the way the browsers lay them out: Firefox
// (~/.mozilla/firefox, Snap ~/snap/firefox/common/.mozilla/firefox, Flatpak
// ~/.var/app/org.mozilla.firefox/.mozilla/firefox) with extensions.json, extension-settings.json
// and user.js; the Chromium family (Chrome, Chromium, Brave, Edge, Vivaldi, each native, Snap and
// Flatpak where they exist) with each profile's Preferences and Secure Preferences. What other
// programs put into a browser (sideloaded extensions, takeovers of search and home page, unknown
// search engines, pinned preferences) is what adware looks like on Linux.

#include "platform/SecurityFacts.h"

#include <functional>

namespace velmora {

class LinuxBrowserProfiles {
public:
    // Whether a file outside the home (an extension a system package ships) belongs to a package.
    using PackageOwner = std::function<bool(const QString& path)>;

    // `home` is the user's home as the machine sees it; `onDisk` maps a machine path to the
    // file that stands for it (a fixture root in tests).
    LinuxBrowserProfiles(QString home, std::function<QString(const QString&)> onDisk, PackageOwner packaged);

    AdwareScan findAdware() const;

    // Search engine hosts nobody needs to be warned about.
    static bool isWellKnownSearchHost(const QString& host);

private:
    struct Profile {
        QString browser;  // "Firefox (Snap)", "Chrome" …
        QString path;     // machine path of the profile folder
        bool firefox = false;
    };
    QList<Profile> profiles() const;
    void readFirefox(const Profile& profile, AdwareScan& scan) const;
    void readChromium(const Profile& profile, AdwareScan& scan) const;

    QString m_home;
    std::function<QString(const QString&)> m_onDisk;
    PackageOwner m_packaged;
};

} // namespace velmora
