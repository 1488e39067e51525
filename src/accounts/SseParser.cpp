#include "accounts/SseParser.h"

#include <QStringList>

namespace velmora {

void SseParser::reset()
{
    m_buffer.clear();
    m_type.clear();
    m_data.clear();
    m_hasData = false;
}

QList<SseEvent> SseParser::feed(const QByteArray& bytes)
{
    QList<SseEvent> out;
    m_buffer += bytes;
    qsizetype start = 0;
    for (;;) {
        qsizetype end = start;
        while (end < m_buffer.size() && m_buffer[end] != '\n' && m_buffer[end] != '\r')
            ++end;
        if (end >= m_buffer.size())
            break;
        // "\r\n" is one line end; a lone "\r" at the buffer's end may still be followed by "\n".
        qsizetype next = end + 1;
        if (m_buffer[end] == '\r') {
            if (next >= m_buffer.size())
                break;
            if (m_buffer[next] == '\n')
                ++next;
        }
        takeLine(m_buffer.mid(start, end - start), out);
        start = next;
    }
    m_buffer.remove(0, start);
    return out;
}

void SseParser::takeLine(const QByteArray& line, QList<SseEvent>& out)
{
    if (line.isEmpty()) {
        if (m_hasData)
            out << SseEvent{m_type.isEmpty() ? QStringLiteral("message") : m_type, m_data.join(QLatin1Char('\n'))};
        m_type.clear();
        m_data.clear();
        m_hasData = false;
        return;
    }
    if (line.startsWith(':'))
        return;
    const qsizetype colon = line.indexOf(':');
    const QByteArray field = colon < 0 ? line : line.left(colon);
    QByteArray value = colon < 0 ? QByteArray() : line.mid(colon + 1);
    if (value.startsWith(' '))
        value.remove(0, 1);
    if (field == "event") {
        m_type = QString::fromUtf8(value);
    } else if (field == "data") {
        m_data << QString::fromUtf8(value);
        m_hasData = true;
    } else if (field == "retry") {
        bool ok = false;
        const int ms = value.toInt(&ok);
        if (ok && ms >= 0)
            m_retryMs = ms;
    }
}

} // namespace velmora
