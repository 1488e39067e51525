#include "performance/PerformanceQmlTypes.h"

#include "core/AppServices.h"
#include "performance/PerformanceChatSession.h"
#include "performance/LiveSampler.h"
#include "performance/PerformanceViewModel.h"
#include "platform/CommandRunner.h"
#include "platform/linux/LinuxSystemFacts.h"

#include <QtQml/qqml.h>

namespace velmora {

namespace {
// The machine's facts with their own command runner, shared by every measurement task.
struct MachineFacts {
    ProcessCommandRunner runner;
    LinuxSystemFacts facts{runner};
};
} // namespace

void registerPerformanceQmlTypes()
{
    qmlRegisterType<PerformanceChatSession>("Velmora", 1, 0, "PerformanceChatSession");
    qmlRegisterUncreatableType<PerformanceViewModel>("Velmora", 1, 0, "PerformanceViewModel",
                                                     QStringLiteral("made by the main window"));
    // A window test may have installed a view model on fake facts already.
    if (!AppServices::instance().performanceViewModel) {
        AppServices::instance().performanceViewModel = [](QObject* parent) -> QObject* {
            auto machine = std::make_shared<MachineFacts>();
            std::shared_ptr<SystemFacts> facts(machine, &machine->facts);
            auto* vm = new PerformanceViewModel(PerformanceViewModel::collectorFor(facts), parent);
            vm->setLiveSampler(new LiveSampler(facts));
            return vm;
        };
    }
}

} // namespace velmora
