// velmora-cli's whole command line on a made-up machine: the Cleaning scan runs for real on the
// home it is given, the metrics and checks answer from fixed readings. VELMORA_FAKE_MACHINE says
// which machine: "healthy" (nothing needs attention) or "troubled" (something in every mode).
#include "Commands.h"
#include "machine/Machine.h"

#include <QCoreApplication>

using namespace velmora;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const bool troubled = qEnvironmentVariable("VELMORA_FAKE_MACHINE") == QLatin1String("troubled");
    Machine::Ports ports = Machine::thisComputer(AfterChecks::processEnds);
    ports.measure = [troubled](PerformanceType type) {
        MetricReading r;
        r.type = type;
        r.status = MetricStatus::excellent;
        r.currentValue = QStringLiteral("12%");
        if (troubled && type == PerformanceType::memoryClean) {
            r.status = MetricStatus::poor;
            r.currentValue = QStringLiteral("94%");
            r.diagnostics = {makeFinding(DiagnosticSeverity::critical, "Heavy swapping", "6 GB swapped", "Why is it swapping?")};
        }
        return r;
    };
    ports.check = [troubled](ProtectionType type) {
        ProtectionCheckResult r;
        r.type = type;
        r.status = ThreatStatus::clean;
        if (troubled && type == ProtectionType::networkThreats) {
            r.status = ThreatStatus::medium;
            r.threats = {ProtectionThreatEntry::make("Port 23 open", "telnetd", ThreatSeverity::medium, "Close telnet")};
        }
        return r;
    };
    const Machine machine(std::move(ports));
    return cli::runCommandLine(machine, QCoreApplication::arguments().mid(1));
}
