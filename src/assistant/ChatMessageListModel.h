#pragma once

// The messages of one chat as a list model for the chat sheets: one row per message, oldest
// first, with the roles messageId, role ("User" or "Assistant"), content and note (a line shown
// under the message, such as that the answer was cut short; usually empty). Messages are
// appended, all cleared, or have their text replaced while an answer streams in, so a view keeps
// its rows while a conversation grows.

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

namespace velmora {

struct ChatLine {
    QUuid id;
    QString role;
    QString content;
    QString note;
};

class ChatMessageListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by a chat view model")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Roles { MessageIdRole = Qt::UserRole + 1, RoleRole, ContentRole, NoteRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(m_lines.size()); }
    const QList<ChatLine>& lines() const { return m_lines; }

    void append(const ChatLine& line);
    // Replaces the text and note of the message with this id; false when there is none.
    bool update(const QUuid& id, const QString& content, const QString& note = {});
    void clear();

signals:
    void countChanged();

private:
    QList<ChatLine> m_lines;
};

} // namespace velmora
