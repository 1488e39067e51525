#pragma once

// The messages of one chat as a list model for the chat sheets: one row per message, oldest
// first, with the roles messageId, role ("User" or "Assistant") and content. Messages are only
// ever appended or all cleared, so a view keeps its rows while a conversation grows.

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QUuid>

namespace velmora {

struct ChatLine {
    QUuid id;
    QString role;
    QString content;
};

class ChatMessageListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Roles { MessageIdRole = Qt::UserRole + 1, RoleRole, ContentRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(m_lines.size()); }
    const QList<ChatLine>& lines() const { return m_lines; }

    void append(const ChatLine& line);
    void clear();

signals:
    void countChanged();

private:
    QList<ChatLine> m_lines;
};

} // namespace velmora
