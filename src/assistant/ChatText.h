#pragma once

// QML's way to the chat-text rendering: ChatText.richText(content, highlightColour), the colour as
// QML writes it ("#rrggbb").

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velmora {

class ChatText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QString richText(const QString& markdown, const QString& highlight) const;
};

} // namespace velmora
