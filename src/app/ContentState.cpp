#include "app/ContentState.h"

#include "cleaning/CleaningViewModel.h"
#include "core/AppServices.h"
#include "overview/OverviewViewModel.h"
#include "performance/PerformanceViewModel.h"
#include "protection/ProtectionViewModel.h"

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
    QObject* vm = lazily(m_cleaning, AppServices::instance().cleaningViewModel, this);
    if (auto* overview = qobject_cast<OverviewViewModel*>(m_overview))
        overview->setCleaning(qobject_cast<CleaningViewModel*>(vm));
    return vm;
}

QObject* ContentState::performanceVM()
{
    QObject* vm = lazily(m_performance, AppServices::instance().performanceViewModel, this);
    if (auto* overview = qobject_cast<OverviewViewModel*>(m_overview))
        overview->setPerformance(qobject_cast<PerformanceViewModel*>(vm));
    return vm;
}

QObject* ContentState::protectionVM()
{
    QObject* vm = lazily(m_protection, AppServices::instance().protectionViewModel, this);
    if (auto* overview = qobject_cast<OverviewViewModel*>(m_overview))
        overview->setProtection(qobject_cast<ProtectionViewModel*>(vm));
    return vm;
}

QObject* ContentState::overviewVM()
{
    if (!m_overview) {
        // Only the mode view models that exist already; the rest join when their mode is first
        // shown or when "Check Everything" needs them.
        auto* overview = new OverviewViewModel(qobject_cast<CleaningViewModel*>(m_cleaning),
                                               qobject_cast<PerformanceViewModel*>(m_performance),
                                               qobject_cast<ProtectionViewModel*>(m_protection), this);
        overview->setEnsureAll([this] {
            cleaningVM();
            performanceVM();
            protectionVM();
        });
        m_overview = overview;
    }
    return m_overview;
}

} // namespace velmora
