#include "platform/ProtectedData.h"

#include <fnmatch.h>
#include <initializer_list>
#include <string>
#include <vector>

namespace velmora {

namespace {

using P = ProtectedPlatforms;
using S = ProtectedScope;

// What a cleaner keeps, whatever else it offers. Names are the folder (or file) names the
// applications use in the XDG data, config and state folders on Linux and in Application
// Support on macOS.
constexpr ProtectedPattern kProtected[] = {
    // Keyrings, wallets and password stores: every saved password, Velmora's sign-in included.
    {"keyrings", P::both, S::everywhere, "GNOME keyring"},
    {"kwalletd", P::both, S::everywhere, "KDE wallet"},
    {"kwallet*", P::linuxOnly, S::everywhere, "KDE wallet"},
    {"gopass", P::both, S::everywhere, "gopass password store"},
    {"password-store", P::both, S::everywhere, "pass password store"},
    {".password-store", P::both, S::everywhere, "pass password store"},
    {"keepassxc", P::both, S::everywhere, "KeePassXC"},
    {"*.kdbx", P::both, S::everywhere, "KeePass database"},
    {"1Password*", P::both, S::everywhere, "1Password"},
    {"Bitwarden", P::both, S::everywhere, "Bitwarden"},
    {"Dashlane", P::darwinOnly, S::everywhere, "Dashlane"},
    {"gnupg", P::both, S::everywhere, "GnuPG keys"},
    // Sign-in tokens tools keep next to their caches (`~/.cache/huggingface/token`).
    {"token", P::both, S::everywhere, "sign-in token"},
    {"stored_tokens", P::both, S::everywhere, "sign-in tokens"},
    {"credentials", P::both, S::everywhere, "credentials"},
    {"credentials.json", P::both, S::everywhere, "credentials"},
    // Mail, calendars and contacts.
    {"evolution", P::both, S::data, "Evolution mail and calendars"},
    {"local-mail", P::both, S::data, "KDE local mail"},
    {"akonadi", P::both, S::data, "KDE PIM store"},
    {"kmail2", P::both, S::data, "KMail"},
    {"thunderbird", P::both, S::data, "Thunderbird mail"},
    {".thunderbird", P::both, S::data, "Thunderbird mail"},
    {"geary", P::linuxOnly, S::data, "Geary mail"},
    {"Mail", P::darwinOnly, S::data, "Mail store"},
    {"AddressBook", P::darwinOnly, S::everywhere, "contacts"},
    {"CallHistoryDB", P::darwinOnly, S::everywhere, "call history"},
    {"CallHistoryTransactions", P::darwinOnly, S::everywhere, "call history"},
    // Messaging sessions.
    {"TelegramDesktop", P::both, S::data, "Telegram session"},
    {"Telegram Desktop", P::darwinOnly, S::data, "Telegram session"},
    {"Signal", P::both, S::data, "Signal messages"},
    {"Messages", P::darwinOnly, S::data, "Messages store"},
    {"WhatsApp", P::darwinOnly, S::data, "WhatsApp"},
    {"Element", P::both, S::data, "Element session"},
    // Chat transcripts: what their programs call logs is the only copy of the conversations.
    {"weechat", P::both, S::data, "WeeChat chat logs"},
    {"poezio", P::both, S::data, "poezio chat logs"},
    {"TpLogger", P::linuxOnly, S::data, "Telepathy chat logs (Empathy, Polari, KDE Telepathy)"},
    {"telepathy", P::linuxOnly, S::data, "Telepathy accounts"},
    {"irssi", P::both, S::data, "irssi chat logs"},
    {"hexchat", P::both, S::data, "HexChat chat logs"},
    // Installed software.
    {"flatpak", P::linuxOnly, S::data, "Flatpak applications and runtimes"},
    {"applications", P::linuxOnly, S::data, "desktop entries"},
    {"gnome-shell", P::linuxOnly, S::data, "GNOME Shell extensions"},
    {"plasma", P::linuxOnly, S::data, "Plasma widgets"},
    {"plasmoids", P::linuxOnly, S::data, "Plasma widgets"},
    {"kservices5", P::linuxOnly, S::data, "KDE service menus"},
    {"JetBrains", P::both, S::data, "JetBrains IDE plugins and settings"},
    {"pipx", P::both, S::data, "pipx applications"},
    {"virtualenvs", P::both, S::data, "Python virtual environments"},
    {"venvs", P::both, S::data, "Python virtual environments"},
    {"icons", P::linuxOnly, S::data, "installed icon themes"},
    {"themes", P::linuxOnly, S::data, "installed themes"},
    {"nvm", P::both, S::data, "installed Node.js versions"},
    {"wineprefixes", P::linuxOnly, S::data, "Wine prefixes"},
    {"bottles", P::linuxOnly, S::data, "Wine prefixes"},
    // Containers and virtual machines.
    {"containers", P::both, S::data, "Podman images and volumes"},
    {"docker", P::both, S::data, "Docker data"},
    {"libvirt", P::both, S::data, "virtual machines"},
    {"gnome-boxes", P::linuxOnly, S::data, "virtual machines"},
    {"VirtualBox*", P::both, S::data, "virtual machines"},
    {"multipass", P::both, S::data, "virtual machines"},
    {"lxd", P::linuxOnly, S::data, "containers"},
    // Game saves and launchers.
    {"Steam", P::both, S::data, "Steam games and saves"},
    {"lutris", P::linuxOnly, S::data, "Lutris games"},
    {"PrismLauncher", P::both, S::data, "Minecraft instances"},
    {"*minecraft", P::both, S::data, "Minecraft worlds"},
    {"heroic", P::both, S::data, "Heroic games"},
    {"itch", P::both, S::data, "itch games"},
    {"godot", P::both, S::data, "game saves"},
    {"unity3d", P::both, S::data, "game saves"},
    {"saves", P::both, S::everywhere, "game saves"},
    {"save games", P::both, S::everywhere, "game saves"},
    {"savegames", P::both, S::everywhere, "game saves"},
    {"saved games", P::both, S::everywhere, "game saves"},
    // Shell and tool history, also where dotfiles put it inside the cache folder
    // (`HISTFILE=~/.cache/zsh/history`).
    {"fish", P::both, S::everywhere, "fish history"},
    {"atuin", P::both, S::everywhere, "shell history"},
    {"zsh", P::both, S::everywhere, "zsh history"},
    {"bash", P::both, S::everywhere, "bash history"},
    {"zoxide", P::both, S::everywhere, "directory history"},
    {"*history", P::both, S::everywhere, "history"},
    {".*history", P::both, S::everywhere, "history"},
    {"recently-used.xbel", P::linuxOnly, S::data, "recent files"},
    // Fonts the user installed.
    {"fonts", P::both, S::data, "installed fonts"},
    // Editor swap, undo, backup and session state; SpaceVim and many vimrcs keep them in the
    // cache folder (`~/.cache/SpaceVim/swap`, `~/.cache/vim/undo`).
    {"nvim", P::both, S::everywhere, "Neovim swap, undo and shada"},
    {"vim", P::both, S::everywhere, "Vim swap and undo"},
    {"SpaceVim", P::both, S::everywhere, "SpaceVim swap, undo and backup"},
    {"emacs", P::both, S::everywhere, "Emacs state"},
    {"*.sw[po]", P::both, S::everywhere, "Vim swap file"},
    {"*.un~", P::both, S::everywhere, "Vim undo file"},
    // Sync tools' device keys and databases.
    {"syncthing", P::both, S::data, "Syncthing device key"},
    {"Nextcloud", P::both, S::data, "Nextcloud account"},
    {"keybase", P::both, S::data, "Keybase keys"},
    // Audio state.
    {"wireplumber", P::linuxOnly, S::data, "audio state"},
    {"pulse", P::linuxOnly, S::data, "audio state"},
    {"pipewire", P::linuxOnly, S::data, "audio state"},
    // Browser profiles: everything but their cache folders.
    {"google-chrome*", P::linuxOnly, S::profile, "Chrome profiles"},
    {"chromium", P::linuxOnly, S::profile, "Chromium profiles"},
    {"BraveSoftware", P::both, S::profile, "Brave profiles"},
    {"microsoft-edge*", P::linuxOnly, S::profile, "Edge profiles"},
    {"Microsoft Edge", P::darwinOnly, S::profile, "Edge profiles"},
    {"vivaldi*", P::both, S::profile, "Vivaldi profiles"},
    {"opera*", P::both, S::profile, "Opera profiles"},
    {"mozilla", P::linuxOnly, S::profile, "Firefox profiles"},
    {"Firefox", P::darwinOnly, S::profile, "Firefox profiles"},
    {"librewolf", P::linuxOnly, S::profile, "LibreWolf profiles"},
    {"epiphany", P::linuxOnly, S::profile, "GNOME Web profiles"},
    {"falkon", P::linuxOnly, S::profile, "Falkon profiles"},
    {"qutebrowser", P::linuxOnly, S::profile, "qutebrowser profiles"},
    {"Google", P::darwinOnly, S::profile, "Chrome profiles"},
    // macOS stores of the system and its services.
    {"MobileSync", P::darwinOnly, S::everywhere, "device backups"},
    {"Knowledge", P::darwinOnly, S::everywhere, "system knowledge store"},
    {"com.apple.*", P::darwinOnly, S::data, "system data"},
    // Velmora's own data and the accounts server's database.
    {"Velmora", P::both, S::everywhere, "Velmora settings and data"},
    {"velmora-server", P::both, S::everywhere, "velmora-server database"},
    {"io.velmora.*", P::both, S::everywhere, "Velmora data"},
    // Qt's shader cache, in use by Velmora's own window while it runs.
    {"qtshadercache-*", P::linuxOnly, S::everywhere, "shader cache in use by Velmora"},
};

bool platformMatches(ProtectedPlatforms platforms, ProtectedData::Platform platform)
{
    switch (platforms) {
    case ProtectedPlatforms::both:
        return true;
    case ProtectedPlatforms::linuxOnly:
        return platform == ProtectedData::Platform::linuxSystem;
    case ProtectedPlatforms::darwinOnly:
        return platform == ProtectedData::Platform::darwinSystem;
    }
    return false;
}

bool scopeApplies(ProtectedScope scope, CandidateKind kind)
{
    switch (kind) {
    case CandidateKind::data:
        return true;
    case CandidateKind::appCacheFolder:
        return scope != ProtectedScope::profile;
    case CandidateKind::cacheLocation:
        return scope == ProtectedScope::everywhere;
    }
    return true;
}

bool componentMatches(std::string_view pattern, const std::string& component)
{
    const std::string p(pattern);
    return fnmatch(p.c_str(), component.c_str(), FNM_CASEFOLD | FNM_PERIOD) == 0;
}

} // namespace

std::span<const ProtectedPattern> protectedPatterns()
{
    return kProtected;
}

namespace {

bool endsWithNoCase(std::string_view name, std::string_view suffix)
{
    if (name.size() < suffix.size())
        return false;
    const std::string_view tail = name.substr(name.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        const char a = tail[i] >= 'A' && tail[i] <= 'Z' ? static_cast<char>(tail[i] - 'A' + 'a') : tail[i];
        if (a != suffix[i])
            return false;
    }
    return true;
}

bool equalsNoCase(std::string_view name, std::string_view lower)
{
    return name.size() == lower.size() && endsWithNoCase(name, lower);
}

} // namespace

std::optional<std::string_view> keptNameInside(std::string_view name, bool isDirectory)
{
    // This runs for every name a scan measures: plain comparisons, and for files only those that
    // can end in the name's last letter.
    if (name.empty())
        return std::nullopt;
    if (isDirectory) {
        for (std::string_view folder : {"swap", "undo", "undofile", "undodir", "backup", "keyrings", "password-store",
                                        ".password-store", "gnupg", ".gnupg"}) {
            if (equalsNoCase(name, folder))
                return folder == "swap" || folder.starts_with("undo") || folder == "backup" ? "editor recovery files"
                                                                                               : "keys and passwords";
        }
        return std::nullopt;
    }
    const auto isSecret = [&](std::initializer_list<std::string_view> secrets) {
        for (std::string_view secret : secrets) {
            if (equalsNoCase(name, secret))
                return true;
        }
        return false;
    };
    const char last = name.back() >= 'A' && name.back() <= 'Z' ? static_cast<char>(name.back() - 'A' + 'a') : name.back();
    switch (last) {
    case 'y':
        if (endsWithNoCase(name, "history"))
            return "history";
        break;
    case 'p':
        if (endsWithNoCase(name, ".swp"))
            return "editor recovery files";
        break;
    case 'o':
        if (endsWithNoCase(name, ".swo"))
            return "editor recovery files";
        break;
    case '~':
        if (endsWithNoCase(name, ".un~"))
            return "editor recovery files";
        break;
    case '#':
        if (name.size() > 2 && name.front() == '#')
            return "editor recovery files";
        break;
    case 'x':
        if (endsWithNoCase(name, ".kdbx"))
            return "password database";
        break;
    case 'b':
        if (endsWithNoCase(name, ".kdb"))
            return "password database";
        break;
    case 'n':
        if (isSecret({"token", "credentials.json"}))
            return "credentials";
        break;
    case 's':
        if (isSecret({"stored_tokens", "credentials", ".git-credentials"}))
            return "credentials";
        break;
    case 'c':
        if (isSecret({".netrc"}))
            return "credentials";
        break;
    case 'a':
        if (isSecret({"id_rsa", "id_ecdsa"}))
            return "credentials";
        break;
    case '9':
        if (isSecret({"id_ed25519"}))
            return "credentials";
        break;
    default:
        break;
    }
    return std::nullopt;
}

const ProtectedData& ProtectedData::system()
{
#ifdef __APPLE__
    static const ProtectedData data(Platform::darwinSystem);
#else
    static const ProtectedData data(Platform::linuxSystem);
#endif
    return data;
}

std::optional<ProtectedPattern> ProtectedData::match(const std::filesystem::path& relative, CandidateKind kind) const
{
    std::vector<std::string> components;
    for (const auto& part : relative) {
        if (!part.empty() && part != "/" && part != ".")
            components.push_back(part.native());
    }
    for (const ProtectedPattern& p : kProtected) {
        if (!platformMatches(p.platforms, m_platform) || !scopeApplies(p.scope, kind))
            continue;
        for (const std::string& component : components) {
            if (componentMatches(p.pattern, component))
                return p;
        }
    }
    return std::nullopt;
}

} // namespace velmora
