#include "protection/ProtectionType.h"

namespace velmora {

namespace {
struct TypeTexts {
    const char16_t* icon;
    const char16_t* subtitle;
    const char16_t* whatItChecks;
    const char16_t* whyItMatters;
};

// Indexed by the enumeration's declaration order.
constexpr std::array<TypeTexts, 12> kTexts{{
    {u"shield.lefthalf.filled.slash", u"Scan for known malware signatures",
     u"We verify Apple XProtect is active and scan for known malware signatures, trojans, ransomware, spyware, and rootkits using behavioral heuristics and hash-based detection.",
     u"Malware can silently steal credentials, encrypt your files for ransom, join botnets, or provide persistent remote access to attackers."},
    {u"doc.badge.ellipsis", u"Find unusual file permissions & extensions",
     u"We scan /usr/local, /opt, and /tmp for SUID/SGID binaries \u2014 files that run with elevated privileges. Attackers plant these to escalate access without a password.",
     u"SUID binaries outside Apple-managed paths can be exploited for local privilege escalation \u2014 turning a regular user into root without a password."},
    {u"network.badge.shield.half.filled", u"Detect suspicious network listeners",
     u"We enumerate all active TCP listeners using lsof and flag processes bound to uncommon or high-risk ports that could be command-and-control channels or backdoors.",
     u"Unexpected TCP listeners may be malware phone-home channels, reverse shells, or unauthorized services leaking data to remote servers."},
    {u"eye.slash.fill", u"Check for exposed sensitive data",
     u"We search your Desktop and Downloads for exposed private keys (.pem, .key, .p12, .pfx, id_rsa, id_ed25519). These files grant full access to servers and encrypted data.",
     u"A leaked private key or certificate in an unprotected folder gives anyone with local or backup access full control of your servers, cloud, or encrypted data."},
    {u"safari", u"Scan browser extensions & cookies",
     u"We count extensions installed in Chrome, Brave, Edge, and Firefox profiles. Extensions run with elevated browser permissions and can read, modify, or exfiltrate your web traffic.",
     u"Malicious browser extensions have read access to every page you visit \u2014 including banking, email, and passwords typed into forms."},
    {u"lock.doc.fill", u"Review quarantined downloads",
     u"We find all files in Downloads with Apple's quarantine attribute set. Executable file types (.app, .pkg, .dmg, .sh) are flagged as medium risk if unverified.",
     u"Quarantined executables downloaded from unverified sources can contain macOS malware, malicious scripts, or trojanized installers."},
    {u"exclamationmark.shield.fill", u"Detect adware and unwanted software",
     u"We check for known adware paths including VSearch, Conduit, MPlayerX, MacKeeper, and rogue LaunchAgents that auto-start on login and hijack your browser.",
     u"Adware injects ads, tracks browsing behavior, alters DNS settings, and may bundle spyware or credential-harvesting components."},
    {u"cable.connector", u"Audit connected & historical USB devices",
     u"We enumerate all connected USB devices via system_profiler and cross-reference vendor IDs against known-safe manufacturers. Rogue HID (keyboard/mouse) devices are flagged as BadUSB threats.",
     u"BadUSB attacks use devices that impersonate keyboards to inject keystrokes silently \u2014 opening terminals, downloading malware, or exfiltrating data in seconds."},
    {u"dot.radiowaves.left.and.right", u"Review Bluetooth pairings & nearby devices",
     u"We read your Bluetooth pairing database and flag devices with generic, hex-only, or suspiciously short names that may indicate rogue peripherals or stale pairings from public places.",
     u"BlueSnarfing allows attackers within range to access contacts, messages, and files. Stale pairings from public locations remain attack vectors indefinitely."},
    {u"checkmark.seal.fill", u"Verify SIP status & system file integrity",
     u"We verify SIP (System Integrity Protection) and Gatekeeper are enabled, scan for third-party kernel extensions (deep system access), and list non-Apple LaunchDaemons and LaunchAgents.",
     u"Disabled SIP allows malware to modify core system binaries and persist across reboots. Disabled Gatekeeper allows unsigned, unnotarized malware to run silently."},
    {u"cpu.fill", u"Check Secure Boot & firmware health",
     u"We check your Secure Boot policy (Full/Medium/No Security), firmware version, and scan /Library/Extensions for legacy .kext files that could be used to compromise the boot chain.",
     u"Compromised firmware survives macOS reinstalls and disk wipes. It can intercept boot sequences, disable security features, and provide persistent low-level access."},
    {u"thermometer.medium", u"Monitor CPU temp, fans & power anomalies",
     u"We read battery cycle count and condition via IORegistry, check memory pressure levels, and enumerate thermal/fan sensors to detect hardware degradation or abnormal resource consumption.",
     u"Crypto-mining malware causes sustained high CPU temperatures and fan speeds. Swollen batteries from excess charge cycles can cause physical hardware damage."},
}};

const TypeTexts& textsOf(ProtectionType type)
{
    return kTexts[static_cast<std::size_t>(type)];
}
} // namespace

QString protectionTypeIcon(ProtectionType type) { return QString::fromUtf16(textsOf(type).icon); }
QString protectionTypeSubtitle(ProtectionType type) { return QString::fromUtf16(textsOf(type).subtitle); }
QString protectionTypeWhatItChecks(ProtectionType type) { return QString::fromUtf16(textsOf(type).whatItChecks); }
QString protectionTypeWhyItMatters(ProtectionType type) { return QString::fromUtf16(textsOf(type).whyItMatters); }

} // namespace velmora
