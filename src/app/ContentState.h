#pragma once

#include "cleaning/CleaningViewModel.h"
#include "overview/OverviewViewModel.h"
#include "performance/PerformanceViewModel.h"
#include "protection/ProtectionViewModel.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace velmora {

// The part of the main window content that outlives mode switches: the mode view models.
// Each is created the first time its mode is shown and lives exactly as long as this object, so a
// sign-out (which destroys the ContentView) discards all of them. A view model comes from the
// factory a test installed in AppServices, or else is built on this machine's facts; so a mode
// view always gets one.
class ContentState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmora::CleaningViewModel* cleaningVM READ cleaningVM CONSTANT)
    Q_PROPERTY(velmora::PerformanceViewModel* performanceVM READ performanceVM CONSTANT)
    Q_PROPERTY(velmora::ProtectionViewModel* protectionVM READ protectionVM CONSTANT)
    // Reads the three others as they are made.
    Q_PROPERTY(velmora::OverviewViewModel* overviewVM READ overviewVM CONSTANT)
public:
    using QObject::QObject;

    CleaningViewModel* cleaningVM();
    PerformanceViewModel* performanceVM();
    ProtectionViewModel* protectionVM();
    OverviewViewModel* overviewVM();

private:
    CleaningViewModel* m_cleaning = nullptr;
    PerformanceViewModel* m_performance = nullptr;
    ProtectionViewModel* m_protection = nullptr;
    OverviewViewModel* m_overview = nullptr;
};

} // namespace velmora
