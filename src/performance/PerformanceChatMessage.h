#pragma once

#include <QString>
#include <QUuid>

namespace velmora {

// One line of the performance chat: role "User" or "Assistant"; the content may carry
// double-asterisk emphasis.
struct PerformanceChatMessage {
    QUuid id;
    QString role;
    QString content;
};

} // namespace velmora
