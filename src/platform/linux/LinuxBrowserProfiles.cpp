/*
 * Looks through the browser profiles under a home folder for signs of adware: extensions other
 * programs installed, extensions that took over start page, new tab or search, and start or search
 * addresses outside a list of well-known search hosts. profiles finds profile folders from a fixed
 * table of locations; findAdware hands each one to readFirefox or readChromium, which append to
 * one shared AdwareScan. Every path goes through m_onDisk before it is checked or opened, and
 * m_packaged decides whether a system add-on's path belongs to an installed package.
 */
#include "platform/linux/LinuxBrowserProfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

namespace velmora {

namespace {
// Yields an empty object for a missing or unreadable file, invalid JSON, or a top level that is
// not an object; a file past the read limit is cut short, fails to parse and yields empty too.
QJsonObject readJsonObject(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Preferences of a busy profile stay far below this; a larger file is not a browser's.
    return QJsonDocument::fromJson(f.read(32 << 20)).object();
}

// Chromium's extension locations (extensions::mojom::ManifestLocation): external JSON files and
// registry entries placed by other programs, and --load-extension on a command line.
bool sideloadedChromiumLocation(int location)
{
    return location == 2 || location == 3 || location == 6 || location == 8;
}

// Firefox add-on locations outside the profile that only other programs write to.
bool systemFirefoxLocation(const QString& location)
{
    // Exact comparisons only; any other location string is not a system one.
    return location == u"app-system-share" || location == u"app-system-local" || location == u"app-global" || location == u"app-system-user";
}

QString hostOf(const QString& url)
{
    // Chromium keeps its built-in engines as "{google:baseURL}search?q=…".
    if (url.startsWith(u"{google:baseURL}"))
        return QStringLiteral("www.google.com");
    // A string without a scheme parses as a relative path with no host, e.g. "example.com/search"
    // gives "", which callers skip.
    return QUrl(url).host().toLower();
}
} // namespace

LinuxBrowserProfiles::LinuxBrowserProfiles(QString home, std::function<QString(const QString&)> onDisk, PackageOwner packaged)
    : m_home(std::move(home)), m_onDisk(std::move(onDisk)), m_packaged(std::move(packaged))
{
}

bool LinuxBrowserProfiles::isWellKnownSearchHost(const QString& host)
{
    static const QStringList suffixes{"google.com", "bing.com", "duckduckgo.com", "yahoo.com", "ecosia.org", "qwant.com", "startpage.com",
                                      "search.brave.com", "yandex.com", "yandex.ru", "baidu.com", "naver.com", "seznam.cz", "wikipedia.org",
                                      "kagi.com", "mojeek.com", "you.com", "perplexity.ai", "yahoo.co.jp", "daum.net", "sogou.com"};
    // Regional Google domains: google.de, google.co.uk, www.google.com.br …
    static const QRegularExpression google(QStringLiteral("(^|\\.)google\\.[a-z.]+$"));
    if (google.match(host).hasMatch())
        return true;
    // The suffix must match whole or follow a dot: "mail.example.com" matches "example.com",
    // "notexample.com" does not. Comparison is case-sensitive; hostOf already lowercases.
    return std::any_of(suffixes.begin(), suffixes.end(), [&](const QString& s) { return host == s || host.endsWith(u'.' + s); });
}

QList<LinuxBrowserProfiles::Profile> LinuxBrowserProfiles::profiles() const
{
    QList<Profile> out;
    struct Root {
        const char* browser;
        const char* path;  // below the home
        bool firefox;
    };
    static const Root roots[] = {
        {"Firefox", "/.mozilla/firefox", true},
        {"Firefox (Snap)", "/snap/firefox/common/.mozilla/firefox", true},
        {"Firefox (Flatpak)", "/.var/app/org.mozilla.firefox/.mozilla/firefox", true},
        {"Chrome", "/.config/google-chrome", false},
        {"Chrome (Flatpak)", "/.var/app/com.google.Chrome/config/google-chrome", false},
        {"Chromium", "/.config/chromium", false},
        {"Chromium (Snap)", "/snap/chromium/common/chromium", false},
        {"Chromium (Flatpak)", "/.var/app/org.chromium.Chromium/config/chromium", false},
        {"Brave", "/.config/BraveSoftware/Brave-Browser", false},
        {"Brave (Snap)", "/snap/brave/current/.config/BraveSoftware/Brave-Browser", false},
        {"Brave (Flatpak)", "/.var/app/com.brave.Browser/config/BraveSoftware/Brave-Browser", false},
        {"Edge", "/.config/microsoft-edge", false},
        {"Edge (Flatpak)", "/.var/app/com.microsoft.Edge/config/microsoft-edge", false},
        {"Vivaldi", "/.config/vivaldi", false},
    };
    for (const Root& root : roots) {
        const QString base = m_home + QLatin1String(root.path);
        // A missing or unreadable root is skipped; profiles come out in table order, then listing
        // order.
        const auto entries = listFolder(m_onDisk(base));
        if (!entries)
            continue;
        for (const QString& entry : *entries) {
            // Entries may be plain files; the marker-file check below weeds them out.
            const QString folder = base + u'/' + entry;
            // A Firefox profile holds prefs.js; a Chromium one ("Default", "Profile 1" …) Preferences.
            const bool isProfile = root.firefox ? QFileInfo::exists(m_onDisk(folder + QStringLiteral("/prefs.js")))
                                                    || QFileInfo::exists(m_onDisk(folder + QStringLiteral("/extensions.json")))
                                                : QFileInfo::exists(m_onDisk(folder + QStringLiteral("/Preferences")));
            if (isProfile)
                out << Profile{QString::fromLatin1(root.browser), folder, root.firefox};
        }
    }
    return out;
}

AdwareScan LinuxBrowserProfiles::findAdware() const
{
    AdwareScan scan;
    const QList<Profile> all = profiles();
    // Counts every profile found, even those that give no finding.
    scan.profilesExamined = static_cast<int>(all.size());
    for (const Profile& p : all) {
        // Each browser label is listed once, in the order first seen.
        if (!scan.browsers.contains(p.browser))
            scan.browsers << p.browser;
        if (p.firefox)
            readFirefox(p, scan);
        else
            readChromium(p, scan);
    }
    return scan;
}

void LinuxBrowserProfiles::readFirefox(const Profile& profile, AdwareScan& scan) const
{
    const QString extensionsFile = profile.path + QStringLiteral("/extensions.json");
    // A missing extensions.json gives an empty list, so only the settings and user.js checks below
    // can report anything.
    const QJsonArray addons = readJsonObject(m_onDisk(extensionsFile)).value(QStringLiteral("addons")).toArray();
    QHash<QString, QString> names;
    for (const QJsonValue& value : addons) {
        const QJsonObject addon = value.toObject();
        const QString id = addon.value(QStringLiteral("id")).toString();
        const QString name = addon.value(QStringLiteral("defaultLocale")).toObject().value(QStringLiteral("name")).toString();
        // Names are kept for every add-on type, because the settings checks below look ids up
        // here.
        names.insert(id, name.isEmpty() ? id : name);
        if (addon.value(QStringLiteral("type")).toString() != u"extension")
            continue;
        const QString location = addon.value(QStringLiteral("location")).toString();
        // Built-in and system add-ons ship with Firefox; a profile add-on the user installed from
        // the store is not "foreign". Another program dropping one in is.
        const bool foreign = addon.value(QStringLiteral("foreignInstall")).toBool() && location == u"app-profile";
        // Reported when foreign to the profile or placed in a system location; everything else is
        // skipped.
        if (!foreign && !systemFirefoxLocation(location))
            continue;
        const QString path = addon.value(QStringLiteral("path")).toString();
        // Debian's webext-* packages install extensions for every user: those are the system's own.
        if (systemFirefoxLocation(location) && !path.isEmpty() && m_packaged(path))
            continue;
        // The shown path falls back to extensions.json when the add-on lists none.
        scan.findings << AdwareFinding{AdwareKind::sideloadedExtension, names.value(id), {path.isEmpty() ? extensionsFile : path, {}}, profile.browser, id};
    }

    // Settings an extension took over, as Firefox records them for itself.
    const QString settingsFile = profile.path + QStringLiteral("/extension-settings.json");
    const QJsonObject settings = readJsonObject(m_onDisk(settingsFile));
    const QList<QPair<QString, QString>> controlled{{"prefs", "homepage_override"}, {"url_overrides", "newTabURL"}, {"default_search", "defaultSearch"}};
    QSet<QString> reported;
    for (const auto& [group, key] : controlled) {
        const QJsonArray precedence = settings.value(group).toObject().value(key).toObject().value(QStringLiteral("precedenceList")).toArray();
        for (const QJsonValue& value : precedence) {
            const QJsonObject entry = value.toObject();
            const QString id = entry.value(QStringLiteral("id")).toString();
            // enabled counts as true when absent; each id is reported once over all three groups,
            // so an extension holding both home page and search gives one finding.
            if (id.isEmpty() || !entry.value(QStringLiteral("enabled")).toBool(true) || reported.contains(id))
                continue;
            reported.insert(id);
            // Falls back to the id for an add-on missing from extensions.json.
            scan.findings << AdwareFinding{AdwareKind::settingsOverride, names.value(id, id), {settingsFile, {}}, profile.browser, id};
        }
    }

    // user.js is written by people, and by adware that wants its start page back after every
    // change: only an address outside the well-known search engines is reported.
    QFile userJs(m_onDisk(profile.path + QStringLiteral("/user.js")));
    if (userJs.open(QIODevice::ReadOnly)) {
        static const QRegularExpression pref(QStringLiteral(R"re(user_pref\(\s*"(browser\.startup\.homepage|browser\.newtab\.url|keyword\.URL|browser\.search\.[A-Za-z.]+)"\s*,\s*"([^"]*)")re"));
        // Only the first 1 MiB of user.js is searched.
        for (auto it = pref.globalMatch(QString::fromUtf8(userJs.read(1 << 20))); it.hasNext();) {
            const auto m = it.next();
            const QString host = hostOf(m.captured(2));
            // A value without a parsable host, or with a listed search host, is not reported.
            if (host.isEmpty() || isWellKnownSearchHost(host))
                continue;
            scan.findings << AdwareFinding{AdwareKind::lockedPreferences, m.captured(1), {profile.path + QStringLiteral("/user.js"), {}}, profile.browser,
                                           m.captured(2)};
            // At most one such finding per profile: the first offending preference in file order.
            break;
        }
    }
}

void LinuxBrowserProfiles::readChromium(const Profile& profile, AdwareScan& scan) const
{
    const QString preferencesFile = profile.path + QStringLiteral("/Preferences");
    const QJsonObject preferences = readJsonObject(m_onDisk(preferencesFile));
    // Newer versions keep extension settings in "Secure Preferences" (MAC-protected), older
    // ones in Preferences; an id in both is the same extension.
    QJsonObject extensions = readJsonObject(m_onDisk(profile.path + QStringLiteral("/Secure Preferences")))
                                 .value(QStringLiteral("extensions")).toObject().value(QStringLiteral("settings")).toObject();
    const QJsonObject older = preferences.value(QStringLiteral("extensions")).toObject().value(QStringLiteral("settings")).toObject();
    for (auto it = older.begin(); it != older.end(); ++it) {
        // Secure Preferences wins for an id present in both files; older entries only add ids it
        // lacks.
        if (!extensions.contains(it.key()))
            extensions.insert(it.key(), it.value());
    }
    for (auto it = extensions.begin(); it != extensions.end(); ++it) {
        const QString id = it.key();
        const QJsonObject entry = it.value().toObject();
        // A missing location reads as 0, which sideloadedChromiumLocation does not accept.
        const int location = entry.value(QStringLiteral("location")).toInt();
        // Default and OEM installs are skipped before any other check.
        if (entry.value(QStringLiteral("was_installed_by_default")).toBool() || entry.value(QStringLiteral("was_installed_by_oem")).toBool())
            continue;
        QJsonObject manifest = entry.value(QStringLiteral("manifest")).toObject();
        const QString folder = profile.path + QStringLiteral("/Extensions/") + id;
        if (manifest.isEmpty()) {
            // The unpacked copy: Extensions/<id>/<version>/manifest.json.
            for (const QString& version : listFolder(m_onDisk(folder)).value_or(QStringList())) {
                manifest = readJsonObject(m_onDisk(folder + u'/' + version + QStringLiteral("/manifest.json")));
                if (!manifest.isEmpty())
                    break;
            }
        }
        QString name = manifest.value(QStringLiteral("name")).toString();
        // Localized placeholder names are not resolved; the id is shown instead.
        if (name.isEmpty() || name.startsWith(u"__MSG_"))
            name = id;
        // Points at the extension folder when it exists, else at Preferences.
        const QString shownPath = QFileInfo::exists(m_onDisk(folder)) ? folder : preferencesFile;
        if (sideloadedChromiumLocation(location)) {
            scan.findings << AdwareFinding{AdwareKind::sideloadedExtension, name, {shownPath, {}}, profile.browser, id};
            // A sideloaded extension gets one finding and is not checked for overrides as well.
            continue;
        }
        const QJsonObject overrides = manifest.value(QStringLiteral("chrome_settings_overrides")).toObject();
        // Any one of the three manifest keys is enough for a settingsOverride finding.
        if (overrides.contains(QStringLiteral("search_provider")) || overrides.contains(QStringLiteral("homepage"))
            || overrides.contains(QStringLiteral("startup_pages"))) {
            scan.findings << AdwareFinding{AdwareKind::settingsOverride, name, {shownPath, {}}, profile.browser, id};
        }
    }

    // The default search engine the user (or something else) chose; none means the built-in one.
    const QJsonObject engine = preferences.value(QStringLiteral("default_search_provider_data")).toObject().value(QStringLiteral("template_url_data")).toObject();
    const QString url = engine.value(QStringLiteral("url")).toString();
    const QString host = hostOf(url);
    if (!url.isEmpty() && !host.isEmpty() && !isWellKnownSearchHost(host)) {
        const QString shortName = engine.value(QStringLiteral("short_name")).toString();
        scan.findings << AdwareFinding{AdwareKind::searchHijack, shortName.isEmpty() ? host : shortName + " (" + host + ")", {preferencesFile, {}},
                                       profile.browser, url};
    }
}

} // namespace velmora
