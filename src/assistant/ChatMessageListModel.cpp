#include "assistant/ChatMessageListModel.h"

namespace velmora {

int ChatMessageListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_lines.size());
}

QVariant ChatMessageListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ChatLine& line = m_lines.at(index.row());
    switch (role) {
    case MessageIdRole:
        return line.id.toString(QUuid::WithoutBraces);
    case RoleRole:
        return line.role;
    case ContentRole:
    case Qt::DisplayRole:
        return line.content;
    case NoteRole:
        return line.note;
    default:
        return {};
    }
}

QHash<int, QByteArray> ChatMessageListModel::roleNames() const
{
    return {{MessageIdRole, "messageId"}, {RoleRole, "role"}, {ContentRole, "content"}, {NoteRole, "note"}};
}

void ChatMessageListModel::append(const ChatLine& line)
{
    const int row = static_cast<int>(m_lines.size());
    beginInsertRows({}, row, row);
    m_lines.append(line);
    endInsertRows();
    emit countChanged();
}

bool ChatMessageListModel::update(const QUuid& id, const QString& content, const QString& note)
{
    // The message being streamed is almost always the last one.
    for (qsizetype row = m_lines.size() - 1; row >= 0; --row) {
        if (m_lines[row].id != id)
            continue;
        ChatLine& line = m_lines[row];
        if (line.content == content && line.note == note)
            return true;
        line.content = content;
        line.note = note;
        const QModelIndex at = index(static_cast<int>(row));
        emit dataChanged(at, at, {ContentRole, Qt::DisplayRole, NoteRole});
        return true;
    }
    return false;
}

void ChatMessageListModel::clear()
{
    if (m_lines.isEmpty())
        return;
    beginResetModel();
    m_lines.clear();
    endResetModel();
    emit countChanged();
}

} // namespace velmora
