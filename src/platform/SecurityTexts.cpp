/*
 * Builds the id-to-text table from the literals that adapters supply, and fills "{name}"
 * placeholders. text() runs fillPlaceholders only when arguments are given.
 */
#include "platform/SecurityTexts.h"

namespace velmora {

SecurityTexts::SecurityTexts(std::initializer_list<std::pair<const char*, const char16_t*>> texts, SecurityRules rules)
    : m_rules(std::move(rules))
{
    // QHash::insert replaces, so a repeated id keeps its last text.
    for (const auto& [id, text] : texts)
        m_texts.insert(QString::fromLatin1(id), QString::fromUtf16(text));
}

QString SecurityTexts::text(const char* id, TextArguments arguments) const
{
    const auto it = m_texts.constFind(QLatin1String(id));
    if (it == m_texts.cend())
        return {};
    // With no arguments, braces come back verbatim.
    return arguments.size() == 0 ? *it : fillPlaceholders(*it, arguments);
}

QString fillPlaceholders(const QString& pattern, TextArguments arguments)
{
    QString out;
    out.reserve(pattern.size() + 64);
    qsizetype i = 0;
    while (i < pattern.size()) {
        const QChar c = pattern[i];
        if (c == u'{') {
            const qsizetype close = pattern.indexOf(u'}', i + 1);
            // An unclosed "{" makes close -1, so it is copied as an ordinary character.
            if (close > i) {
                const QStringView name = QStringView(pattern).mid(i + 1, close - i - 1);
                bool found = false;
                // The first matching key wins, and its value is appended without rescanning.
                for (const auto& [key, value] : arguments) {
                    if (name == QLatin1String(key)) {
                        out += value;
                        found = true;
                        break;
                    }
                }
                // An unknown name keeps the "{" and scanning resumes right after it: "{a} of {b}"
                // with only a="3" gives "3 of {b}".
                if (found) {
                    i = close + 1;
                    continue;
                }
            }
        }
        out += c;
        ++i;
    }
    return out;
}

} // namespace velmora
