#pragma once

// Qt's item model base, declared to QML from here so that qmllint sees the list models are QObjects.

#include <QAbstractItemModel>
#include <QtQml/qqml.h>

namespace velmora {

struct AbstractItemModelForeign {
    Q_GADGET
    QML_FOREIGN(QAbstractItemModel)
    QML_ANONYMOUS
};

} // namespace velmora
