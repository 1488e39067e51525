#include "machine/Machine.h"

#include "cleaning/CleaningViewModel.h"
#include "performance/LiveSampler.h"
#include "performance/PerformanceSystemStats.h"
#include "platform/CommandRunner.h"
#include "platform/SystemFacts.h"
#include "protection/ProtectionSystemStats.h"

namespace velmora {

Machine::Ports Machine::thisComputer(AfterChecks after)
{
    Ports ports;
    ports.files = std::make_shared<CleaningFileSystem>(makeSystemCleaningPaths(std::make_shared<ProcessCommandRunner>()));
    ports.system = makeMachineSystemFacts();
    ports.security = makeMachineSecurityFacts(after);
    return ports;
}

Machine::Machine(Ports ports, QObject* parent) : QObject(parent), m_ports(std::move(ports))
{
    Q_ASSERT_X(m_ports.files, "Machine", "a machine needs a cleaner");
    if (!m_ports.measure) {
        Q_ASSERT_X(m_ports.system, "Machine", "a machine needs system facts or a collector");
        m_ports.measure = PerformanceViewModel::collectorFor(m_ports.system);
    }
    if (!m_ports.check) {
        m_checksRunOnFacts = true;
        Q_ASSERT_X(m_ports.security, "Machine", "a machine needs security facts or a check runner");
        m_ports.check = [facts = m_ports.security](ProtectionType type) { return ProtectionSystemStats(*facts).runCheck(type); };
    }
}

Machine::~Machine() = default;

ExclusionStore Machine::exclusions() const
{
    return m_ports.exclusionsFile.isEmpty() ? ExclusionStore() : ExclusionStore(m_ports.exclusionsFile);
}

const SecurityTexts& Machine::securityTexts() const
{
    return m_ports.security ? m_ports.security->texts() : machineSecurityTexts();
}

CleaningViewModel* Machine::makeCleaningViewModel(QObject* parent) const
{
    auto* vm = new CleaningViewModel(m_ports.files, parent);
    if (!m_ports.exclusionsFile.isEmpty())
        vm->setExclusionStore(exclusions());
    return vm;
}

PerformanceViewModel* Machine::makePerformanceViewModel(QObject* parent) const
{
    auto* vm = new PerformanceViewModel(m_ports.measure, parent);
    if (m_ports.system)
        vm->setLiveSampler(new LiveSampler(m_ports.system, nullptr, m_ports.liveSampleIntervalMs));
    return vm;
}

ProtectionViewModel* Machine::makeProtectionViewModel(QObject* parent) const
{
    // Facts bring their own words and the background pass a check's budget may leave.
    if (m_checksRunOnFacts)
        return new ProtectionViewModel(m_ports.security, parent);
    return new ProtectionViewModel(m_ports.check, parent, nullptr, &securityTexts());
}

} // namespace velmora
