/*
 * Implements the helpers that the SecurityFacts adapters share: leading tilde expansion, folder
 * listing, browser extension counting, and two small text helpers. countExtensionFolders reads
 * every folder through listFolder, so a folder that cannot be listed adds nothing instead of
 * failing.
 */
#include "platform/SecurityFacts.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace velmora {

QString expandTilde(const QString& path, const QString& home)
{
    if (path == u"~")
        return home;
    // Only "~" alone or "~/…" expand, and "~user" forms stay as written; mid(1) keeps the slash,
    // so "~/a" with home "/home/x" gives "/home/x/a".
    if (path.startsWith(u"~/"))
        return home + path.mid(1);
    return path;
}

std::optional<QStringList> listFolder(const QString& path)
{
    QDir dir(path);
    // A folder that exists but cannot be read yields nullopt, not an empty list.
    if (!dir.exists() || !QFileInfo(path).isReadable())
        return std::nullopt;
    return dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

BrowserExtensionCounts countExtensionFolders(const QList<QPair<QString, QString>>& chromiumFolders,
                                             const QString& firefoxProfiles)
{
    BrowserExtensionCounts counts;
    for (const auto& [browser, folder] : chromiumFolders) {
        if (const auto entries = listFolder(folder)) {
            // A Chromium folder that lists but holds only "Temp" still appends a count of zero.
            const auto n = std::count_if(entries->begin(), entries->end(), [](const QString& e) { return e != u"Temp"; });
            counts.append({browser, static_cast<int>(n)});
        }
    }
    if (const auto entries = listFolder(firefoxProfiles)) {
        int sum = 0;
        for (const QString& profile : *entries) {
            if (const auto extensions = listFolder(firefoxProfiles + u'/' + profile + QStringLiteral("/extensions")))
                sum += static_cast<int>(extensions->size());
        }
        // Firefox is left out when the sum is zero, including when no profile has a listable
        // extensions folder.
        if (sum > 0)
            counts.append({QStringLiteral("Firefox"), sum});
    }
    return counts;
}

QString trimmedOfBlanks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Unlike QString::trimmed, only spaces and tabs are stripped; an all-blank text ends with
    // begin equal to end and returns empty.
    while (begin < end && (text[begin] == u' ' || text[begin] == u'\t'))
        ++begin;
    while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(begin, end - begin);
}

QStringList nonEmptyLines(const QString& text)
{
    QStringList out;
    // The pieces are not trimmed, so "a\r\nb" gives "a\r" and "b".
    for (const QString& piece : text.split(u'\n')) {
        if (!piece.isEmpty())
            out << piece;
    }
    return out;
}

} // namespace velmora
