#pragma once

// Incremental reader of a server-sent-event stream: feed it bytes as they arrive, get back the
// complete events. Comment lines (heartbeats) produce no event but count as activity.

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace velmora {

struct SseEvent {
    QString type; // "message" when the stream names none
    QString data; // the data lines joined with "\n"
    bool operator==(const SseEvent&) const = default;
};

class SseParser {
public:
    QList<SseEvent> feed(const QByteArray& bytes);
    // The reconnection delay the stream asked for with "retry:", if any.
    std::optional<int> retryMs() const { return m_retryMs; }
    void reset();

private:
    void takeLine(const QByteArray& line, QList<SseEvent>& out);
    QByteArray m_buffer;
    QString m_type;
    QStringList m_data;
    bool m_hasData = false;
    std::optional<int> m_retryMs;
};

} // namespace velmora
