/*
 * Maps each kind of check to its case name and icon name through one table indexed by the
 * enumeration's order. It fetches the kind's descriptive texts from the platform's table under
 * keys built from that case name. Adding or reordering a kind means changing the table here in the
 * same order.
 */
#include "protection/ProtectionType.h"

namespace velmora {

namespace {
// Indexed by the enumeration's declaration order.
constexpr std::array<std::pair<const char16_t*, const char16_t*>, 12> kCases{{
    {u"malwareCheck", u"shield.lefthalf.filled.slash"},
    {u"suspiciousFiles", u"doc.badge.ellipsis"},
    {u"networkThreats", u"network.badge.shield.half.filled"},
    {u"privacyLeaks", u"eye.slash.fill"},
    {u"browserSecurity", u"safari"},
    {u"quarantineFiles", u"lock.doc.fill"},
    {u"adwareCheck", u"exclamationmark.shield.fill"},
    {u"usbDevices", u"cable.connector"},
    {u"bluetoothDevices", u"dot.radiowaves.left.and.right"},
    {u"systemIntegrity", u"checkmark.seal.fill"},
    {u"firmwareSecurity", u"cpu.fill"},
    {u"hardwareSensors", u"thermometer.medium"},
}};

QString typeText(ProtectionType type, const SecurityTexts& texts, const char* what)
{
    // The key reads "type.<case>.<what>", as in "type.malwareCheck.subtitle"; the Latin-1 bytes
    // live until the end of this statement, long enough for the call.
    return texts.text((QStringLiteral("type.") + protectionTypeCaseName(type) + u'.' + QLatin1String(what)).toLatin1().constData());
}
} // namespace

// The cast turns the enumerator into its table row, so the row order must match the declaration
// order.
QString protectionTypeIcon(ProtectionType type) { return QString::fromUtf16(kCases[static_cast<std::size_t>(type)].second); }
QString protectionTypeCaseName(ProtectionType type) { return QString::fromUtf16(kCases[static_cast<std::size_t>(type)].first); }
QString protectionTypeSubtitle(ProtectionType type, const SecurityTexts& texts) { return typeText(type, texts, "subtitle"); }
QString protectionTypeWhatItChecks(ProtectionType type, const SecurityTexts& texts) { return typeText(type, texts, "whatItChecks"); }
QString protectionTypeWhyItMatters(ProtectionType type, const SecurityTexts& texts) { return typeText(type, texts, "whyItMatters"); }

} // namespace velmora
