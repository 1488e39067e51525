#pragma once

#include <QString>
#include <QUuid>

namespace velmora {

// One line of a cleaning chat: role "User" or "Assistant"; assistant texts may carry
// double-asterisk bold markers.
struct ChatMessage {
    QUuid id;
    QString role;
    QString content;
};

} // namespace velmora
