#pragma once

// The computer Velmora looks after, as the ports every front end works on: the cleaner, the
// performance readings and the security checks. Each front end's main builds one (this computer's
// adapters) and hands it down; a test builds one on fakes. The window's mode view models and every
// velmora-cli command are made from it, so nothing below wires the machine again.

#include "cleaning/CleaningFileSystem.h"
#include "cleaning/ExclusionStore.h"
#include "performance/PerformanceViewModel.h"
#include "protection/MachineSecurityFacts.h"
#include "protection/ProtectionViewModel.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace velmora {

class CleaningViewModel;
class SystemFacts;

class Machine : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The program's main builds the machine")
public:
    struct Ports {
        std::shared_ptr<CleaningFileSystem> files;
        // The "Never clean this" list; the user's own when empty.
        QString exclusionsFile;
        // The live graphs' samples, and the readings when `measure` is empty. May be null.
        std::shared_ptr<SystemFacts> system;
        PerformanceViewModel::Collector measure;
        int liveSampleIntervalMs = 1000;
        // The checks run on these (with their background pass) unless `check` is given.
        std::shared_ptr<SecurityFacts> security;
        ProtectionViewModel::CheckRunner check;
    };

    // This computer through the platform's adapters.
    static Ports thisComputer(AfterChecks after);

    explicit Machine(Ports ports, QObject* parent = nullptr);
    ~Machine() override;

    CleaningFileSystem& files() const { return *m_ports.files; }
    ExclusionStore exclusions() const;
    MetricReading measure(PerformanceType type) const { return m_ports.measure(type); }
    ProtectionCheckResult check(ProtectionType type) const { return m_ports.check(type); }
    // The words of the checks' adapter ("your computer", the platform's safeguards).
    const SecurityTexts& securityTexts() const;

    // The window's mode view models on these ports, owned by `parent`.
    CleaningViewModel* makeCleaningViewModel(QObject* parent) const;
    PerformanceViewModel* makePerformanceViewModel(QObject* parent) const;
    ProtectionViewModel* makeProtectionViewModel(QObject* parent) const;

private:
    Ports m_ports;
    bool m_checksRunOnFacts = false;
};

} // namespace velmora
