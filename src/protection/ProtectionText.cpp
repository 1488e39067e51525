/*
 * Text routines the checks share: comma-grouped counts, a text cut by visible characters, the name
 * and extension of a slash-separated path, and a value pasteable as one shell word. None keeps
 * state.
 */
#include "protection/ProtectionText.h"

#include "platform/CommandRunner.h"

#include <QTextBoundaryFinder>

namespace velmora {

QString groupedDigits(qint64 n)
{
    QString digits = QString::number(n);
    // Commas go in from the right so earlier indices stay valid, and a sign shifts every index by
    // one: -1234567 gets a comma at 5, then at 2, giving -1,234,567.
    for (qsizetype i = digits.size() - (n < 0 ? 4 : 3); i > 0; i -= 3)
        digits.insert(i + (n < 0 ? 1 : 0), u',');
    return digits;
}

QString firstCharacters(const QString& text, int n)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (count < n) {
        // With fewer than n clusters the whole text comes back; an n of 0 or less never moves the
        // finder and gives an empty string.
        if (finder.toNextBoundary() < 0)
            return text;
        ++count;
    }
    const qsizetype end = finder.position();
    return end < 0 ? text : text.left(end);
}

QString lastPathComponent(const QString& path)
{
    QString p = path;
    // Trailing slashes go first, but a lone slash stays, so "/" and "///" both give "/".
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    const qsizetype slash = p.lastIndexOf(u'/');
    return (slash < 0 || p.size() == 1) ? p : p.mid(slash + 1);
}

QString pathExtension(const QString& path)
{
    const QString name = lastPathComponent(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    // A leading dot (".profile") or a trailing one ("a.") gives no extension.
    if (dot <= 0 || dot == name.size() - 1)
        return {};
    return name.mid(dot + 1);
}

QString shellWord(const QString& text)
{
    if (text.isEmpty())
        return shellQuote(text);
    for (QChar c : text) {
        const bool literal = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
                          || QStringView(u"/._-+,:@%=").contains(c);
        if (!literal)
            return shellQuote(text);
    }
    return text;
}

} // namespace velmora
