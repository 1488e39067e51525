#pragma once

#include "cleaning/CleaningViewModel.h"
#include "machine/Machine.h"
#include "overview/OverviewViewModel.h"
#include "performance/PerformanceViewModel.h"
#include "protection/ProtectionViewModel.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace velmora {

// The part of the main window content that outlives mode switches: the mode view models.
// Each is created the first time its mode is shown and lives exactly as long as this object, so a
// sign-out (which destroys the ContentView) discards all of them. They are made on `machine`, which
// the window's root hands down from main (or a test, on fakes).
class ContentState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmora::Machine* machine READ machine WRITE setMachine NOTIFY machineChanged)
    // None until the machine is set.
    Q_PROPERTY(velmora::CleaningViewModel* cleaningVM READ cleaningVM NOTIFY machineChanged)
    Q_PROPERTY(velmora::PerformanceViewModel* performanceVM READ performanceVM NOTIFY machineChanged)
    Q_PROPERTY(velmora::ProtectionViewModel* protectionVM READ protectionVM NOTIFY machineChanged)
    // Reads the three others as they are made.
    Q_PROPERTY(velmora::OverviewViewModel* overviewVM READ overviewVM NOTIFY machineChanged)
public:
    using QObject::QObject;

    Machine* machine() const { return m_machine; }
    // Once: the view models made on one machine stay on it.
    void setMachine(Machine* machine);

    CleaningViewModel* cleaningVM();
    PerformanceViewModel* performanceVM();
    ProtectionViewModel* protectionVM();
    OverviewViewModel* overviewVM();

signals:
    void machineChanged();

private:
    Machine* m_machine = nullptr;
    CleaningViewModel* m_cleaning = nullptr;
    PerformanceViewModel* m_performance = nullptr;
    ProtectionViewModel* m_protection = nullptr;
    OverviewViewModel* m_overview = nullptr;
};

} // namespace velmora
