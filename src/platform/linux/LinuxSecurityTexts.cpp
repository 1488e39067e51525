// The Protection mode's words on Linux: what a Linux administrator would say of each fact, in the
// same tone and length as the product's own texts, with Debian commands in the advice.

#include "platform/SecurityTexts.h"

namespace velmora {

namespace {
// Builds the rules handed to the Linux texts. It starts from a default-constructed SecurityRules
// and overrides five of its fields, so any field not named in the body keeps the value a default
// SecurityRules carries. Because it sits in an anonymous namespace, only this file can call it,
// and its one call is inside the initializer of the static in linuxSecurityTexts. It therefore
// runs once per process, on the first call there, and a change to a rule here shows only in a
// newly started process.
SecurityRules linuxRules()
{
    // Default-constructed, so it holds the shared defaults until the assignments below. Those
    // assignments are independent of each other, so their order does not matter. The two that
    // assign QString() pass an empty string instead of a level such as "High" or "Low".
    SecurityRules rules;
    // Nothing a package installs puts a set-ID program in /tmp, /var/tmp or /dev/shm.
    rules.setIDInTemporaryFolder = QStringLiteral("High");
    // Keyboards, keys and docks of every maker are fine; a device is judged by what it presents.
    rules.unrecognizedUSBVendor = QString();
    // Secure Boot off is the default of many Linux installs: a suggestion, not a warning.
    rules.secureBootOff = QStringLiteral("Low");
    // Virtual machines and many boards expose no firmware version: unknown, not a finding.
    rules.unreadableFirmware = QString();
    // Every browser download carries its origin; only programs among them deserve a look.
    rules.markedDownloadsRateByCount = false;
    // Returned by value as the second constructor argument of the static below. It is the only
    // rules object the Linux texts receive, and nothing in this file touches it after that point.
    return rules;
}
} // namespace

// Backs LinuxSecurityFacts::texts(), which returns this reference unchanged, so every
// LinuxSecurityFacts instance shares one table. The table is a function-local static: C++ builds
// it on the first call, and only once even when several threads arrive at the same moment. It
// lives until static destruction at program exit, so a reference obtained here stays valid across
// every check of a run.
const SecurityTexts& linuxSecurityTexts()
{
    static const SecurityTexts texts(
        {
            // Information panels.
            {"type.malwareCheck.subtitle", u"Check malware scanner & security updates"},
            {"type.malwareCheck.whatItChecks", u"We check whether ClamAV and a rootkit scanner (rkhunter or chkrootkit) are installed and how old their signatures are, and ask APT which security updates are waiting to be installed."},
            {"type.malwareCheck.whyItMatters", u"Most attacks on Linux use known holes that a security update already fixes. Malware can steal credentials, mine crypto, join botnets, or leave a backdoor for remote access."},
            {"type.suspiciousFiles.subtitle", u"Find unusual file permissions & extensions"},
            {"type.suspiciousFiles.whatItChecks", u"We search /tmp, /var/tmp, /dev/shm, your home, /usr/local and /opt for set-UID/set-GID programs \u2014 files that run with elevated privileges \u2014 compare each with what its Debian package installed, and look for folders in your command search path (PATH) that others can write."},
            {"type.suspiciousFiles.whyItMatters", u"A set-UID program that no package installed, or one changed since, can be used for local privilege escalation \u2014 turning a regular user into root without a password."},
            {"type.networkThreats.subtitle", u"Detect suspicious network listeners"},
            {"type.networkThreats.whatItChecks", u"We list every listening TCP socket from /proc/net (ss), find the program behind it and its package, flag servers reachable from the network that no package installed, and read the SSH server's login settings."},
            {"type.networkThreats.whyItMatters", u"An unexpected server on every interface may be a backdoor, a reverse shell, a forgotten test server, or a service leaking data to the network."},
            {"type.privacyLeaks.subtitle", u"Check for exposed sensitive data"},
            {"type.privacyLeaks.whatItChecks", u"We search your Desktop and Downloads for private keys by their content (PEM and OpenSSH keys, PuTTY keys, PKCS#12 bundles) and check who else may read them. We also list SSH login keys (authorized_keys) added recently or without a name."},
            {"type.privacyLeaks.whyItMatters", u"A private key in an open folder gives anyone with local or backup access your SSH logins, servers, cloud accounts, or encrypted data."},
            {"type.browserSecurity.subtitle", u"Scan browser extensions & cookies"},
            {"type.browserSecurity.whatItChecks", u"We count extensions in Firefox, Chrome, Chromium, Brave and Edge profiles, including Snap and Flatpak installs. Extensions run with elevated browser permissions and can read, modify, or exfiltrate your web traffic."},
            {"type.browserSecurity.whyItMatters", u"Malicious browser extensions have read access to every page you visit \u2014 including banking, email, and passwords typed into forms."},
            {"type.quarantineFiles.subtitle", u"Review downloaded programs"},
            {"type.quarantineFiles.whatItChecks", u"We find files in Downloads whose origin the browser recorded (the user.xdg.origin.url attribute) and flag programs among them: ELF binaries, AppImages, scripts, .run and .deb files."},
            {"type.quarantineFiles.whyItMatters", u"A program downloaded from an unverified site runs with all your rights once you start it: it can steal files and keys, or install a backdoor that starts at every login."},
            {"type.adwareCheck.subtitle", u"Detect adware and unwanted software"},
            {"type.adwareCheck.whatItChecks", u"We read Firefox and Chromium-family profiles (also Snap and Flatpak) for extensions put there by other programs, extensions that take over search or the home page, unknown search engines, and settings pinned by user.js."},
            {"type.adwareCheck.whyItMatters", u"Adware injects ads, tracks browsing behavior, redirects searches through its own servers, and may bundle spyware or credential-harvesting components."},
            {"type.usbDevices.subtitle", u"Audit connected USB devices"},
            {"type.usbDevices.whatItChecks", u"We read every connected USB device from /sys/bus/usb and what it presents itself as (keyboard, storage, network). A keyboard that is also a drive or a network card is flagged as a BadUSB tool."},
            {"type.usbDevices.whyItMatters", u"BadUSB attacks use devices that impersonate keyboards to inject keystrokes silently \u2014 opening terminals, downloading malware, or exfiltrating data in seconds."},
            {"type.bluetoothDevices.subtitle", u"Review Bluetooth pairings & nearby devices"},
            {"type.bluetoothDevices.whatItChecks", u"We ask BlueZ (bluetoothctl) for your paired devices and flag those with generic, hex-only, or suspiciously short names that may be rogue peripherals or stale pairings from public places."},
            {"type.bluetoothDevices.whyItMatters", u"BlueSnarfing allows attackers within range to access contacts, messages, and files. Stale pairings from public locations remain attack vectors indefinitely."},
            {"type.systemIntegrity.subtitle", u"Verify packaged files & system safeguards"},
            {"type.systemIntegrity.whatItChecks", u"We compare packaged system files with the checksums dpkg recorded, check that APT requires signed packages, read AppArmor/SELinux and kernel lockdown, list out-of-tree kernel modules and services no package installed, and check cron jobs for files others can change."},
            {"type.systemIntegrity.whyItMatters", u"A changed system program or an unsigned package source lets malware replace core binaries and survive reboots. Services and modules nobody installed are where rootkits hide."},
            {"type.firmwareSecurity.subtitle", u"Check Secure Boot & firmware health"},
            {"type.firmwareSecurity.whatItChecks", u"We read the Secure Boot state from the EFI variables (mokutil), whether the firmware is in Setup Mode or shim validation is off, the firmware version from DMI, and the DKMS drivers built for this kernel."},
            {"type.firmwareSecurity.whyItMatters", u"Compromised firmware or boot loaders survive reinstalls and disk wipes. They can intercept boot sequences, disable security features, and provide persistent low-level access."},
            {"type.hardwareSensors.subtitle", u"Monitor CPU temp, fans & power anomalies"},
            {"type.hardwareSensors.whatItChecks", u"We read the battery's cycle count and health from /sys/class/power_supply, memory pressure from /proc/pressure/memory (PSI), and the temperature and fan sensors under /sys/class/hwmon."},
            {"type.hardwareSensors.whyItMatters", u"Crypto-mining malware causes sustained high CPU temperatures and fan speeds. Worn batteries with many charge cycles can swell and damage the hardware."},

            // Reference texts of the assistant's tool.
            {"reference.malwareCheck.importance", u"Critical - protects against malicious software"},
            {"reference.malwareCheck.commonIssues", u"Trojans, cryptominers, rootkits, unpatched packages"},
            {"reference.malwareCheck.ourSolution", u"Our Malware Check reads ClamAV, rootkit scanners and pending APT security updates"},
            {"reference.suspiciousFiles.importance", u"High - set-UID programs can be exploited"},
            {"reference.suspiciousFiles.commonIssues", u"Unauthorized privilege escalation, backdoors"},
            {"reference.suspiciousFiles.ourSolution", u"Our File Integrity Monitor compares set-UID files with their packages"},
            {"reference.networkThreats.importance", u"High - open ports can be entry points"},
            {"reference.networkThreats.commonIssues", u"Unauthorized listeners, forgotten test servers, network intrusions"},
            {"reference.networkThreats.ourSolution", u"Our Network Monitor names the program and package behind every listener"},
            {"reference.privacyLeaks.importance", u"Critical - exposed keys compromise security"},
            {"reference.privacyLeaks.commonIssues", u"Private keys in Downloads, keys readable by other accounts"},
            {"reference.privacyLeaks.ourSolution", u"Our Privacy Scanner finds private keys by their content"},
            {"reference.browserSecurity.importance", u"Medium - extensions can track or inject code"},
            {"reference.browserSecurity.commonIssues", u"Malicious extensions, tracking cookies, data leaks"},
            {"reference.browserSecurity.ourSolution", u"Our Browser Security Audit reviews all extensions"},
            {"reference.quarantineFiles.importance", u"Medium - downloaded programs may be dangerous"},
            {"reference.quarantineFiles.commonIssues", u"Downloaded malware, untrusted executables"},
            {"reference.quarantineFiles.ourSolution", u"Our Download Scanner reviews programs with a recorded origin"},
            {"reference.adwareCheck.importance", u"High - adware degrades experience and privacy"},
            {"reference.adwareCheck.commonIssues", u"Browser hijackers, search redirects, sideloaded extensions"},
            {"reference.adwareCheck.ourSolution", u"Our Adware Check reads browser profiles for hijacks and unwanted extensions"},
            {"reference.usbDevices.importance", u"High - unknown USB devices can introduce malware or steal data"},
            {"reference.usbDevices.commonIssues", u"BadUSB attacks, unauthorized storage, rogue HID devices"},
            {"reference.usbDevices.ourSolution", u"Our USB Monitor checks what each connected device presents itself as"},
            {"reference.bluetoothDevices.importance", u"Medium - unknown Bluetooth pairings can eavesdrop or intercept data"},
            {"reference.bluetoothDevices.commonIssues", u"BlueSnarfing, rogue peripherals, stale pairings"},
            {"reference.bluetoothDevices.ourSolution", u"Our Bluetooth Auditor reviews paired devices"},
            {"reference.systemIntegrity.importance", u"Critical - package verification and access control protect core system files"},
            {"reference.systemIntegrity.commonIssues", u"Changed system binaries, unsigned package sources, rootkits"},
            {"reference.systemIntegrity.ourSolution", u"Our System Integrity Monitor verifies packaged files against dpkg's checksums"},
            {"reference.firmwareSecurity.importance", u"Critical - compromised firmware persists across OS reinstalls"},
            {"reference.firmwareSecurity.commonIssues", u"Outdated firmware, Secure Boot off or in Setup Mode, unsigned modules"},
            {"reference.firmwareSecurity.ourSolution", u"Our Firmware Auditor checks Secure Boot and the firmware version"},
            {"reference.hardwareSensors.importance", u"Medium - abnormal sensor readings can indicate hardware compromise or overheating"},
            {"reference.hardwareSensors.commonIssues", u"Thermal throttling from malware, fan anomalies, memory pressure"},
            {"reference.hardwareSensors.ourSolution", u"Our Hardware Sensor Monitor tracks temperatures, fans, battery and memory pressure"},

            // The assistant's instructions.
            {"chat.opening", u"You are a helpful Linux security expert. You're discussing a security scan result from the user's Linux computer."},
            {"chat.role",
             u"Your role is to be genuinely helpful about Linux security:\n"
             u"\n"
             u"1. **Explain what was found** in plain, non-scary language. Help users understand if they should be concerned.\n"
             u"\n"
             u"2. **Be honest about severity**. Don't exaggerate low-risk issues, but don't downplay real threats. A default Debian or Ubuntu setting is not a threat.\n"
             u"\n"
             u"3. **Give clear, actionable advice**:\n"
             u"   - If it's safe: \"This is normal, you can ignore it\"\n"
             u"   - If it's risky: \"Here's exactly what to do\"\n"
             u"   - If it's dangerous: \"Take these steps now\"\n"
             u"\n"
             u"4. **You can mention any security tool** that helps - Linux's own safeguards (AppArmor or SELinux, ufw/nftables, LUKS disk encryption, APT package signatures, dpkg --verify), terminal commands, or features of this app. Be neutral and helpful.\n"
             u"\n"
             u"5. **If you find sensitive files exposed** (keys, certificates), explain why that's risky and how to secure them properly (chmod 600, ~/.ssh, a keyring).\n"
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
             u"8. **If you're not sure about something**, say so. If a check did not finish, say what it did not cover. Better to be honest than give bad security advice.\n"
             u"\n"
             u"9. **Be conversational and concise**. Users are often worried about security - be calm and reassuring.\n"
             u"\n"
             u"The user came to this chat because they want to understand if their Linux computer is secure. Help them feel informed and in control.\n"
             u"\n"
             u"You can use the analyze_protection_threat tool for deeper analysis if needed."},

            // Malware.
            {"malware.engine.key", u"Malware Scanner (ClamAV)"},
            {"malware.engineVersion.key", u"ClamAV Version"},
            {"malware.removalTool.key", u"Rootkit Scanner"},
            {"malware.removalToolVersion.key", u"Rootkit Scanner Version"},
            {"malware.engine.present", u"ClamAV (on-demand scanner)"},
            {"malware.engine.absent", u"None installed"},
            {"malware.lastUpdate.key", u"Package Lists Updated"},
            {"malware.signatures.key", u"Signatures Updated"},
            {"malware.updates.key", u"Pending Security Updates"},
            {"malware.details.present", u"ClamAV is installed (it scans on demand; no scan runs here)."},
            {"malware.details.absent", u"No malware scanner is installed (ClamAV is not detected)."},
            {"malware.oldSignatures.name", u"Malware Signatures Out of Date"},
            {"malware.oldSignatures.path", u"/var/lib/clamav  |  Last update: {date} ({days} days ago)"},
            {"malware.oldSignatures.advice", u"ClamAV's signatures are older than a week, so recent malware is not recognised. Update them: sudo systemctl restart clamav-freshclam (or: sudo freshclam)."},
            {"malware.updates.advice", u"Security fixes are available but not installed. Install them: sudo apt update && sudo apt upgrade"},

            // Set-ID files.
            {"setid.advice", u"Verify '{name}' is from a trusted source. A {kind} program runs with {privileges} privileges. Remove the bit with: sudo chmod {bits} {path}"},
            {"setid.temporary.advice", u"Verify '{name}' is from a trusted source. A {kind} program runs with {privileges} privileges, and nothing legitimate installs one in a temporary folder. Remove the bit with: sudo chmod {bits} {path}"},
            {"setid.changed.advice", u"'{name}' is {kind} and differs from what package '{package}' installed. Check it: sudo dpkg --verify {package}. Restore it: sudo apt install --reinstall {package}"},
            {"setid.scanPaths", u"/tmp, /var/tmp, /dev/shm, ~, /usr/local, /opt (one filesystem each)"},
            {"setid.vendor.key", u"Packaged Set-ID Files"},
            {"setid.vendor.value", u"{count} unchanged (trusted)"},

            // Network.
            {"network.port.advice", u"Verify '{command}' (PID {pid}) should be listening on port {port}. If unexpected, stop it with: kill {pidWord} (add sudo for another user's process)"},
            {"network.unpackaged.advice", u"'{name}' ({executable}) accepts connections from the network on port {port} and {why}. Verify it; if unexpected, stop it with: kill {pid} (or bind it to 127.0.0.1)"},
            {"network.hidden.advice", u"Find the program listening on port {port}: sudo ss -ltnp 'sport = :{port}'. If unexpected, stop its service with: sudo systemctl disable --now <service>"},
            {"network.flagged.key", u"Flagged Listeners"},
            {"network.flagged.details", u" flagged for review."},
            {"network.loopback.key", u"Loopback Listeners"},
            {"network.safePorts.key", u""},

            // Private keys.
            {"privacy.advice", u"Move to ~/.ssh or your keyring: {move}"},
            {"privacy.readable.advice", u"Other accounts on this computer can read this private key. Restrict it now: chmod 600 {path}, then move it to ~/.ssh: {move}"},
            {"privacy.types", u"PEM and OpenSSH private keys, PuTTY keys, PKCS#12 bundles (by content)"},
            {"privacy.storage", u"~/.ssh/ (mode 600) or your keyring"},
            {"privacy.encryption.key", u"Disk Encryption"},

            // Browsers.
            {"browser.system.key", u""},
            {"browser.none.details", u"No browser profiles found (Firefox, Chrome, Chromium, Brave, Edge; Snap and Flatpak included)."},

            // Downloads with a recorded origin.
            {"quarantine.executable.advice", u"Program '{name}' was downloaded from the internet and is marked executable. Check it before running it, or remove it: rm {path}"},
            {"quarantine.review.advice", u"Review downloaded program '{name}' before making it executable. Once you trust its source, clear the origin mark: setfattr -x user.xdg.origin.url {path}"},
            {"quarantine.count.key", u"Downloads With Origin"},
            {"quarantine.types", u"ELF programs, AppImage, .sh, .run, .deb"},
            {"quarantine.mark.key", u"Origin Mark"},
            {"quarantine.mark.value", u"user.xdg.origin.url (set by browsers and wget --xattr)"},
            {"quarantine.found.details", u" downloaded file(s) with a recorded origin in Downloads."},
            {"quarantine.none.details", u"No downloads with a recorded origin found."},

            // Adware.
            {"adware.known.advice", u"Remove '{name}' immediately: rm -r {path}. Then reset your browser's home page, search engine and extensions."},
            {"adware.sideloaded.advice", u"Another program put '{name}' into {browser}; it did not come from the browser's add-on store. Remove it in {browser}'s extensions page (about:addons or chrome://extensions) unless you installed it yourself, then find what installed it: dpkg -S {path}"},
            {"adware.override.advice", u"'{name}' changes {browser}'s search engine, home page or new tab. Remove it in {browser}'s extensions page unless you chose it for that."},
            {"adware.search.advice", u"{browser} searches through '{name}', which is none of the well-known search engines. Reset the search engine in {browser}'s settings and remove extensions you did not install."},
            {"adware.locked.advice", u"{path} pins {browser}'s home page or search settings, which adware does so you cannot change them back. Remove the lines you did not write (or the file): rm {path}"},
            {"adware.patterns", u"Sideloaded extensions, search/home page takeovers, unknown search engines, user.js pins"},
            {"adware.found.details", u" adware sign(s) found in browser profiles!"},
            {"adware.noBrowser.details", u"No Firefox or Chromium-family browser profiles found, so there were no extensions or search settings to check."},
            {"adware.none.details", u"No adware signs found in the browser profiles."},

            // USB.
            {"usb.vendor.advice", u"Unrecognized USB vendor '{vendor}'. Verify this device is trusted before use: lsusb -v -d {vendor}:"},
            {"usb.storage.path", u"usb-storage driver not blocked in /etc/modprobe.d"},
            {"usb.storage.advice", u"Any USB drive can be mounted on this computer. If you never use USB drives, block the driver: echo 'install usb-storage /bin/false' | sudo tee /etc/modprobe.d/usb-storage.conf"},
            {"usb.storage.key", u"USB Storage"},
            {"usb.knownVendors.key", u"Reference Vendors"},
            {"usb.knownVendors.value", u"Logitech, Microsoft, Realtek, Holtek + others (a maker is no verdict)"},

            // Bluetooth.
            {"bluetooth.name.advice", u"Bluetooth device '{name}' has a suspicious or unrecognizable name. Remove it if unrecognized: bluetoothctl remove {address}. BlueSnarfing is possible with unknown pairings."},
            {"bluetooth.excessive.advice", u"High number of Bluetooth pairings increases attack surface. Review them with 'bluetoothctl devices Paired' and remove old or unrecognized ones: bluetoothctl remove <address>."},

            // System integrity: the safeguards this adapter reports, then the shared findings.
            {"integrity.sg.aptSignatures.key", u"APT Signatures"},
            {"integrity.sg.lockdown.key", u"Kernel Lockdown"},
            {"integrity.sg.accessControl.key", u"MAC Framework"},
            {"integrity.sg.apparmorOff.key", u"MAC Framework"},
            {"integrity.sg.apparmorOff.name", u"Mandatory Access Control Off"},
            {"integrity.sg.apparmorOff.path", u"MAC framework: {status}"},
            {"integrity.sg.apparmorOff.severity", u"Low"},
            {"integrity.sg.apparmorOff.advice", u"AppArmor confines services and browsers on Debian and Ubuntu. Enable it: sudo apt install apparmor && sudo systemctl enable --now apparmor (the kernel needs apparmor=1 security=apparmor if it is not the default)."},
            {"integrity.sg.selinuxPermissive.key", u"MAC Framework"},
            {"integrity.sg.selinuxPermissive.name", u"Mandatory Access Control Permissive"},
            {"integrity.sg.selinuxPermissive.path", u"MAC framework: {status}"},
            {"integrity.sg.selinuxPermissive.severity", u"Low"},
            {"integrity.sg.selinuxPermissive.advice", u"SELinux only logs what it would block. Enforce it: sudo setenforce 1, and set SELINUX=enforcing in /etc/selinux/config."},
            {"integrity.sg.selinuxOff.key", u"MAC Framework"},
            {"integrity.sg.selinuxOff.name", u"Mandatory Access Control Off"},
            {"integrity.sg.selinuxOff.path", u"MAC framework: {status}"},
            {"integrity.sg.selinuxOff.severity", u"Low"},
            {"integrity.sg.selinuxOff.advice", u"SELinux is disabled. Set SELINUX=enforcing in /etc/selinux/config and reboot (the first boot relabels the files)."},
            {"integrity.changedFile.advice", u"'{path}' differs from what package '{package}' installed. Check it: sudo dpkg --verify {packageWord}. Restore it: sudo apt install --reinstall {packageWord}"},
            {"integrity.changedFile.shout", u"Packaged system files were changed! "},
            {"integrity.untrusted.name", u"APT Signature Checking Disabled"},
            {"integrity.untrusted.advice", u"APT installs packages from this source without a valid signature, so whoever controls the network path can slip in packages. Remove the option from {file} and install the repository's signing key instead."},
            {"integrity.untrusted.shout", u"APT accepts unsigned packages!"},
            {"integrity.extension.path", u"{file}  |  Unsigned, not from a package  |  Privilege Level: kernel"},
            {"integrity.extension.advice", u"Kernel module '{name}' is neither signed nor installed by a package, and runs with full kernel rights. Verify where it came from; unload it with: sudo modprobe -r {word}"},
            {"integrity.writableProgram.advice", u"This system service runs a file that accounts other than root can change, so they can run code with the service's rights. Fix the owner and mode: sudo chown root:root {program} && sudo chmod go-w {program}"},
            {"integrity.launch.kind.systemUnit", u"system unit"},
            {"integrity.launch.kind.userUnit", u"user unit"},
            {"integrity.launch.kind.autostart", u"autostart entry"},
            {"integrity.launch.disable.systemUnit", u"sudo systemctl disable --now {name}"},
            {"integrity.launch.disable.userUnit", u"systemctl --user disable --now {name}"},
            {"integrity.launch.disable.autostart", u"echo Hidden=true >> {pathWord}"},
            {"integrity.launch.path", u"{path}  |  Type: {kind}  |  Not installed by a package"},
            {"integrity.launch.advice", u"Launch item '{name}' starts automatically and no package installed it. Verify this is something you set up. Disable with: {disable}"},
            {"integrity.files.key", u"Packaged System Files"},
            {"integrity.coverage.key", u"Packaged Files Verified"},
            {"integrity.extensions.key", u"Out-of-Tree Kernel Modules"},
            {"integrity.launch.key", u"Unpackaged Launch Items"},
            {"integrity.os.key", u"OS Version"},
            {"integrity.unknown.details", u"Packaged system files could not be verified (Unknown). No other integrity issues found."},
            {"integrity.clean.details", u"Packaged system files and APT signature checking are intact. System integrity looks good."},

            // Firmware.
            {"firmware.boot.unknown", u"Unknown"},
            {"firmware.bootWeakened.advice", u"Secure Boot is off, so unsigned boot loaders and kernels can start. If you want it, enable Secure Boot in the firmware (UEFI) setup; DKMS drivers such as NVIDIA's then need the DKMS key enrolled: sudo mokutil --import /var/lib/dkms/mok.pub"},
            {"firmware.setupMode.path", u"Startup Security: firmware in Setup Mode  |  Risk: Any system can enroll its own boot keys"},
            {"firmware.setupMode.advice", u"The firmware is in Setup Mode, so any software can enroll its own Secure Boot keys. Restore the factory keys in the firmware (UEFI) setup."},
            {"firmware.verificationOff.path", u"Startup Security: shim validation disabled  |  Risk: Unsigned boot loaders and kernels start"},
            {"firmware.verificationOff.advice", u"Shim no longer checks signatures. Re-enable it: sudo mokutil --enable-validation, then reboot and confirm in the blue MOK manager screen."},
            {"firmware.notExposed", u"Not exposed (no DMI data, e.g. a virtual machine)"},
            {"firmware.unreadable.path", u"/sys/class/dmi/id  |  Could not read firmware version"},
            {"firmware.unreadable.advice", u"Could not read the firmware version. Check for firmware updates with: fwupdmgr get-updates"},
            {"firmware.legacy.advice", u"Boot-level module '{name}' runs with full kernel rights. Verify that it is needed and signed."},
            {"firmware.legacy.key", u""},
            {"firmware.drivers.key", u"DKMS Modules"},

            // Hardware sensors.
            {"hardware.cycles.advice", u"Your battery has {cycles} charge cycles; most laptop batteries are worn out around 1000. A degraded battery can swell and damage the case. Have it replaced by the maker's service or an authorized repair shop."},
            {"hardware.battery.advice", u"Your battery health is '{condition}'. A degraded battery can swell and damage internal components. Check it with: upower -i $(upower -e | grep BAT), and have it replaced."},
            {"hardware.critical.path", u"PSI memory: Critical  |  Risk: System instability / possible malware activity"},
            {"hardware.critical.advice", u"Critical memory pressure can indicate runaway processes or crypto-mining malware consuming RAM. Find them with: top -o %MEM (or your system monitor), and stop suspicious ones with: kill <PID>."},
            {"hardware.noBattery.details", u"Hardware sensors appear normal. Memory pressure is normal; no battery reported."},
            {"hardware.warn.path", u"PSI memory: Warning  |  Tip: Quit unused apps to free RAM"},
            {"hardware.warn.advice", u"Memory pressure is elevated. Quit unused applications or browser tabs. If it persists, look for memory-hungry processes with: top -o %MEM."},
            // Command search path, SSH server, login keys, cron.
            {"setid.scanPaths.suffix", u" (one filesystem each)"},
            {"path.key", u"Command Search Path (PATH)"},
            {"path.writable.advice", u"Whoever can write here can replace commands that you (or root) run. Fix the owner and mode: sudo chown root:root {path} && sudo chmod go-w {path}"},
            {"path.relative.advice", u"The current folder is searched for commands, so a file named like a command in any folder you enter runs instead. Remove '.' and empty entries from PATH in ~/.profile or ~/.bashrc."},
            {"ssh.key", u"SSH Server"},
            {"ssh.rootLogin.advice", u"Anyone who guesses root's password can log in over SSH. Forbid it: echo 'PermitRootLogin prohibit-password' | sudo tee -a /etc/ssh/sshd_config.d/00-hardening.conf, check with: sudo sshd -t, then: sudo systemctl reload ssh"},
            {"ssh.emptyPasswords.advice", u"Accounts without a password can log in over SSH. Forbid it: echo 'PermitEmptyPasswords no' | sudo tee -a /etc/ssh/sshd_config.d/00-hardening.conf, check with: sudo sshd -t, then: sudo systemctl reload ssh"},
            {"ssh.passwords.advice", u"Bots try thousands of passwords a day against SSH. Once your key works (ssh-copy-id), turn password logins off: echo 'PasswordAuthentication no' | sudo tee -a /etc/ssh/sshd_config.d/00-hardening.conf, check with: sudo sshd -t, then: sudo systemctl reload ssh"},
            {"loginKey.key", u"SSH Login Keys"},
            {"loginKey.advice", u"This key logs in to the account of {file} without a password. If you did not add it, delete line {line} of {file} (ssh-keygen -lf {file} lists its keys with their fingerprints)."},
            {"cron.key", u"Cron Jobs"},
            {"cron.writable.advice", u"Whoever can change this file can run commands as {user} through cron. Fix the owner and mode: sudo chown root:root {path} && sudo chmod go-w {path}"},
        },
        linuxRules());
    // Hands back the same static object on every call as a const reference. Callers can read the
    // table but not change it, and a caller that copies it works on its own copy, never on the
    // shared one.
    return texts;
}

} // namespace velmora
