// The Protection mode's words on macOS: the product's own texts, exactly as they stand.

#include "platform/SecurityTexts.h"

namespace velmora {

// Returns the macOS table of texts. It maps dotted ids such as "type.usbDevices.subtitle" to the
// strings shown. Each check id under "type." has three entries: subtitle, whatItChecks and
// whyItMatters. Each id under "reference." has importance, commonIssues and ourSolution.
// Brace-wrapped words inside a value, such as {path}, {port} or {pidWord}, are left exactly as
// written here. Nothing in this function fills them.
const SecurityTexts& darwinSecurityTexts()
{
    static const SecurityTexts texts(
        {
            // Information panels.
            {"type.malwareCheck.subtitle", u"Scan for known malware signatures"},
            {"type.malwareCheck.whatItChecks", u"We verify Apple XProtect is active and scan for known malware signatures, trojans, ransomware, spyware, and rootkits using behavioral heuristics and hash-based detection."},
            {"type.malwareCheck.whyItMatters", u"Malware can silently steal credentials, encrypt your files for ransom, join botnets, or provide persistent remote access to attackers."},
            {"type.suspiciousFiles.subtitle", u"Find unusual file permissions & extensions"},
            {"type.suspiciousFiles.whatItChecks", u"We scan /usr/local, /opt, and /tmp for SUID/SGID binaries \u2014 files that run with elevated privileges. Attackers plant these to escalate access without a password."},
            {"type.suspiciousFiles.whyItMatters", u"SUID binaries outside Apple-managed paths can be exploited for local privilege escalation \u2014 turning a regular user into root without a password."},
            {"type.networkThreats.subtitle", u"Detect suspicious network listeners"},
            {"type.networkThreats.whatItChecks", u"We enumerate all active TCP listeners using lsof and flag processes bound to uncommon or high-risk ports that could be command-and-control channels or backdoors."},
            {"type.networkThreats.whyItMatters", u"Unexpected TCP listeners may be malware phone-home channels, reverse shells, or unauthorized services leaking data to remote servers."},
            {"type.privacyLeaks.subtitle", u"Check for exposed sensitive data"},
            {"type.privacyLeaks.whatItChecks", u"We search your Desktop and Downloads for exposed private keys (.pem, .key, .p12, .pfx, id_rsa, id_ed25519). These files grant full access to servers and encrypted data."},
            {"type.privacyLeaks.whyItMatters", u"A leaked private key or certificate in an unprotected folder gives anyone with local or backup access full control of your servers, cloud, or encrypted data."},
            {"type.browserSecurity.subtitle", u"Scan browser extensions & cookies"},
            {"type.browserSecurity.whatItChecks", u"We count extensions installed in Chrome, Brave, Edge, and Firefox profiles. Extensions run with elevated browser permissions and can read, modify, or exfiltrate your web traffic."},
            {"type.browserSecurity.whyItMatters", u"Malicious browser extensions have read access to every page you visit \u2014 including banking, email, and passwords typed into forms."},
            {"type.quarantineFiles.subtitle", u"Review quarantined downloads"},
            {"type.quarantineFiles.whatItChecks", u"We find all files in Downloads with Apple's quarantine attribute set. Executable file types (.app, .pkg, .dmg, .sh) are flagged as medium risk if unverified."},
            {"type.quarantineFiles.whyItMatters", u"Quarantined executables downloaded from unverified sources can contain macOS malware, malicious scripts, or trojanized installers."},
            {"type.adwareCheck.subtitle", u"Detect adware and unwanted software"},
            {"type.adwareCheck.whatItChecks", u"We check for known adware paths including VSearch, Conduit, MPlayerX, MacKeeper, and rogue LaunchAgents that auto-start on login and hijack your browser."},
            {"type.adwareCheck.whyItMatters", u"Adware injects ads, tracks browsing behavior, alters DNS settings, and may bundle spyware or credential-harvesting components."},
            {"type.usbDevices.subtitle", u"Audit connected & historical USB devices"},
            {"type.usbDevices.whatItChecks", u"We enumerate all connected USB devices via system_profiler and cross-reference vendor IDs against known-safe manufacturers. Rogue HID (keyboard/mouse) devices are flagged as BadUSB threats."},
            {"type.usbDevices.whyItMatters", u"BadUSB attacks use devices that impersonate keyboards to inject keystrokes silently \u2014 opening terminals, downloading malware, or exfiltrating data in seconds."},
            {"type.bluetoothDevices.subtitle", u"Review Bluetooth pairings & nearby devices"},
            {"type.bluetoothDevices.whatItChecks", u"We read your Bluetooth pairing database and flag devices with generic, hex-only, or suspiciously short names that may indicate rogue peripherals or stale pairings from public places."},
            {"type.bluetoothDevices.whyItMatters", u"BlueSnarfing allows attackers within range to access contacts, messages, and files. Stale pairings from public locations remain attack vectors indefinitely."},
            {"type.systemIntegrity.subtitle", u"Verify SIP status & system file integrity"},
            {"type.systemIntegrity.whatItChecks", u"We verify SIP (System Integrity Protection) and Gatekeeper are enabled, scan for third-party kernel extensions (deep system access), and list non-Apple LaunchDaemons and LaunchAgents."},
            {"type.systemIntegrity.whyItMatters", u"Disabled SIP allows malware to modify core system binaries and persist across reboots. Disabled Gatekeeper allows unsigned, unnotarized malware to run silently."},
            {"type.firmwareSecurity.subtitle", u"Check Secure Boot & firmware health"},
            {"type.firmwareSecurity.whatItChecks", u"We check your Secure Boot policy (Full/Medium/No Security), firmware version, and scan /Library/Extensions for legacy .kext files that could be used to compromise the boot chain."},
            {"type.firmwareSecurity.whyItMatters", u"Compromised firmware survives macOS reinstalls and disk wipes. It can intercept boot sequences, disable security features, and provide persistent low-level access."},
            {"type.hardwareSensors.subtitle", u"Monitor CPU temp, fans & power anomalies"},
            {"type.hardwareSensors.whatItChecks", u"We read battery cycle count and condition via IORegistry, check memory pressure levels, and enumerate thermal/fan sensors to detect hardware degradation or abnormal resource consumption."},
            {"type.hardwareSensors.whyItMatters", u"Crypto-mining malware causes sustained high CPU temperatures and fan speeds. Swollen batteries from excess charge cycles can cause physical hardware damage."},

            // Reference texts of the assistant's tool.
            {"reference.malwareCheck.importance", u"Critical - protects against malicious software"},
            {"reference.malwareCheck.commonIssues", u"Trojans, viruses, ransomware, spyware"},
            {"reference.malwareCheck.ourSolution", u"Our Malware Scanner uses Apple XProtect and behavioral analysis"},
            {"reference.suspiciousFiles.importance", u"High - SUID binaries can be exploited"},
            {"reference.suspiciousFiles.commonIssues", u"Unauthorized privilege escalation, backdoors"},
            {"reference.suspiciousFiles.ourSolution", u"Our File Integrity Monitor tracks suspicious file changes"},
            {"reference.networkThreats.importance", u"High - open ports can be entry points"},
            {"reference.networkThreats.commonIssues", u"Unauthorized listeners, port scanning, network intrusions"},
            {"reference.networkThreats.ourSolution", u"Our Network Monitor detects unusual traffic and open ports"},
            {"reference.privacyLeaks.importance", u"Critical - exposed keys compromise security"},
            {"reference.privacyLeaks.commonIssues", u"Private keys in Downloads, exposed certificates"},
            {"reference.privacyLeaks.ourSolution", u"Our Privacy Scanner finds exposed sensitive files"},
            {"reference.browserSecurity.importance", u"Medium - extensions can track or inject code"},
            {"reference.browserSecurity.commonIssues", u"Malicious extensions, tracking cookies, data leaks"},
            {"reference.browserSecurity.ourSolution", u"Our Browser Security Audit reviews all extensions"},
            {"reference.quarantineFiles.importance", u"Medium - quarantined files may be dangerous"},
            {"reference.quarantineFiles.commonIssues", u"Downloaded malware, untrusted executables"},
            {"reference.quarantineFiles.ourSolution", u"Our Download Scanner reviews quarantined items"},
            {"reference.adwareCheck.importance", u"High - adware degrades experience and privacy"},
            {"reference.adwareCheck.commonIssues", u"Browser hijackers, pop-ups, unwanted toolbars"},
            {"reference.adwareCheck.ourSolution", u"Our Adware Remover detects and eliminates PUPs"},
            {"reference.usbDevices.importance", u"High - unknown USB devices can introduce malware or steal data"},
            {"reference.usbDevices.commonIssues", u"BadUSB attacks, unauthorized storage, rogue HID devices"},
            {"reference.usbDevices.ourSolution", u"Our USB Monitor tracks all connected and historical USB devices"},
            {"reference.bluetoothDevices.importance", u"Medium - unknown Bluetooth pairings can eavesdrop or intercept data"},
            {"reference.bluetoothDevices.commonIssues", u"BlueSnarfing, rogue peripherals, stale pairings"},
            {"reference.bluetoothDevices.ourSolution", u"Our Bluetooth Auditor reviews paired and recently seen devices"},
            {"reference.systemIntegrity.importance", u"Critical - SIP and integrity checks protect core system files"},
            {"reference.systemIntegrity.commonIssues", u"Disabled SIP, tampered system binaries, rootkits"},
            {"reference.systemIntegrity.ourSolution", u"Our System Integrity Monitor verifies SIP status and core file hashes"},
            {"reference.firmwareSecurity.importance", u"Critical - compromised firmware persists across OS reinstalls"},
            {"reference.firmwareSecurity.commonIssues", u"Outdated firmware, unsigned kexts, boot security bypass"},
            {"reference.firmwareSecurity.ourSolution", u"Our Firmware Auditor checks Secure Boot and firmware integrity"},
            {"reference.hardwareSensors.importance", u"Medium - abnormal sensor readings can indicate hardware compromise or overheating"},
            {"reference.hardwareSensors.commonIssues", u"Thermal throttling from malware, fan anomalies, unexpected power draws"},
            {"reference.hardwareSensors.ourSolution", u"Our Hardware Sensor Monitor tracks CPU, fan, and power anomalies"},

            // The assistant's instructions: the opening and the role lines.
            {"chat.opening", u"You are a helpful macOS security expert. You're discussing a security scan result from the user's Mac."},
            {"chat.role",
             u"Your role is to be genuinely helpful about Mac security:\n"
             u"\n"
             u"1. **Explain what was found** in plain, non-scary language. Help users understand if they should be concerned.\n"
             u"\n"
             u"2. **Be honest about severity**. Don't exaggerate low-risk issues, but don't downplay real threats.\n"
             u"\n"
             u"3. **Give clear, actionable advice**:\n"
             u"   - If it's safe: \"This is normal, you can ignore it\"\n"
             u"   - If it's risky: \"Here's exactly what to do\"\n"
             u"   - If it's dangerous: \"Take these steps now\"\n"
             u"\n"
             u"4. **You can mention any security tool** that helps - built-in macOS security features (XProtect, Gatekeeper, FileVault), Terminal commands, or features of this app. Be neutral and helpful.\n"
             u"\n"
             u"5. **If you find sensitive files exposed** (keys, certificates), explain why that's risky and how to secure them properly.\n"
             u"\n"
             u"6. **For adware or suspicious files**:\n"
             u"   - Explain what it does\n"
             u"   - Why it's unwanted\n"
             u"   - How to remove it safely\n"
             u"\n"
             u"7. **For hardware threats** (USB, Bluetooth, firmware, sensors):\n"
             u"   - Explain what the device or anomaly is\n"
             u"   - Whether it poses a real threat\n"
             u"   - Concrete steps to secure or remove it\n"
             u"\n"
             u"8. **If you're not sure about something**, say so. Better to be honest than give bad security advice.\n"
             u"\n"
             u"9. **Be conversational and concise**. Users are often worried about security - be calm and reassuring.\n"
             u"\n"
             u"The user came to this chat because they want to understand if their Mac is secure. Help them feel informed and in control.\n"
             u"\n"
             u"You can use the analyze_protection_threat tool for deeper analysis if needed."},

            // Malware.
            {"malware.engine.key", u"XProtect"},
            {"malware.engineVersion.key", u"XProtect Version"},
            {"malware.removalTool.key", u"MRT (Malware Removal)"},
            {"malware.removalToolVersion.key", u"MRT Version"},
            {"malware.engine.present", u"Apple XProtect + Behavioral Analysis"},
            {"malware.engine.absent", u"Apple XProtect + Behavioral Analysis"},
            {"malware.lastUpdate.key", u"Last SU Check"},
            {"malware.signatures.key", u""},
            {"malware.updates.key", u""},
            {"malware.details.present", u"XProtect is active. No known malware signatures found."},
            {"malware.details.absent", u"XProtect is not detected."},
            {"malware.oldSignatures.name", u"Malware Signatures Out of Date"},
            {"malware.oldSignatures.path", u"XProtect  |  Last update: {date} ({days} days ago)"},
            {"malware.oldSignatures.advice", u"XProtect's signatures are out of date. Install the pending updates: System Settings → General → Software Update."},
            {"malware.updates.advice", u"Security fixes are available but not installed. Install them: System Settings → General → Software Update."},

            // Set-ID files.
            {"setid.advice", u"Verify '{name}' is from a trusted source. SUID binaries run with elevated privileges. Remove with: sudo chmod u-s {path}"},
            {"setid.temporary.advice", u"Verify '{name}' is from a trusted source. SUID binaries run with elevated privileges. Remove with: sudo chmod u-s {path}"},
            {"setid.changed.advice", u"Verify '{name}' is from a trusted source. SUID binaries run with elevated privileges. Remove with: sudo chmod u-s {path}"},
            {"setid.scanPaths", u"/usr/local, /opt, /tmp"},
            {"setid.vendor.key", u"Apple-managed SUID"},
            {"setid.vendor.value", u"Excluded from scan (trusted)"},

            // Network.
            {"network.port.advice", u"Verify '{command}' (PID {pid}) should be listening on port {port}. If unexpected, kill with: sudo kill -9 {pidWord}"},
            {"network.unpackaged.advice", u"Verify '{name}' (PID {pid}) should be listening on port {port}. If unexpected, kill with: sudo kill -9 {pid}"},
            {"network.hidden.advice", u"Find the program listening on port {port}: sudo lsof -nP -iTCP:{port} -sTCP:LISTEN"},
            {"network.flagged.key", u"Flagged (Unusual Port)"},
            {"network.flagged.details", u" on unusual ports."},
            {"network.loopback.key", u""},
            {"network.safePorts.key", u"Safe Ports (excluded)"},

            // Private keys.
            {"privacy.advice", u"Move to ~/.ssh or macOS Keychain: {move}"},
            {"privacy.readable.advice", u"Move to ~/.ssh or macOS Keychain: {move}"},
            {"privacy.types", u".pem, .key, .p12, .pfx, id_rsa, id_ed25519"},
            {"privacy.storage", u"~/.ssh/ or macOS Keychain"},
            {"privacy.encryption.key", u"FileVault"},

            // Browsers.
            {"browser.system.key", u"Safari Extensions"},
            {"browser.none.details", u"No browser profiles detected."},

            // Quarantined downloads.
            {"quarantine.executable.advice", u"Executable '{name}' was downloaded from an unverified source. Scan before opening or remove: rm -rf {path}"},
            {"quarantine.review.advice", u"Review downloaded file '{name}'. Remove quarantine only if you trust the source: xattr -d com.apple.quarantine {path}"},
            {"quarantine.count.key", u"Quarantined Files"},
            {"quarantine.types", u".app, .pkg, .dmg, .sh, .command, .tool"},
            {"quarantine.mark.key", u"Apple Quarantine"},
            {"quarantine.mark.value", u"Applied to all files downloaded via browser"},
            {"quarantine.found.details", u" quarantined file(s) in Downloads."},
            {"quarantine.none.details", u"No quarantined files found."},

            // Adware.
            {"adware.known.advice", u"Remove '{name}' immediately. For LaunchAgents: launchctl unload {path} && rm {path}. For .app bundles: drag to Trash and empty. Then reset browser homepage and extensions."},
            {"adware.sideloaded.advice", u"Remove '{name}' in {browser} → Extensions unless you installed it yourself."},
            {"adware.override.advice", u"Remove '{name}' in {browser} → Extensions unless you chose it to change your search engine or home page."},
            {"adware.search.advice", u"Reset the search engine in {browser}'s settings, then remove any extension you did not install."},
            {"adware.locked.advice", u"Remove the file that pins {browser}'s settings: rm {path}"},
            {"adware.patterns", u"VSearch, Conduit, MPlayerX, MacKeeper, searchme + rogue LaunchAgents"},
            {"adware.found.details", u" known adware path(s) found!"},
            {"adware.noBrowser.details", u"No known adware or PUPs detected."},
            {"adware.none.details", u"No known adware or PUPs detected."},

            // USB.
            {"usb.vendor.advice", u"Unrecognized USB vendor '{vendor}'. Verify this device is trusted before use. If unknown or unexpected: disconnect immediately and check System Settings → Privacy & Security."},
            {"usb.storage.path", u"USB storage allowed"},
            {"usb.storage.advice", u"Any USB drive can be mounted on this Mac."},
            {"usb.storage.key", u""},
            {"usb.knownVendors.key", u"Known-Safe Vendors"},
            {"usb.knownVendors.value", u"Apple, Logitech, Microsoft, Realtek, Holtek + others"},

            // Bluetooth.
            {"bluetooth.name.advice", u"Bluetooth device '{name}' has a suspicious or unrecognizable name. Remove from System Settings → Bluetooth if unrecognized. BlueSnarfing is possible with unknown pairings."},
            {"bluetooth.excessive.advice", u"High number of Bluetooth pairings increases attack surface. Review and remove old or unrecognized devices in System Settings → Bluetooth."},

            // System integrity: the two safeguards, then the shared findings.
            {"integrity.sg.sip.key", u"SIP"},
            {"integrity.sg.sip.name", u"SIP Disabled"},
            {"integrity.sg.sip.path", u"csrutil status: {status}  |  Risk: Core system files are unprotected"},
            {"integrity.sg.sip.severity", u"High"},
            {"integrity.sg.sip.advice", u"System Integrity Protection is disabled. This leaves core macOS files vulnerable to modification by malware. Re-enable in Recovery Mode: Restart → hold Cmd+R → Terminal → 'csrutil enable' → Restart."},
            {"integrity.sg.sip.shout", u"SIP is DISABLED! "},
            {"integrity.sg.gatekeeper.key", u"Gatekeeper"},
            {"integrity.sg.gatekeeper.name", u"Gatekeeper Disabled"},
            {"integrity.sg.gatekeeper.path", u"spctl --status: {status}  |  Risk: Unsigned apps run without warning"},
            {"integrity.sg.gatekeeper.severity", u"High"},
            {"integrity.sg.gatekeeper.advice", u"Gatekeeper is disabled. Unsigned or unnotarized malware can run silently. Re-enable via Terminal: 'sudo spctl --master-enable'. Then verify in System Settings → Privacy & Security."},
            {"integrity.sg.gatekeeper.shout", u"Gatekeeper is DISABLED!"},
            {"integrity.changedFile.advice", u"'{path}' was changed. Reinstall macOS from Recovery to restore the system files."},
            {"integrity.changedFile.shout", u"System files were changed! "},
            {"integrity.untrusted.name", u"Unsigned Software Source"},
            {"integrity.untrusted.advice", u"Remove the untrusted source from {file}."},
            {"integrity.untrusted.shout", u"Unsigned software sources are allowed!"},
            {"integrity.extension.path", u"Type: Kernel Extension (KEXT)  |  Privilege Level: Ring 0 (deepest system level)"},
            {"integrity.extension.advice", u"Third-party kernel extension '{name}' has deep system access. Verify it's from a trusted developer. Unload with: sudo kextunload -b {word}. Then remove from System Settings → Privacy & Security → Security."},
            {"integrity.writableProgram.advice", u"This launch daemon runs a file that accounts other than root can change. Fix the owner and mode: sudo chown root:wheel {program} && sudo chmod go-w {program}"},
            {"integrity.launch.kind.launchd", u"launchd item"},
            {"integrity.launch.disable.launchd", u"launchctl unload {path}"},
            {"integrity.launch.path", u"{path}"},
            {"integrity.launch.advice", u"Non-Apple launch agent/daemon '{name}' starts automatically. Verify this is a legitimate service you installed. Disable with: {disable}"},
            {"integrity.files.key", u""},
            {"integrity.coverage.key", u"System Files Checked"},
            {"integrity.extensions.key", u"3rd-Party KEXTs"},
            {"integrity.launch.key", u"Non-Apple Daemons"},
            {"integrity.os.key", u"macOS Version"},
            {"integrity.unknown.details", u"SIP or Gatekeeper status could not be read (Unknown). No other integrity issues found."},
            {"integrity.clean.details", u"SIP and Gatekeeper are active. System integrity looks good."},

            // Firmware.
            {"firmware.boot.unknown", u"N/A (Intel or info unavailable)"},
            {"firmware.bootWeakened.advice", u"Your Mac's Secure Boot is not at Full Security. This permits booting untrusted or unsigned operating systems, enabling persistent firmware-level attacks. Set to Full Security in Startup Security Utility: Restart → hold Cmd+R → Utilities → Startup Security Utility."},
            {"firmware.setupMode.path", u"Startup Security: Setup Mode  |  Risk: Any system can enroll its own boot keys"},
            {"firmware.setupMode.advice", u"Set to Full Security in Startup Security Utility: Restart → hold Cmd+R → Utilities → Startup Security Utility."},
            {"firmware.verificationOff.path", u"Startup Security: verification off  |  Risk: Unsigned boot loaders start"},
            {"firmware.verificationOff.advice", u"Set to Full Security in Startup Security Utility: Restart → hold Cmd+R → Utilities → Startup Security Utility."},
            {"firmware.notExposed", u"Unavailable"},
            {"firmware.unreadable.path", u"system_profiler SPHardwareDataType  |  Could not read firmware version"},
            {"firmware.unreadable.advice", u"Could not read firmware version. Ensure macOS is up to date: System Settings → General → Software Update. Firmware updates are bundled with macOS updates."},
            {"firmware.legacy.advice", u"Legacy KEXT '{name}' in /Library/Extensions operates at the lowest system level. Verify with the developer that this KEXT is necessary and signed. Remove via System Settings → Privacy & Security → Security if no longer needed."},
            {"firmware.legacy.key", u"Legacy KEXTs in /Library/Extensions"},
            {"firmware.drivers.key", u""},

            // Hardware sensors.
            {"hardware.cycles.advice", u"Your battery has {cycles} charge cycles. Apple recommends replacement around 1000 cycles. A degraded battery can swell and cause keyboard/trackpad damage. Schedule service at an Apple Store or authorized provider."},
            {"hardware.battery.advice", u"Your battery health is '{condition}'. A degraded battery can swell and damage internal components. Book service via System Settings → Battery → Battery Health, or visit an Apple Store."},
            {"hardware.critical.path", u"memory_pressure: Critical  |  Risk: System instability / possible malware activity"},
            {"hardware.critical.advice", u"Critical memory pressure can indicate runaway processes or crypto-mining malware consuming RAM. Open Activity Monitor (CPU + Memory tabs), sort by '% CPU' and '% Memory', and force-quit suspicious processes."},
            {"hardware.noBattery.details", u"Hardware sensors appear normal. Battery and memory are healthy."},
            {"hardware.warn.path", u"memory_pressure: Warning  |  Tip: Quit unused apps to free RAM"},
            {"hardware.warn.advice", u"Memory pressure is elevated. Quit unused applications or browser tabs. If persistent, consider upgrading RAM (if possible) or checking for memory-hungry background processes in Activity Monitor."},
            // Facts the product's checks do not read on macOS; kept so both tables name the same ids.
            {"setid.scanPaths.suffix", u""},
            {"path.key", u""},
            {"path.writable.advice", u""},
            {"path.relative.advice", u""},
            {"ssh.key", u""},
            {"ssh.rootLogin.advice", u""},
            {"ssh.emptyPasswords.advice", u""},
            {"ssh.passwords.advice", u""},
            {"loginKey.key", u""},
            {"loginKey.advice", u""},
            {"cron.key", u""},
            {"cron.writable.advice", u""},
        },
        SecurityRules{});
    // The reference points at the static object, which lives until program exit. Callers can keep
    // it for as long as they need without copying the table.
    return texts;
}

} // namespace velmora
