#pragma once

// The roles of a list model whose rows are one Q_GADGET record: one role per property, named as
// the property and numbered from `firstRole` in property order (a derived record's own properties
// after its base's). A new property is a new role, with no list to keep in step.

#include <QByteArrayView>
#include <QHash>
#include <QMetaObject>
#include <QMetaProperty>
#include <QVariant>

namespace velmora {

template <typename Record, int firstRole = Qt::UserRole + 1>
struct GadgetRoles {
    // The role of the property of that name, or -1.
    static int roleOf(QByteArrayView property)
    {
        const int index = Record::staticMetaObject.indexOfProperty(property.toByteArray().constData());
        return index < 0 ? -1 : firstRole + index;
    }

    static QHash<int, QByteArray> names()
    {
        QHash<int, QByteArray> out;
        const QMetaObject& record = Record::staticMetaObject;
        for (int i = 0; i < record.propertyCount(); ++i)
            out.insert(firstRole + i, record.property(i).name());
        return out;
    }

    // The record's value for `role`; no value for a role outside the properties.
    static QVariant read(const Record& record, int role)
    {
        const QMetaProperty property = Record::staticMetaObject.property(role - firstRole);
        return property.isValid() ? property.readOnGadget(&record) : QVariant();
    }
};

} // namespace velmora
