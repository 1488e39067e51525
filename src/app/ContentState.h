#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace velmora {

// The part of the main window content that outlives mode switches: the mode view models.
// Each is created the first time its mode is shown and lives exactly as long as this object, so a
// sign-out (which destroys the ContentView) discards all three.
class ContentState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* cleaningVM READ cleaningVM CONSTANT)
    Q_PROPERTY(QObject* performanceVM READ performanceVM CONSTANT)
    Q_PROPERTY(QObject* protectionVM READ protectionVM CONSTANT)
    // Reads the three others as they are made.
    Q_PROPERTY(QObject* overviewVM READ overviewVM CONSTANT)
public:
    using QObject::QObject;

    QObject* cleaningVM();
    QObject* performanceVM();
    QObject* protectionVM();
    QObject* overviewVM();

private:
    QObject* m_cleaning = nullptr;
    QObject* m_performance = nullptr;
    QObject* m_protection = nullptr;
    QObject* m_overview = nullptr;
};

} // namespace velmora
