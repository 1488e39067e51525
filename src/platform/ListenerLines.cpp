#include "platform/ListenerLines.h"

#include <QStringList>

namespace velmora {

std::optional<TCPListener> parseListenerLine(const QString& line)
{
    // At most two splits at single blanks, empty parts dropped; the third part keeps the rest.
    QStringList parts;
    qsizetype pos = 0;
    const qsizetype n = line.size();
    while (parts.size() < 2 && pos < n) {
        while (pos < n && line[pos] == u' ')
            ++pos;
        if (pos >= n)
            break;
        qsizetype end = line.indexOf(u' ', pos);
        if (end < 0)
            end = n;
        parts << line.mid(pos, end - pos);
        pos = end;
    }
    while (pos < n && line[pos] == u' ')
        ++pos;
    if (pos < n)
        parts << line.mid(pos);
    if (parts.size() < 3)
        return std::nullopt;
    const QString& name = parts[2];
    const qsizetype colon = name.lastIndexOf(u':');
    return TCPListener{parts[0], parts[1], colon < 0 ? name : name.mid(colon + 1)};
}

QList<TCPListener> parseListenerLines(const QString& output)
{
    QList<TCPListener> out;
    for (const QString& piece : output.split(u'\n')) {
        if (auto listener = parseListenerLine(piece))
            out << *listener;
    }
    return out;
}

} // namespace velmora
