#pragma once

// The words and rule choices of the Protection mode on one platform. Each adapter of
// SecurityFacts supplies its table (DarwinSecurityTexts.cpp, LinuxSecurityTexts.cpp), so the
// checks, the information panels and the assistant say what an expert of that platform would
// say, and one rule set serves every platform. Texts are looked up by id; "{name}" placeholders
// are filled in one pass (a value that itself holds "{x}" is never expanded again). An empty
// fact key means the platform has no such fact: it is not shown.

#include <QHash>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <utility>

namespace velmora {

using TextArguments = std::initializer_list<std::pair<const char*, QString>>;

// Choices of the rules that differ by platform, as severity words: "High", "Medium" or "Low"
// (read with threatSeverityFromText), "" for no finding.
struct SecurityRules {
    // A set-user/group-ID file in a temporary folder (/tmp, /var/tmp, /dev/shm).
    QString setIDInTemporaryFolder = QStringLiteral("Medium");
    // A USB device whose vendor is not on the known list, when nothing else is known of it.
    QString unrecognizedUSBVendor = QStringLiteral("Medium");
    // Secure Boot off.
    QString secureBootOff = QStringLiteral("High");
    // A firmware version that could not be read although the machine exposes firmware data.
    QString unreadableFirmware = QStringLiteral("Low");
    // Marked downloads rate the check by their number (the mark is a quarantine that asks for a
    // decision) rather than by the severity of the programs among them (the mark only says where
    // a file came from).
    bool markedDownloadsRateByCount = true;
};

class SecurityTexts {
public:
    SecurityTexts(std::initializer_list<std::pair<const char*, const char16_t*>> texts, SecurityRules rules);

    // The text of `id` with its placeholders filled; empty for an id the table lacks.
    QString text(const char* id, TextArguments arguments = {}) const;
    QString operator()(const char* id, TextArguments arguments = {}) const { return text(id, arguments); }
    bool has(const QString& id) const { return m_texts.contains(id); }
    const SecurityRules& rules() const { return m_rules; }
    // Every id and text, for tests that hold the tables side by side.
    const QHash<QString, QString>& all() const { return m_texts; }

private:
    QHash<QString, QString> m_texts;
    SecurityRules m_rules;
};

// Fills "{name}" placeholders of `pattern` from `arguments` in one pass; unknown names stay.
QString fillPlaceholders(const QString& pattern, TextArguments arguments);

const SecurityTexts& darwinSecurityTexts();
const SecurityTexts& linuxSecurityTexts();

} // namespace velmora
