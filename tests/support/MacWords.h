#pragma once

// The words that name macOS things and must not reach a Linux user: whole words (plurals too),
// case as written, so "machine" or a "MAC address" are no hit.

#include <QRegularExpression>
#include <QStringList>

namespace velmora::testing {

inline QStringList macWordsIn(const QString& text)
{
    static const QStringList words{"Mac", "macOS", "Apple", "Metal", "Retina", "Mach", "NSURL", "System Settings", "Activity Monitor",
                                   "Finder", "~/Library", "SIP", "Gatekeeper", "XProtect", "KEXT"};
    QStringList found;
    for (const QString& w : words) {
        const QRegularExpression re(QStringLiteral("(^|[^A-Za-z0-9_])") + QRegularExpression::escape(w) + QStringLiteral("s?($|[^A-Za-z0-9_])"));
        if (re.match(text).hasMatch())
            found << w;
    }
    return found;
}

} // namespace velmora::testing
