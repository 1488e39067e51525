// The five checks of attached devices and the platform's own safeguards.

#include "protection/ProtectionSystemStats.h"

#include "platform/CommandRunner.h"
#include "protection/LinuxProtectionChecks.h"
#include "protection/ProtectionText.h"

namespace velmora {

namespace {
QString num(qsizetype n)
{
    return QString::number(n);
}

bool isHexNameCharacter(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F') || c == u'-' || c == u':';
}
} // namespace

QString ProtectionSystemStats::readSIPStatus()
{
    const QString text = m_facts.readSIPStatus();
    return text.isEmpty() ? QStringLiteral("Unknown") : text;
}

QString ProtectionSystemStats::readGatekeeperStatus()
{
    const QString text = m_facts.readGatekeeperStatus();
    return text.isEmpty() ? QStringLiteral("Unknown") : text;
}

QString ProtectionSystemStats::readSecureBootText()
{
    const QString text = m_facts.readSecureBootText();
    return text.isEmpty() ? QStringLiteral("N/A (Intel or info unavailable)") : text;
}

QString ProtectionSystemStats::readFirmwareText()
{
    const QString text = m_facts.readFirmwareText();
    return text.isEmpty() ? QStringLiteral("Unavailable") : text;
}

BatteryFacts ProtectionSystemStats::readBatteryFacts()
{
    BatteryFacts facts = m_facts.readBatteryFacts();
    for (QString* text : {&facts.cycleText, &facts.condition, &facts.maxCapacity}) {
        if (text->isEmpty())
            *text = QStringLiteral("N/A");
    }
    return facts;
}

QString ProtectionSystemStats::readMemoryPressureText()
{
    const QString text = m_facts.readMemoryPressureText();
    return text.isEmpty() ? QStringLiteral("N/A") : text;
}

// ---- USB ------------------------------------------------------------------------------------

ProtectionCheckResult ProtectionSystemStats::usbDevicesCheck()
{
    if (LinuxSecurityFacts* lx = m_facts.linuxFacts())
        return LinuxProtectionChecks(*lx).usbDevicesCheck();
    const QList<USBDeviceEntry> devices = m_facts.listUSBDevices();
    ProtectionCheckResult result;
    result.type = ProtectionType::usbDevices;
    for (const USBDeviceEntry& device : devices) {
        if (knownSafeUSBVendors().contains(device.vendorID.toLower()) || device.vendorID.isEmpty())
            continue;
        result.threats << ProtectionThreatEntry::make(
            device.name,
            "Vendor ID: " + device.vendorID + "  |  Product ID: " + device.productID + "  |  Status: Unrecognized Vendor", "Medium",
            "Unrecognized USB vendor '" + device.vendorID
                + "'. Verify this device is trusted before use. If unknown or unexpected: disconnect immediately and check System Settings → Privacy & Security.");
    }
    const qsizetype unrecognized = result.threats.size();
    const QStringList hidLines = m_facts.listSuspiciousHIDLines().mid(0, 10);
    for (const QString& line : hidLines) {
        result.threats << ProtectionThreatEntry::make(
            trimmedOfBlanks(line), "Type: Human Interface Device (HID)  |  Risk: Potential BadUSB / Keystroke Injection", "High",
            "Unrecognized HID device detected. BadUSB attacks use rogue HID devices to silently inject keystrokes, download malware, or open backdoors. Unplug immediately if you did not connect this device.");
    }
    result.additionalInfo = {
        {"Connected USB Devices", num(devices.size())},
        {"Unrecognized Vendors", num(unrecognized)},
        {"Suspicious HID Devices", num(hidLines.size())},
        {"Known-Safe Vendors", "Apple, Logitech, Microsoft, Realtek, Holtek + others"},
        {"BadUSB Risk", hidLines.isEmpty() ? QStringLiteral("None detected") : QStringLiteral("⚠️ HID device(s) require immediate review")},
    };
    if (devices.isEmpty()) {
        result.details = QStringLiteral("No USB devices currently connected.");
    } else {
        result.details = num(devices.size()) + " USB device(s) found. "
                       + (result.threats.isEmpty() ? QStringLiteral("All vendors appear recognized.")
                                                   : num(result.threats.size()) + " unrecognized device(s) flagged.");
    }
    result.status = !hidLines.isEmpty() ? ThreatStatus::high : !result.threats.isEmpty() ? ThreatStatus::medium : ThreatStatus::clean;
    return result;
}

// ---- Bluetooth ------------------------------------------------------------------------------

ProtectionCheckResult ProtectionSystemStats::bluetoothDevicesCheck()
{
    if (LinuxSecurityFacts* lx = m_facts.linuxFacts())
        return LinuxProtectionChecks(*lx).bluetoothDevicesCheck();
    const QList<BluetoothPairing> pairings = m_facts.listBluetoothPairings();
    ProtectionCheckResult result;
    result.type = ProtectionType::bluetoothDevices;
    qsizetype connected = 0;
    for (const BluetoothPairing& pairing : pairings) {
        if (pairing.isConnected)
            ++connected;
        const QString name = trimmedOfBlanks(pairing.name);
        const bool suspicious = name.size() <= 3 || std::all_of(name.begin(), name.end(), isHexNameCharacter);
        if (!suspicious)
            continue;
        result.threats << ProtectionThreatEntry::make(
            name.isEmpty() ? QStringLiteral("(unnamed device)") : name,
            "BT Address: " + pairing.address + "  |  Connected: " + (pairing.isConnected ? "Yes ⚠️" : "No") + "  |  Flag: Suspicious/Generic Name",
            "Low",
            "Bluetooth device '" + (name.isEmpty() ? pairing.address : name)
                + "' has a suspicious or unrecognizable name. Remove from System Settings → Bluetooth if unrecognized. BlueSnarfing is possible with unknown pairings.");
    }
    const qsizetype p = pairings.size();
    if (p >= 11) {
        result.threats << ProtectionThreatEntry::make(
            "Excessive Paired Devices (" + num(p) + " total)", num(p) + " paired devices — " + num(connected) + " currently connected", "Low",
            "High number of Bluetooth pairings increases attack surface. Review and remove old or unrecognized devices in System Settings → Bluetooth.");
    }
    result.additionalInfo = {
        {"Paired Devices", num(p)},
        {"Currently Connected", num(connected)},
        {"Flagged Pairings", num(result.threats.size())},
        {"Recommended Max", "≤10 pairings"},
        {"BlueSnarfing Risk", result.threats.isEmpty() ? QStringLiteral("Low") : QStringLiteral("Moderate — review flagged devices")},
    };
    result.details = p >= 1 ? num(p) + " paired Bluetooth device(s). " + num(connected) + " currently connected."
                            : QStringLiteral("No Bluetooth pairings found.");
    result.status = result.threats.isEmpty() ? ThreatStatus::clean : ThreatStatus::low;
    return result;
}

// ---- System integrity -----------------------------------------------------------------------

ProtectionCheckResult ProtectionSystemStats::systemIntegrityCheck()
{
    if (LinuxSecurityFacts* lx = m_facts.linuxFacts())
        return LinuxProtectionChecks(*lx).systemIntegrityCheck();
    const QString sipRaw = m_facts.readSIPStatus();
    const QString gatekeeperRaw = m_facts.readGatekeeperStatus();
    const QString sip = sipRaw.isEmpty() ? QStringLiteral("Unknown") : sipRaw;
    const QString gatekeeper = gatekeeperRaw.isEmpty() ? QStringLiteral("Unknown") : gatekeeperRaw;
    const QStringList kexts = m_facts.listThirdPartyKexts();
    const QStringList launchItems = m_facts.listNonAppleLaunchItems();
    const bool sipDisabled = sip.toLower().contains(u"disabled");
    const bool gatekeeperDisabled = gatekeeper.toLower().contains(u"disabled");

    ProtectionCheckResult result;
    result.type = ProtectionType::systemIntegrity;
    if (sipDisabled) {
        result.threats << ProtectionThreatEntry::make(
            "SIP Disabled", "csrutil status: " + sip + "  |  Risk: Core system files are unprotected", "High",
            "System Integrity Protection is disabled. This leaves core macOS files vulnerable to modification by malware. Re-enable in Recovery Mode: Restart → hold Cmd+R → Terminal → 'csrutil enable' → Restart.");
    }
    if (gatekeeperDisabled) {
        result.threats << ProtectionThreatEntry::make(
            "Gatekeeper Disabled", "spctl --status: " + gatekeeper + "  |  Risk: Unsigned apps run without warning", "High",
            "Gatekeeper is disabled. Unsigned or unnotarized malware can run silently. Re-enable via Terminal: 'sudo spctl --master-enable'. Then verify in System Settings → Privacy & Security.");
    }
    for (const QString& kext : kexts.mid(0, 5)) {
        result.threats << ProtectionThreatEntry::make(
            kext, "Type: Kernel Extension (KEXT)  |  Privilege Level: Ring 0 (deepest system level)", "Medium",
            "Third-party kernel extension '" + kext + "' has deep system access. Verify it's from a trusted developer. Unload with: sudo kextunload -b "
                + shellWord(kext) + ". Then remove from System Settings → Privacy & Security → Security.");
    }
    for (const QString& path : launchItems.mid(0, 5)) {
        const QString component = lastPathComponent(path);
        result.threats << ProtectionThreatEntry::make(
            component, path, "Low",
            "Non-Apple launch agent/daemon '" + component
                + "' starts automatically. Verify this is a legitimate service you installed. Disable with: launchctl unload " + shellQuote(path));
    }
    // A status that could not be read is shown as read ("Unknown"), never as enabled.
    auto shown = [](bool disabled, bool unreadable) {
        return disabled ? QStringLiteral("DISABLED ⚠️") : unreadable ? QStringLiteral("Unknown") : QStringLiteral("Enabled ✓");
    };
    const QString osVersion = m_facts.readOSVersion();
    result.additionalInfo = {
        {"SIP", shown(sipDisabled, sipRaw.isEmpty())},
        {"Gatekeeper", shown(gatekeeperDisabled, gatekeeperRaw.isEmpty())},
        {"3rd-Party KEXTs", num(kexts.size())},
        {"Non-Apple Daemons", num(launchItems.size())},
        {"macOS Version", osVersion.isEmpty() ? QStringLiteral("N/A") : osVersion},
    };
    if (!result.threats.isEmpty()) {
        result.details = num(result.threats.size()) + " system integrity issue(s) found. " + (sipDisabled ? "SIP is DISABLED! " : "")
                       + (gatekeeperDisabled ? "Gatekeeper is DISABLED!" : "");
    } else if (sipRaw.isEmpty() || gatekeeperRaw.isEmpty()) {
        result.details = QStringLiteral("SIP or Gatekeeper status could not be read (Unknown). No other integrity issues found.");
    } else {
        result.details = QStringLiteral("SIP and Gatekeeper are active. System integrity looks good.");
    }
    result.status = severityRankedStatus(result.threats);
    return result;
}

// ---- Firmware -------------------------------------------------------------------------------

ProtectionCheckResult ProtectionSystemStats::firmwareSecurityCheck()
{
    if (LinuxSecurityFacts* lx = m_facts.linuxFacts())
        return LinuxProtectionChecks(*lx).firmwareSecurityCheck();
    const QString secureBootRaw = m_facts.readSecureBootText();
    const QString secureBoot = secureBootRaw.isEmpty() ? QStringLiteral("N/A (Intel or info unavailable)") : secureBootRaw;
    const QString firmware = readFirmwareText();
    ProtectionCheckResult result;
    result.type = ProtectionType::firmwareSecurity;

    const QString bootLower = secureBoot.toLower();
    if (bootLower.contains(u"no security") || bootLower.contains(u"medium security")) {
        result.threats << ProtectionThreatEntry::make(
            "Secure Boot Weakened", "Startup Security: " + secureBoot + "  |  Risk: Untrusted OS boot allowed",
            bootLower.contains(u"no security") ? "High" : "Medium",
            "Your Mac's Secure Boot is not at Full Security. This permits booting untrusted or unsigned operating systems, enabling persistent firmware-level attacks. Set to Full Security in Startup Security Utility: Restart → hold Cmd+R → Utilities → Startup Security Utility.");
    }
    if (firmware.toLower().contains(u"unavailable") || firmware.isEmpty()) {
        result.threats << ProtectionThreatEntry::make(
            "Firmware Info Unavailable", "system_profiler SPHardwareDataType  |  Could not read firmware version", "Low",
            "Could not read firmware version. Ensure macOS is up to date: System Settings → General → Software Update. Firmware updates are bundled with macOS updates.");
    }
    const QList<LegacyExtension> extensions = m_facts.listLegacyExtensions();
    for (const LegacyExtension& extension : extensions.mid(0, 3)) {
        const QString version = m_facts.readLegacyExtensionVersion(extension);
        result.threats << ProtectionThreatEntry::make(
            extension.name, extension.path + "  |  Version: " + (version.isEmpty() ? QStringLiteral("N/A") : version) + "  |  Type: Legacy Kernel Extension",
            "Medium",
            "Legacy KEXT '" + extension.name
                + "' in /Library/Extensions operates at the lowest system level. Verify with the developer that this KEXT is necessary and signed. Remove via System Settings → Privacy & Security → Security if no longer needed.");
    }
    const QString chip = m_facts.readChipType();
    result.additionalInfo = {
        {"Secure Boot", firstCharacters(secureBoot, 50)},
        {"Firmware Version", firstCharacters(firmware, 60)},
        {"Legacy KEXTs in /Library/Extensions", num(extensions.size())},
        {"Chip Type", chip.isEmpty() ? QStringLiteral("N/A") : firstCharacters(chip, 40)},
    };
    if (!result.threats.isEmpty())
        result.details = num(result.threats.size()) + " firmware/boot security issue(s) detected.";
    else if (secureBootRaw.isEmpty())
        result.details = QStringLiteral("Firmware security appears healthy. Secure Boot status could not be read.");
    else
        result.details = QStringLiteral("Firmware security appears healthy. Secure Boot is active.");
    result.status = severityRankedStatus(result.threats);
    return result;
}

// ---- Hardware sensors -----------------------------------------------------------------------

ProtectionCheckResult ProtectionSystemStats::hardwareSensorsCheck()
{
    if (LinuxSecurityFacts* lx = m_facts.linuxFacts())
        return LinuxProtectionChecks(*lx).hardwareSensorsCheck();
    const BatteryFacts battery = readBatteryFacts();
    const QString memory = readMemoryPressureText();
    const int sensorLines = m_facts.countBatterySensorLines();
    ProtectionCheckResult result;
    result.type = ProtectionType::hardwareSensors;

    const long long cycles = parseCycleCount(battery.cycleText);
    if (cycles > 1000) {
        result.threats << ProtectionThreatEntry::make(
            "High Battery Cycle Count",
            "Battery Cycles: " + QString::number(cycles) + "  |  Threshold: 1000 cycles  |  Risk: Physical swelling possible", "Low",
            "Your battery has " + QString::number(cycles)
                + " charge cycles. Apple recommends replacement around 1000 cycles. A degraded battery can swell and cause keyboard/trackpad damage. Schedule service at an Apple Store or authorized provider.");
    }
    const QString condition = battery.condition.toLower();
    if (condition.contains(u"poor") || condition.contains(u"service") || condition.contains(u"replace")) {
        result.threats << ProtectionThreatEntry::make(
            "Battery Service Required",
            "Condition: " + battery.condition + "  |  Max Capacity: " + battery.maxCapacity + " mAh  |  Action: Service recommended", "Medium",
            "Your battery health is '" + battery.condition
                + "'. A degraded battery can swell and damage internal components. Book service via System Settings → Battery → Battery Health, or visit an Apple Store.");
    }
    const QString memoryLower = memory.toLower();
    if (memoryLower.contains(u"critical")) {
        result.threats << ProtectionThreatEntry::make(
            "Critical Memory Pressure", "memory_pressure: Critical  |  Risk: System instability / possible malware activity", "High",
            "Critical memory pressure can indicate runaway processes or crypto-mining malware consuming RAM. Open Activity Monitor (CPU + Memory tabs), sort by '% CPU' and '% Memory', and force-quit suspicious processes.");
    } else if (memoryLower.contains(u"warn")) {
        result.threats << ProtectionThreatEntry::make(
            "Elevated Memory Pressure", "memory_pressure: Warning  |  Tip: Quit unused apps to free RAM", "Low",
            "Memory pressure is elevated. Quit unused applications or browser tabs. If persistent, consider upgrading RAM (if possible) or checking for memory-hungry background processes in Activity Monitor.");
    }
    result.additionalInfo = {
        {"Battery Cycles", battery.cycleText},
        {"Battery Condition", battery.condition},
        {"Max Capacity (mAh)", battery.maxCapacity},
        {"Memory Pressure", firstCharacters(memory.split(u'\n').constFirst(), 40)},
        {"Fan Sensors Detected", sensorLines > 0 ? num(sensorLines) + " sensor(s)" : QStringLiteral("0")},
    };
    const QString uptime = m_facts.readUptimeText();
    if (!uptime.isEmpty())
        result.additionalInfo.insert("System Uptime", uptime);
    result.details = result.threats.isEmpty()
                         ? QStringLiteral("Hardware sensors appear normal. Battery and memory are healthy.")
                         : num(result.threats.size()) + " hardware anomaly(ies) detected. Battery: " + battery.condition + ".";
    result.status = severityRankedStatus(result.threats);
    return result;
}

} // namespace velmora
