#pragma once

// The state of the Overview mode. It owns no work of its own: "Check Everything" asks the three
// mode view models to scan, measure and check (they run their work off the GUI thread), and the
// overview reads their published results into one ranked list with a one-line summary.

#include "overview/OverviewRanking.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace velmora {

class CleaningViewModel;
class PerformanceViewModel;
class ProtectionViewModel;

class OverviewViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the main window")
    Q_PROPERTY(bool isChecking READ isChecking NOTIFY progressChanged)
    Q_PROPERTY(bool canCheck READ canCheck NOTIFY progressChanged)
    Q_PROPERTY(bool hasResults READ hasResults NOTIFY findingsChanged)
    Q_PROPERTY(QString headline READ headline NOTIFY findingsChanged)
    // A Quick Clean scan, all metrics and all checks have results: only then may the summary
    // say that nothing needs attention.
    Q_PROPERTY(bool isComplete READ isComplete NOTIFY findingsChanged)
    Q_PROPERTY(int attentionCount READ attentionCountValue NOTIFY findingsChanged)
    Q_PROPERTY(QVariantList findings READ findingsList NOTIFY findingsChanged)
    Q_PROPERTY(double cleaningProgress READ cleaningProgress NOTIFY progressChanged)
    Q_PROPERTY(QString cleaningProgressText READ cleaningProgressText NOTIFY progressChanged)
    Q_PROPERTY(int metricsMeasured READ metricsMeasured NOTIFY progressChanged)
    Q_PROPERTY(int metricsTotal READ metricsTotal CONSTANT)
    Q_PROPERTY(int checksDone READ checksDone NOTIFY progressChanged)
    Q_PROPERTY(int checksTotal READ checksTotal CONSTANT)
public:
    OverviewViewModel(CleaningViewModel* cleaning, PerformanceViewModel* performance, ProtectionViewModel* protection,
                      QObject* parent = nullptr);

    // The window makes each mode's view model the first time it is needed: it attaches them as
    // they come, and `ensureAll` makes the missing ones when a run starts.
    void setCleaning(CleaningViewModel* cleaning);
    void setPerformance(PerformanceViewModel* performance);
    void setProtection(ProtectionViewModel* protection);
    void setEnsureAll(std::function<void()> ensureAll) { m_ensureAll = std::move(ensureAll); }

    // Starts a Quick Clean scan, all metrics and all checks at once; ignored while a run or a
    // cleaning scan or deletion is under way.
    Q_INVOKABLE void checkEverything();

    bool isChecking() const { return m_checking; }
    bool canCheck() const;
    bool hasResults() const;
    bool isComplete() const;
    QString headline() const;
    int attentionCountValue() const { return attentionCount(m_findings); }
    const std::vector<OverviewFinding>& findings() const { return m_findings; }
    QVariantList findingsList() const;
    double cleaningProgress() const;
    QString cleaningProgressText() const;
    int metricsMeasured() const;
    int metricsTotal() const;
    int checksDone() const;
    int checksTotal() const;
    qint64 reclaimableBytes() const;
    QString threatLevel() const;

    // What the three modes have published, as the ranking function's input.
    OverviewInputs currentInputs() const;
    OverviewProgress progress() const;

signals:
    void findingsChanged();
    void progressChanged();
    // A "Check Everything" run has all three parts back.
    void finished();

private:
    void refresh();
    void updateProgress();

    QPointer<CleaningViewModel> m_cleaning;
    QPointer<PerformanceViewModel> m_performance;
    QPointer<ProtectionViewModel> m_protection;
    std::vector<OverviewFinding> m_findings;
    bool m_checking = false;
    bool m_cleaningDone = false;
    // The cleaning mode has finished a scan (not one that was cancelled) since it was attached.
    bool m_cleaningScanned = false;
    std::function<void()> m_ensureAll;
};

} // namespace velmora
