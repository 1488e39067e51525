#include "app/ContentState.h"

#include "core/AppServices.h"

namespace velmora {

namespace {
QObject* lazily(QObject*& slot, const AppServices::ViewModelFactory& factory, QObject* parent)
{
    if (!slot && factory)
        slot = factory(parent);
    return slot;
}
} // namespace

QObject* ContentState::cleaningVM()
{
    return lazily(m_cleaning, AppServices::instance().cleaningViewModel, this);
}

QObject* ContentState::performanceVM()
{
    return lazily(m_performance, AppServices::instance().performanceViewModel, this);
}

QObject* ContentState::protectionVM()
{
    return lazily(m_protection, AppServices::instance().protectionViewModel, this);
}

} // namespace velmora
