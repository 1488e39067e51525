// The five checks of attached devices and the platform's own safeguards.

#include "protection/ProtectionSystemStats.h"

#include "platform/CommandRunner.h"
#include "protection/ProtectionText.h"

namespace velmora {

namespace {
// Shortens `QString::number` for the many counts written into facts and details.
QString num(qsizetype n)
{
    return QString::number(n);
}

// Formats file counts with digit grouping for the integrity coverage texts.
QString grouped(qint64 n)
{
    return groupedDigits(n);
}

// Accepts 0-9, a-f and A-F plus '-' and ':'. A name such as "A4:C1:38" passes every character, so
// it looks like a bare address rather than a chosen name.
bool isHexNameCharacter(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F') || c == u'-' || c == u':';
}
} // namespace

// ---- USB ------------------------------------------------------------------------------------

ProtectionCheckResult ProtectionSystemStats::usbDevicesCheck()
{
    // Each device carries its descriptor entry, whether it is removable, and optionally the
    // interfaces it presents.
    const QList<USBDevice> devices = m_facts.listUSBDevices();
    ProtectionCheckResult result;
    result.type = ProtectionType::usbDevices;
    int unrecognized = 0;
    int injectionShaped = 0;
    // The platform rule gives the severity of an unrecognized vendor; an empty rule turns vendor
    // findings off but still lets such devices be counted.
    const QString vendorSeverity = m_texts.rules().unrecognizedUSBVendor;
    for (const USBDevice& device : devices) {
        const USBDeviceEntry& d = device.entry;
        // The vendor ID is lowercased before the lookup. A device with no vendor ID counts as
        // recognized, so it is neither counted nor flagged for its vendor.
        const bool recognized = knownSafeUSBVendors().contains(d.vendorID.toLower()) || d.vendorID.isEmpty();
        if (!recognized)
            ++unrecognized;
        // When interfaces are known, only the injection shape can make a finding. An unknown
        // vendor is still counted in "Unrecognized Vendors" but gets no vendor finding of its own.
        if (device.interfaces) {
            // What a device presents itself as says more than who made it: a removable keyboard
            // that is also a drive or a network card is how keystroke-injection tools look.
            const USBInterfaces& i = *device.interfaces;
            // All three must hold: a keyboard interface, storage or network as well, and a
            // removable device. A fixed keyboard with storage is skipped.
            if (!(i.keyboard && (i.storage || i.network) && device.removable))
                continue;
            ++injectionShaped;
            // Example: a removable keyboard with storage and network gives "Interfaces: keyboard +
            // storage + network". `mid(1)` drops "keyboard", so the advice reads "also a storage
            // and network device".
            QStringList parts{QStringLiteral("keyboard")};
            if (i.storage)
                parts << QStringLiteral("storage");
            if (i.network)
                parts << QStringLiteral("network");
            result.threats << ProtectionThreatEntry::make(
                d.name, "Vendor ID: " + d.vendorID + "  |  Product ID: " + d.productID + "  |  Interfaces: " + parts.join(" + "), ThreatSeverity::high,
                "This device types like a keyboard and is also a " + parts.mid(1).join(" and ")
                    + " device, the shape of a keystroke-injection (BadUSB) tool. Unplug it unless you know why it does this.");
        } else if (!recognized && !vendorSeverity.isEmpty()) {
            // The vendor finding only comes for devices without interface data, and its severity
            // is the rule's text converted to a severity.
            result.threats << ProtectionThreatEntry::make(
                d.name, "Vendor ID: " + d.vendorID + "  |  Product ID: " + d.productID + "  |  Status: Unrecognized Vendor", threatSeverityFromText(vendorSeverity),
                t("usb.vendor.advice", {{"vendor", d.vendorID}}));
        }
    }
    // At most the first ten HID lines become findings, and the "Suspicious HID Devices" fact
    // counts this capped list.
    const QStringList hidLines = m_facts.listSuspiciousHIDLines().mid(0, 10);
    for (const QString& line : hidLines) {
        result.threats << ProtectionThreatEntry::make(
            trimmedOfBlanks(line), "Type: Human Interface Device (HID)  |  Risk: Potential BadUSB / Keystroke Injection", ThreatSeverity::high,
            "Unrecognized HID device detected. BadUSB attacks use rogue HID devices to silently inject keystrokes, download malware, or open backdoors. Unplug immediately if you did not connect this device.");
    }
    // This total decides the "BadUSB Risk" fact: any HID line or injection-shaped device turns it
    // into the review warning.
    const qsizetype suspicious = hidLines.size() + injectionShaped;
    // `std::nullopt` means the policy could not be read. Comparing with `false` holds only for a
    // readable "not blocked", so an unknown policy adds no finding.
    const std::optional<bool> storageBlocked = m_facts.readUSBStoragePolicy();
    if (storageBlocked == false) {
        result.threats << ProtectionThreatEntry::make("USB Storage Enabled", t("usb.storage.path"), ThreatSeverity::low, t("usb.storage.advice"));
    }
    result.additionalInfo = {
        {"Connected USB Devices", num(devices.size())},
        {"Unrecognized Vendors", num(unrecognized)},
        {"Suspicious HID Devices", num(suspicious)},
        {t("usb.knownVendors.key"), t("usb.knownVendors.value")},
        {"BadUSB Risk", suspicious == 0 ? QStringLiteral("None detected") : QStringLiteral("⚠️ HID device(s) require immediate review")},
    };
    // The storage fact appears only when the policy was read; an unknown policy is left out rather
    // than shown as either state.
    if (storageBlocked.has_value())
        addFact(result.additionalInfo, t("usb.storage.key"), *storageBlocked ? QStringLiteral("Blocked ✓") : QStringLiteral("Enabled"));
    // The flagged devices are those with findings of their own; a vendor outside the short list
    // is said as it is, never as "recognized".
    const qsizetype flagged = std::count_if(result.threats.begin(), result.threats.end(),
                                            [](const ProtectionThreatEntry& e) { return e.name != u"USB Storage Enabled"; });
    // The branches are tried in order, so findings win over vendor counts. Example: three devices,
    // one from an unlisted vendor that presents plain interfaces, and no HID lines → flagged 0,
    // unrecognized 1 → the "outside the known list" sentence.
    if (devices.isEmpty()) {
        result.details = QStringLiteral("No USB devices currently connected.");
    } else if (flagged > 0) {
        result.details = num(devices.size()) + " USB device(s) found. " + num(flagged) + " unrecognized device(s) flagged.";
    } else if (unrecognized > 0) {
        result.details = num(devices.size()) + " USB device(s) found. " + num(unrecognized)
                       + " from vendors outside the known list; none presents itself as a keystroke-injection tool.";
    } else {
        result.details = num(devices.size()) + " USB device(s) found. All vendors appear recognized.";
    }
    // Any HID line or injection-shaped device forces high status whatever the other severities.
    // Otherwise the status is ranked from the findings, for example from the low storage finding
    // alone.
    result.status = !hidLines.isEmpty() || injectionShaped > 0 ? ThreatStatus::high : severityRankedStatus(result.threats);
    return result;
}

// ---- Bluetooth ------------------------------------------------------------------------------

ProtectionCheckResult ProtectionSystemStats::bluetoothDevicesCheck()
{
    const QList<BluetoothPairing> pairings = m_facts.listBluetoothPairings();
    ProtectionCheckResult result;
    result.type = ProtectionType::bluetoothDevices;
    qsizetype connected = 0;
    // Connected pairings are counted whether or not their name is flagged.
    for (const BluetoothPairing& pairing : pairings) {
        if (pairing.isConnected)
            ++connected;
        const QString name = trimmedOfBlanks(pairing.name);
        // A name is suspicious when its trimmed form has three or fewer characters (an empty name
        // included) or consists only of hex, '-' and ':' characters. "AB12CD" is flagged;
        // "Keyboard" is not, because 'K' is not a hex character.
        const bool suspicious = name.size() <= 3 || std::all_of(name.begin(), name.end(), isHexNameCharacter);
        if (!suspicious)
            continue;
        // An empty name is listed as "(unnamed device)", and its advice names the address instead.
        // The address is passed through `shellWord` for the command in the advice.
        result.threats << ProtectionThreatEntry::make(
            name.isEmpty() ? QStringLiteral("(unnamed device)") : name,
            "BT Address: " + pairing.address + "  |  Connected: " + (pairing.isConnected ? "Yes ⚠️" : "No") + "  |  Flag: Suspicious/Generic Name",
            ThreatSeverity::low, t("bluetooth.name.advice", {{"name", name.isEmpty() ? pairing.address : name}, {"address", shellWord(pairing.address)}}));
    }
    const qsizetype p = pairings.size();
    // Eleven or more pairings add one extra finding, matching the "≤10 pairings" fact below.
    if (p >= 11) {
        result.threats << ProtectionThreatEntry::make("Excessive Paired Devices (" + num(p) + " total)",
                                                      num(p) + " paired devices — " + num(connected) + " currently connected", ThreatSeverity::low,
                                                      t("bluetooth.excessive.advice"));
    }
    // "Flagged Pairings" counts every finding, including the extra one for too many pairings.
    result.additionalInfo = {
        {"Paired Devices", num(p)},
        {"Currently Connected", num(connected)},
        {"Flagged Pairings", num(result.threats.size())},
        {"Recommended Max", "≤10 pairings"},
        {"BlueSnarfing Risk", result.threats.isEmpty() ? QStringLiteral("Low") : QStringLiteral("Moderate — review flagged devices")},
    };
    result.details = p >= 1 ? num(p) + " paired Bluetooth device(s). " + num(connected) + " currently connected."
                            : QStringLiteral("No Bluetooth pairings found.");
    // Every Bluetooth finding is low, so this check can only be clean or low.
    result.status = result.threats.isEmpty() ? ThreatStatus::clean : ThreatStatus::low;
    return result;
}

// ---- System integrity -----------------------------------------------------------------------

ProtectionCheckResult ProtectionSystemStats::systemIntegrityCheck()
{
    const SystemIntegrityFacts integrity = m_facts.readSystemIntegrity();
    const QList<KernelExtension> extensions = m_facts.listKernelExtensions();
    const QList<LaunchItem> launchItems = m_facts.listStartupItems();
    ProtectionCheckResult result;
    result.type = ProtectionType::systemIntegrity;
    QString shouts;
    // Builds a text key such as "integrity.sg.<id>.name" as a `QByteArray`, because `t` takes a C
    // string. Each `constData()` pointer is used within the same full expression, while the
    // temporary is still alive.
    auto id = [](const QString& safeguard, const char* what) { return (QStringLiteral("integrity.sg.") + safeguard + u'.' + QLatin1String(what)).toLatin1(); };

    // Only safeguards read as off become findings. Their name, path, severity and advice all come
    // from per-safeguard texts, with the raw status text available as "status".
    for (const Safeguard& s : integrity.safeguards) {
        if (s.state != SafeguardState::off)
            continue;
        const TextArguments args{{"status", s.statusText}};
        result.threats << ProtectionThreatEntry::make(t(id(s.id, "name").constData(), args), t(id(s.id, "path").constData(), args),
                                                      threatSeverityFromText(t(id(s.id, "severity").constData())), t(id(s.id, "advice").constData(), args));
        // Each finding may add a sentence to `shouts`, which is appended to the details when there
        // are findings.
        shouts += t(id(s.id, "shout").constData());
    }
    // At most ten changed files are listed. `groupTotal` carries the full count, so a view of the
    // "changed packaged files" group can show how many exist beyond the ten.
    for (const ChangedSystemFile& change : integrity.changedFiles.mid(0, 10)) {
        ProtectionThreatEntry entry = ProtectionThreatEntry::make(
            change.file.path, change.file.path + "  |  Package: " + change.package + "  |  Risk: Changed since the package installed it", ThreatSeverity::high,
            t("integrity.changedFile.advice", {{"path", change.file.path}, {"package", change.package}, {"packageWord", shellWord(change.package)}}));
        entry.group = QStringLiteral("changed packaged files");
        entry.groupTotal = static_cast<int>(integrity.changedFiles.size());
        result.threats << entry;
    }
    // The changed-file sentence is added once, however many files changed.
    if (!integrity.changedFiles.isEmpty())
        shouts += t("integrity.changedFile.shout");
    for (const UntrustedSource& source : integrity.untrustedSources) {
        // Each untrusted package source is a high finding; the source line is cut to its first 80
        // characters for the path text.
        result.threats << ProtectionThreatEntry::make(t("integrity.untrusted.name"), source.file + "  |  " + firstCharacters(source.line, 80), ThreatSeverity::high,
                                                      t("integrity.untrusted.advice", {{"file", shellWord(source.file)}}));
    }
    if (!integrity.untrustedSources.isEmpty())
        shouts += t("integrity.untrusted.shout");
    int flaggedExtensions = 0;
    for (const KernelExtension& e : extensions) {
        // Signed modules and those a package installed are the system's own.
        if (e.isSigned.value_or(false) || !e.package.isEmpty())
            continue;
        // Every unowned module is counted, but the increment comes before the test, so only the
        // first five become medium findings.
        if (++flaggedExtensions > 5)
            continue;
        result.threats << ProtectionThreatEntry::make(e.name, t("integrity.extension.path", {{"file", e.file.isEmpty() ? QStringLiteral("Kernel module") : e.file}}), ThreatSeverity::medium,
                                                      t("integrity.extension.advice", {{"name", e.name}, {"word", shellWord(e.name)}}));
    }
    int running = 0;
    int disabled = 0;
    int shown = 0;
    for (const LaunchItem& item : launchItems) {
        const QString component = lastPathComponent(item.path);
        // A program others can write is reported high even when the item is packaged or disabled,
        // because this test comes before those skips.
        if (item.programWritableByOthers) {
            result.threats << ProtectionThreatEntry::make(component, item.path + "  |  Runs: " + item.program + " (writable by non-administrators)", ThreatSeverity::high,
                                                          t("integrity.writableProgram.advice", {{"program", shellWord(item.program)}}));
        }
        // Packaged items count neither as running nor as disabled.
        if (item.packaged)
            continue;
        if (item.disabled) {
            ++disabled;
            continue;
        }
        ++running;
        // Short-circuiting keeps writable items out of the `shown` count, so they neither get a
        // second, low finding nor use up one of the five low slots.
        if (item.programWritableByOthers || ++shown > 5)
            continue;
        // The disable command text is chosen by the item's kind. The path is given both
        // shell-quoted and as a shell word, so each kind's text can use the form it needs.
        const QString disable = t(("integrity.launch.disable." + item.kind).toLatin1().constData(),
                                  {{"path", shellQuote(item.path)}, {"name", shellWord(component)}, {"pathWord", shellWord(item.path)}});
        result.threats << ProtectionThreatEntry::make(component, t("integrity.launch.path", {{"path", item.path}, {"kind", t(("integrity.launch.kind." + item.kind).toLatin1().constData())}}),
                                                      ThreatSeverity::low, t("integrity.launch.advice", {{"name", component}, {"disable", disable}}));
    }
    // Cron jobs running files others can change: lynis's SCHD warnings.
    const std::optional<ScheduledJobsFacts> cron = m_facts.readScheduledJobs();
    // Without scheduled-job facts, there are no cron findings, no cron fact and no
    // unreadable-table note.
    if (cron) {
        for (const ScheduledJob& job : cron->jobs) {
            for (const WritableFile& w : job.writable) {
                // A changeable file run by root is high, any other user medium. The source shows
                // ":line" only when the line number is positive.
                result.threats << ProtectionThreatEntry::make(
                    "Cron job runs a changeable file: " + lastPathComponent(w.path),
                    job.source + (job.line > 0 ? ":" + num(job.line) : QString()) + "  |  Runs as: " + job.user + "  |  " + w.path + " " + w.reason + " (" + w.mode + " " + w.owner + ")",
                    job.user == u"root" ? ThreatSeverity::high : ThreatSeverity::medium, t("cron.writable.advice", {{"path", shellWord(w.path)}, {"user", job.user}}));
            }
        }
    }
    // A status that could not be read is shown as read ("Unknown"), never as enabled.
    bool unknownSafeguard = false;
    for (const Safeguard& s : integrity.safeguards) {
        // A safeguard's own display text wins. Only when it is empty does the state pick
        // "DISABLED", "Enabled" or "Unknown".
        QString value = s.shown;
        if (value.isEmpty()) {
            value = s.state == SafeguardState::off ? QStringLiteral("DISABLED ⚠️") : s.state == SafeguardState::on ? QStringLiteral("Enabled ✓") : QStringLiteral("Unknown");
        }
        unknownSafeguard = unknownSafeguard || s.state == SafeguardState::unknown;
        addFact(result.additionalInfo, t(id(s.id, "key").constData()), value);
    }
    bool partial = false;
    bool filesUnknown = false;
    if (integrity.coverage) {
        const SystemFileCoverage& c = *integrity.coverage;
        QString value;
        // The file fact is "Unknown" when there is no package database, or when nothing was
        // checked and nothing changed. Example: database found, 0 checked, no changes → "Unknown",
        // and the details can fall back to the unknown text.
        if (!c.databaseFound || (c.checked == 0 && integrity.changedFiles.isEmpty())) {
            value = QStringLiteral("Unknown");
            filesUnknown = true;
        } else if (!integrity.changedFiles.isEmpty()) {
            value = num(integrity.changedFiles.size()) + " changed file(s) ⚠️";
        } else if (c.checked < c.total) {
            value = "No changes in " + grouped(c.checked) + " of " + grouped(c.total) + " files";
        } else {
            value = "Verified ✓ (" + grouped(c.checked) + " packaged files)";
        }
        // Coverage counts as partial only when a database exists and either not every file was
        // checked or some could not be read.
        partial = c.databaseFound && (c.checked < c.total || c.unreadable > 0);
        addFact(result.additionalInfo, t("integrity.files.key"), value);
        if (partial) {
            // The remainder is described by whether checking goes on in the background, stopped
            // early, or neither (no suffix).
            const QString rest = c.continuingInBackground ? QStringLiteral(" (the rest in the background)")
                               : c.stoppedEarly           ? QStringLiteral(" (the rest next time)")
                                                          : QString();
            result.additionalInfo.insert(t("integrity.coverage.key"), grouped(c.checked) + " of " + grouped(c.total) + rest);
        }
    }
    addFact(result.additionalInfo, t("integrity.extensions.key"), num(extensions.size()));
    if (cron) {
        result.additionalInfo.insert(t("cron.key"), num(cron->jobs.size()) + " job(s) in " + num(cron->sourcesRead) + " table(s)"
                                                        + (cron->unreadable.isEmpty() ? QString() : ", " + num(cron->unreadable.size()) + " unreadable"));
    }
    // Example: four running items and two disabled ones give "4 (2 disabled)".
    addFact(result.additionalInfo, t("integrity.launch.key"), num(running) + (disabled > 0 ? " (" + num(disabled) + " disabled)" : QString()));
    const QString osVersion = m_facts.readOSVersion();
    addFact(result.additionalInfo, t("integrity.os.key"), osVersion.isEmpty() ? QStringLiteral("N/A") : osVersion);

    // With findings, the details are the count plus `shouts`. Without findings, a partial run or
    // unreadable crontabs leave the details empty for the sentences added below, before the
    // unknown and clean texts are considered.
    if (!result.threats.isEmpty()) {
        result.details = (num(result.threats.size()) + " system integrity issue(s) found. " + shouts);
        if (!shouts.isEmpty() && partial)
            result.details = result.details.trimmed();
    } else if (partial || (cron && !cron->unreadable.isEmpty())) {
        result.details = QString();
    } else if (unknownSafeguard || filesUnknown) {
        result.details = t("integrity.unknown.details");
    } else {
        result.details = t("integrity.clean.details");
    }
    // Example: no findings and 1000 of 4000 files checked while checking continues give, with
    // digits grouped, "Checked 1000 of 4000 packaged files; no changes in those so far, verifying
    // the rest in the background."
    if (partial) {
        const SystemFileCoverage& c = *integrity.coverage;
        // Never "intact" after looking at part of the files: say how far the comparison got.
        result.details = (result.details.trimmed() + " Checked " + grouped(c.checked) + " of " + grouped(c.total) + " packaged files; "
                          + (integrity.changedFiles.isEmpty() ? QStringLiteral("no changes in those so far, ") : QString())
                          + (c.continuingInBackground ? QStringLiteral("verifying the rest in the background.") : QStringLiteral("the rest next time.")))
                             .trimmed();
        result.partial = true;
        result.continuesInBackground = c.continuingInBackground;
    }
    // User crontabs need administrator rights: what could not be read is said, not assumed clean.
    if (cron && !cron->unreadable.isEmpty()) {
        // Unreadable crontabs mark the result partial even when the file comparison was complete.
        result.details = (result.details.trimmed() + " " + num(cron->unreadable.size()) + " cron table(s) could not be read with these rights.").trimmed();
        result.partial = true;
    }
    // The administrator note is added only when some packaged files were unreadable and the
    // process runs without administrator rights.
    if (integrity.coverage && integrity.coverage->unreadable > 0 && !m_facts.hasAdministratorRights())
        result.details = result.details.trimmed() + u' ' + administratorNote();
    // A partial result is ranked by `partialStatus`, so it is not reported through the ordinary
    // severity ranking.
    result.status = result.partial ? partialStatus(result.threats) : severityRankedStatus(result.threats);
    return result;
}

// ---- Firmware -------------------------------------------------------------------------------

ProtectionCheckResult ProtectionSystemStats::firmwareSecurityCheck()
{
    const BootChainFacts boot = m_facts.readBootChain();
    const FirmwareFacts firmware = m_facts.readFirmware();
    const SecurityRules& rules = m_texts.rules();
    // Secure Boot with no status text is shown by the platform's "unknown" phrase, never as on or
    // off.
    const QString secureBoot = boot.text.isEmpty() ? t("firmware.boot.unknown") : boot.text;
    ProtectionCheckResult result;
    result.type = ProtectionType::firmwareSecurity;

    const QString bootPath = "Startup Security: " + secureBoot + "  |  Risk: Untrusted OS boot allowed";
    // Setup mode and disabled verification each add their own "Secure Boot Weakened" finding, so
    // both can appear together.
    if (boot.setupMode)
        result.threats << ProtectionThreatEntry::make("Secure Boot Weakened", t("firmware.setupMode.path"), ThreatSeverity::medium, t("firmware.setupMode.advice"));
    if (boot.verificationOff)
        result.threats << ProtectionThreatEntry::make("Secure Boot Weakened", t("firmware.verificationOff.path"), ThreatSeverity::medium, t("firmware.verificationOff.advice"));
    // "Off" is reported only outside setup mode, which already has its finding, and only when the
    // platform rule gives a severity. "Reduced" is always medium.
    if (boot.level == BootProtection::off && !boot.setupMode && !rules.secureBootOff.isEmpty())
        result.threats << ProtectionThreatEntry::make("Secure Boot Weakened", bootPath, threatSeverityFromText(rules.secureBootOff), t("firmware.bootWeakened.advice"));
    else if (boot.level == BootProtection::reduced)
        result.threats << ProtectionThreatEntry::make("Secure Boot Weakened", bootPath, ThreatSeverity::medium, t("firmware.bootWeakened.advice"));

    // An empty version shows "Unavailable" when firmware data is exposed, and the platform's "not
    // exposed" text otherwise.
    QString firmwareText = firmware.version;
    if (firmwareText.isEmpty())
        firmwareText = firmware.exposed ? QStringLiteral("Unavailable") : t("firmware.notExposed");
    // The unreadable-firmware finding needs exposed firmware, a version that is empty or contains
    // "unavailable" in any case, and a non-empty rule severity.
    if (firmware.exposed && (firmware.version.isEmpty() || firmware.version.toLower().contains(u"unavailable")) && !rules.unreadableFirmware.isEmpty()) {
        result.threats << ProtectionThreatEntry::make("Firmware Info Unavailable", t("firmware.unreadable.path"), threatSeverityFromText(rules.unreadableFirmware), t("firmware.unreadable.advice"));
    }
    const QList<LegacyExtension> extensions = m_facts.listBootExtensions();
    // Only the first three legacy extensions are listed and have their version read, while the
    // count fact covers all of them.
    for (const LegacyExtension& extension : extensions.mid(0, 3)) {
        const QString version = m_facts.readBootExtensionVersion(extension);
        result.threats << ProtectionThreatEntry::make(
            extension.name, extension.path + "  |  Version: " + (version.isEmpty() ? QStringLiteral("N/A") : version) + "  |  Type: Legacy Kernel Extension",
            ThreatSeverity::medium, t("firmware.legacy.advice", {{"name", extension.name}}));
    }
    const QStringList drivers = m_facts.listAddOnDrivers();
    const QString chip = m_facts.readChipType();
    // Fact values are cut to 50, 60 and 40 characters so long platform texts stay short.
    result.additionalInfo = {
        {"Secure Boot", firstCharacters(secureBoot, 50)},
        {"Firmware Version", firstCharacters(firmwareText, 60)},
        {"Chip Type", chip.isEmpty() ? QStringLiteral("N/A") : firstCharacters(chip, 40)},
    };
    addFact(result.additionalInfo, t("firmware.legacy.key"), num(extensions.size()));
    // Example: two drivers give "2 (" followed by their names joined with ", ", cut to 60
    // characters, and ")".
    addFact(result.additionalInfo, t("firmware.drivers.key"),
            drivers.isEmpty() ? QStringLiteral("0") : num(drivers.size()) + " (" + firstCharacters(drivers.join(", "), 60) + ")");
    // With no findings, the wording depends on whether Secure Boot is fully on, its status is
    // unreadable, or it is readable but not full.
    if (!result.threats.isEmpty())
        result.details = num(result.threats.size()) + " firmware/boot security issue(s) detected.";
    else if (boot.level == BootProtection::full)
        result.details = QStringLiteral("Firmware security appears healthy. Secure Boot is active.");
    else if (boot.text.isEmpty())
        result.details = QStringLiteral("Firmware security appears healthy. Secure Boot status could not be read.");
    else
        result.details = "No firmware or boot security issue found. Secure Boot status: " + secureBoot + u'.';
    result.status = severityRankedStatus(result.threats);
    return result;
}

// ---- Hardware sensors -----------------------------------------------------------------------

ProtectionCheckResult ProtectionSystemStats::hardwareSensorsCheck()
{
    BatteryFacts battery = m_facts.readBatteryFacts();
    // Empty battery texts become "N/A" before any test, so the condition check and the details
    // below see "N/A" rather than an empty string.
    for (QString* text : {&battery.cycleText, &battery.condition, &battery.maxCapacity}) {
        if (text->isEmpty())
            *text = QStringLiteral("N/A");
    }
    QString memory = m_facts.readMemoryPressureText();
    if (memory.isEmpty())
        memory = QStringLiteral("N/A");
    const int sensorLines = m_facts.countBatterySensorLines();
    ProtectionCheckResult result;
    result.type = ProtectionType::hardwareSensors;

    const long long cycles = parseCycleCount(battery.cycleText);
    // Only counts above 1000 add a finding, so exactly 1000 cycles is not flagged.
    if (cycles > 1000) {
        result.threats << ProtectionThreatEntry::make(
            "High Battery Cycle Count",
            "Battery Cycles: " + QString::number(cycles) + "  |  Threshold: 1000 cycles  |  Risk: Physical swelling possible", ThreatSeverity::low,
            t("hardware.cycles.advice", {{"cycles", QString::number(cycles)}}));
    }
    const QString condition = battery.condition.toLower();
    // Matching is on lowercase substrings, so a condition such as "Service Recommended" matches
    // "service" and gives a medium finding.
    if (condition.contains(u"poor") || condition.contains(u"service") || condition.contains(u"replace")) {
        result.threats << ProtectionThreatEntry::make(
            "Battery Service Required",
            "Condition: " + battery.condition + "  |  Max Capacity: " + battery.maxCapacity + " mAh  |  Action: Service recommended", ThreatSeverity::medium,
            t("hardware.battery.advice", {{"condition", battery.condition}}));
    }
    const QString memoryLower = memory.toLower();
    // "critical" is tested first, so text containing both words gives only the high finding.
    if (memoryLower.contains(u"critical")) {
        result.threats << ProtectionThreatEntry::make("Critical Memory Pressure", t("hardware.critical.path"), ThreatSeverity::high, t("hardware.critical.advice"));
    } else if (memoryLower.contains(u"warn")) {
        result.threats << ProtectionThreatEntry::make("Elevated Memory Pressure", t("hardware.warn.path"), ThreatSeverity::low, t("hardware.warn.advice"));
    }
    // The memory fact uses only the first line of the pressure text, cut to 40 characters.
    result.additionalInfo = {
        {"Battery Cycles", battery.cycleText},
        {"Battery Condition", battery.condition},
        {"Max Capacity (mAh)", battery.maxCapacity},
        {"Memory Pressure", firstCharacters(memory.split(u'\n').constFirst(), 40)},
        {"Fan Sensors Detected", sensorLines > 0 ? num(sensorLines) + " sensor(s)" : QStringLiteral("0")},
    };
    const QString uptime = m_facts.readUptimeText();
    // Uptime is added only when it could be read; there is no "N/A" placeholder for it.
    if (!uptime.isEmpty())
        result.additionalInfo.insert("System Uptime", uptime);
    // A machine without a battery has none to call healthy.
    result.details = result.threats.isEmpty()
                         ? (battery.condition == u"N/A" ? t("hardware.noBattery.details") : QStringLiteral("Hardware sensors appear normal. Battery and memory are healthy."))
                         : num(result.threats.size()) + " hardware anomaly(ies) detected. Battery: " + battery.condition + ".";
    // A missing battery changes only the wording of the details; with no findings, the status is
    // ranked from the empty list like any other.
    result.status = severityRankedStatus(result.threats);
    return result;
}

} // namespace velmora
