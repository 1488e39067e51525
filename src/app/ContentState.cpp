#include "app/ContentState.h"

#include "cleaning/CleaningFileSystem.h"
#include "core/AppServices.h"
#include "performance/LiveSampler.h"
#include "platform/CommandRunner.h"
#include "platform/SystemFacts.h"
#include "protection/MachineSecurityFacts.h"

namespace velmora {

namespace {
QObject* machineCleaning(QObject* parent) { return new CleaningViewModel(CleaningFileSystem::shared(), parent); }

QObject* machinePerformance(QObject* parent)
{
    // The machine's facts with their own command runner, shared by every measurement task.
    const std::shared_ptr<SystemFacts> facts = makeMachineSystemFacts();
    auto* vm = new PerformanceViewModel(PerformanceViewModel::collectorFor(facts), parent);
    vm->setLiveSampler(new LiveSampler(facts));
    return vm;
}

QObject* machineProtection(QObject* parent) { return new ProtectionViewModel(makeMachineSecurityFacts(AfterChecks::processStaysOpen), parent); }

template <typename ViewModel>
ViewModel* lazily(ViewModel*& slot, const AppServices::ViewModelFactory& factory,
                  QObject* (*machine)(QObject*), QObject* parent)
{
    if (!slot) {
        QObject* made = factory ? factory(parent) : machine(parent);
        slot = qobject_cast<ViewModel*>(made);
        Q_ASSERT_X(slot, "ContentState", "a view model factory made the wrong type");
    }
    return slot;
}
} // namespace

CleaningViewModel* ContentState::cleaningVM()
{
    auto* vm = lazily(m_cleaning, AppServices::instance().cleaningViewModel, machineCleaning, this);
    if (m_overview)
        m_overview->setCleaning(vm);
    return vm;
}

PerformanceViewModel* ContentState::performanceVM()
{
    auto* vm = lazily(m_performance, AppServices::instance().performanceViewModel, machinePerformance, this);
    if (m_overview)
        m_overview->setPerformance(vm);
    return vm;
}

ProtectionViewModel* ContentState::protectionVM()
{
    auto* vm = lazily(m_protection, AppServices::instance().protectionViewModel, machineProtection, this);
    if (m_overview)
        m_overview->setProtection(vm);
    return vm;
}

OverviewViewModel* ContentState::overviewVM()
{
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
