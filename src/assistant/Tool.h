#pragma once

// A tool the language model may call during a respond. A tool names itself, describes itself to
// the model and declares its argument record: text properties in a fixed order, each with a
// description, all required. The session decodes the model's arguments by property name and hands
// them over; the tool answers with a text that goes back to the model.

#include <QHash>
#include <QList>
#include <QString>

namespace velmora {

struct ToolArgumentProperty {
    QString name;
    QString description;
};

// Decoded arguments: every declared property is present (the session checks that before `call`).
class ToolArguments {
public:
    ToolArguments() = default;
    explicit ToolArguments(QHash<QString, QString> values) : m_values(std::move(values)) {}

    QString value(const QString& property) const { return m_values.value(property); }
    bool contains(const QString& property) const { return m_values.contains(property); }
    const QHash<QString, QString>& values() const { return m_values; }

private:
    QHash<QString, QString> m_values;
};

class Tool {
public:
    virtual ~Tool() = default;

    virtual QString name() const = 0;
    virtual QString description() const = 0;
    // The argument record's properties in declared order.
    virtual QList<ToolArgumentProperty> argumentProperties() const = 0;
    // Runs on a worker thread (it may touch the file system), so it must not use shared mutable
    // state. It never fails: whatever it finds is in the text.
    virtual QString call(const ToolArguments& arguments) const = 0;
};

} // namespace velmora
