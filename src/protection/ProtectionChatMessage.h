#pragma once

// One line of the Protection assistant chat.

#include <QString>
#include <QUuid>

namespace velmora {

struct ProtectionChatMessage {
    QUuid id = QUuid::createUuid();
    QString role;     // "User" or "Assistant"
    QString content;

    static ProtectionChatMessage make(QString role, QString content)
    {
        ProtectionChatMessage message;
        message.role = std::move(role);
        message.content = std::move(content);
        return message;
    }
};

} // namespace velmora
