#pragma once

// Qt's item model base, declared to QML here, in the lowest module with a list model, so that
// qmllint sees every module's list models as QObjects.

#include <QAbstractItemModel>
#include <QtQml/qqml.h>

namespace velmora {

struct AbstractItemModelForeign {
    Q_GADGET
    QML_FOREIGN(QAbstractItemModel)
    QML_ANONYMOUS
};

} // namespace velmora
