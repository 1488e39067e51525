#include "platform/SecurityFacts.h"

namespace velmora {

QStringList knownAdwarePaths()
{
    return {
        QStringLiteral("~/Library/Application Support/VSearch"),
        QStringLiteral("~/Library/Application Support/Conduit"),
        QStringLiteral("~/Library/Application Support/MPlayerX"),
        QStringLiteral("/Library/Internet Plug-Ins/JavaAppletPlugin.plugin"),
        QStringLiteral("~/Library/Application Support/searchme"),
        QStringLiteral("/Applications/MacKeeper.app"),
        QStringLiteral("/Applications/MacCleaner Pro.app"),
        QStringLiteral("~/Library/LaunchAgents/com.vsearch.agent.plist"),
        QStringLiteral("~/Library/LaunchAgents/com.conduit.plist"),
        QStringLiteral("~/Library/LaunchAgents/com.searchme.plist"),
    };
}

QString expandTilde(const QString& path, const QString& home)
{
    if (path == u"~")
        return home;
    if (path.startsWith(u"~/"))
        return home + path.mid(1);
    return path;
}

QString trimmedOfBlanks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && (text[begin] == u' ' || text[begin] == u'\t'))
        ++begin;
    while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(begin, end - begin);
}

QStringList nonEmptyLines(const QString& text)
{
    QStringList out;
    for (const QString& piece : text.split(u'\n')) {
        if (!piece.isEmpty())
            out << piece;
    }
    return out;
}

} // namespace velmora
