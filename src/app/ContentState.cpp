#include "app/ContentState.h"

namespace velmora {

void ContentState::setMachine(Machine* machine)
{
    if (m_machine || !machine)
        return;
    m_machine = machine;
    emit machineChanged();
}

CleaningViewModel* ContentState::cleaningVM()
{
    if (!m_machine)
        return nullptr;
    if (m_cleaning)
        return m_cleaning;
    auto* vm = m_cleaning = m_machine->makeCleaningViewModel(this);
    if (m_overview)
        m_overview->setCleaning(vm);
    return vm;
}

PerformanceViewModel* ContentState::performanceVM()
{
    if (!m_machine)
        return nullptr;
    if (m_performance)
        return m_performance;
    auto* vm = m_performance = m_machine->makePerformanceViewModel(this);
    if (m_overview)
        m_overview->setPerformance(vm);
    return vm;
}

ProtectionViewModel* ContentState::protectionVM()
{
    if (!m_machine)
        return nullptr;
    if (m_protection)
        return m_protection;
    auto* vm = m_protection = m_machine->makeProtectionViewModel(this);
    if (m_overview)
        m_overview->setProtection(vm);
    return vm;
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
