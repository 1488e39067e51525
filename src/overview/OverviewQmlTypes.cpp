#include "overview/OverviewQmlTypes.h"

#include "overview/LiveGraphItem.h"
#include "overview/OverviewViewModel.h"
#include "overview/SizeMapItem.h"
#include "performance/LiveSampler.h"

#include <QtQml/qqml.h>

namespace velmora {

void registerOverviewQmlTypes()
{
    qmlRegisterUncreatableType<OverviewViewModel>("Velmora", 1, 0, "OverviewViewModel", QStringLiteral("made by the main window"));
    qmlRegisterUncreatableType<LiveSampler>("Velmora", 1, 0, "LiveSampler", QStringLiteral("owned by the performance view model"));
    qmlRegisterType<SizeMapItem>("Velmora", 1, 0, "SizeMapItem");
    qmlRegisterType<LiveGraphItem>("Velmora", 1, 0, "LiveGraphItem");
}

} // namespace velmora
