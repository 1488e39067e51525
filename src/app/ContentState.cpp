#include "app/ContentState.h"

namespace velmora {

void ContentState::setMachine(Machine* machine)
{
    if (m_machine || !machine)
        return;
    m_machine = machine;
    emit machineChanged();
}

namespace {
// The view model in `slot`, made on `machine` the first time and shown to the overview if it exists.
template <typename ViewModel>
ViewModel* lazily(ViewModel*& slot, Machine* machine, ViewModel* (Machine::*make)(QObject*) const, ContentState* owner,
                  OverviewViewModel* overview, void (OverviewViewModel::*attach)(ViewModel*))
{
    if (!slot && machine) {
        slot = (machine->*make)(owner);
        if (overview)
            (overview->*attach)(slot);
    }
    return slot;
}
} // namespace

CleaningViewModel* ContentState::cleaningVM()
{
    return lazily(m_cleaning, m_machine, &Machine::makeCleaningViewModel, this, m_overview, &OverviewViewModel::setCleaning);
}

PerformanceViewModel* ContentState::performanceVM()
{
    return lazily(m_performance, m_machine, &Machine::makePerformanceViewModel, this, m_overview, &OverviewViewModel::setPerformance);
}

ProtectionViewModel* ContentState::protectionVM()
{
    return lazily(m_protection, m_machine, &Machine::makeProtectionViewModel, this, m_overview, &OverviewViewModel::setProtection);
}

OverviewViewModel* ContentState::overviewVM()
{
    if (!m_machine)
        return nullptr;
    if (!m_overview) {
        // Only the mode view models that exist already; the rest join when their mode is first
        // shown or when "Check Everything" needs them.
        m_overview = new OverviewViewModel(m_cleaning, m_performance, m_protection, this);
        m_overview->setEnsureAll([this] {
            cleaningVM();
            performanceVM();
            protectionVM();
        });
    }
    return m_overview;
}

} // namespace velmora
