/*
 * Keeps the Protection screen's check items and runs each check away from the GUI thread.
 * scanCheck drops values QML sent from outside the enumeration. startCheck puts a scanning
 * placeholder in the kind's row and hands the runner to the pool, and applyCheckResult writes the
 * result back, recomputes the overall level and clears the scanning mark. A System Integrity
 * result marked continuesInBackground makes followSystemFilePass poll the pass reader on a timer;
 * once the pass stops, it starts one more System Integrity check if the pass verified more files
 * or no refresh ran since the user's scan. Threat list models are made per kind on first request.
 */
#include "protection/ProtectionViewModel.h"

#include "core/BackgroundTask.h"
#include "protection/MachineSecurityFacts.h"
#include "protection/ProtectionSystemStats.h"
#include "protection/ProtectionText.h"

#include <QQmlEngine>

namespace velmora {

namespace {
// QML hands enumeration parameters over as plain numbers, which may lie outside it.
bool isKnown(ProtectionType type) { return !rawValue(type).isEmpty(); }
} // namespace

// Each check builds a ProtectionSystemStats over the shared facts inside the job, and the runner
// holds its own copy of the shared_ptr, so the facts stay alive while any runner copy exists.
ProtectionViewModel::ProtectionViewModel(std::shared_ptr<SecurityFacts> facts, QObject* parent)
    : ProtectionViewModel(CheckRunner([facts](ProtectionType type) { return ProtectionSystemStats(*facts).runCheck(type); }), parent, nullptr,
                          &facts->texts())
{
    // This constructor installs the pass reader; a view model built from a bare runner has none
    // until setSystemFilePassReader is called, and until then never follows a pass.
    setSystemFilePassReader([facts] { return facts->readSystemFilePass(); });
}

ProtectionViewModel::ProtectionViewModel(CheckRunner runner, QObject* parent, QThreadPool* pool, const SecurityTexts* texts)
    : QObject(parent), m_runner(std::move(runner)), m_pool(pool ? pool : QThreadPool::globalInstance()), m_checks(this),
      m_texts(texts ? texts : &machineSecurityTexts())
{
    // The timer is only configured here; followSystemFilePass starts it while a followed pass runs
    // and stops it when the pass ends.
    m_passTimer.setInterval(kSystemFilePassInterval);
    connect(&m_passTimer, &QTimer::timeout, this, &ProtectionViewModel::followSystemFilePass);
}

ProtectionViewModel::~ProtectionViewModel() = default;

void ProtectionViewModel::scanCheck(ProtectionType type)
{
    if (!isKnown(type))
        return;
    // A System Integrity scan requested from the screens re-arms the single refresh a finished
    // pass may trigger even when it verified nothing new.
    if (type == ProtectionType::systemIntegrity)
        m_passRefreshed = false;
    startCheck(type);
}

void ProtectionViewModel::startCheck(ProtectionType type)
{
    // A second request for the kind in flight is dropped; a request for another kind still starts
    // and takes over the scanning mark while the earlier job keeps running.
    if (m_currentlyScanningType && rawValue(*m_currentlyScanningType) == rawValue(type))
        return;
    const ProtectionCheckItem placeholder = ProtectionCheckItem::scanningPlaceholder(type);
    // The row is found by kind, so a re-scan reuses its row and a first scan appends, which keeps
    // rows unique per kind and in first-scan order.
    const int row = m_checks.rowOf(type);
    if (row >= 0)
        m_checks.replace(row, placeholder);
    else
        m_checks.append(placeholder);
    // Clears the previous findings so the kind's threat list shows nothing stale under the
    // placeholder.
    threatModelOf(type)->setThreats({});
    emit protectionChecksChanged();
    setCurrentlyScanningType(type);

    // The job sees only the kind; a released view model receives nothing, and a job that starts
    // after it was released runs no check.
    runWithProgress(
        m_pool, this,
        [runner = m_runner, type](TaskProgress<>& task) -> ProtectionCheckResult {
            if (task.isCanceled())
                return {};
            return runner(type);
        },
        [this, type](const ProtectionCheckResult& result) { applyCheckResult(type, result); });
}

void ProtectionViewModel::applyCheckResult(ProtectionType type, const ProtectionCheckResult& result)
{
    const int row = m_checks.rowOf(type);
    // A result for a kind with no row changes no item, but it still clears a matching scanning
    // mark, recomputes the level and may follow a pass.
    if (row >= 0) {
        // The item keeps its id, so the screens and the chat still name it after a re-scan.
        ProtectionCheckItem item = m_checks.items().at(row);
        // Only the ProtectionCheckResult part is overwritten, so fields of the item outside it,
        // such as its id, survive; type is set again from the argument so the row stays keyed by
        // its kind.
        static_cast<ProtectionCheckResult&>(item) = result;
        item.type = type;
        m_checks.replace(row, item);
        threatModelOf(type)->setThreats(item.threats);
        emit protectionChecksChanged();
    }
    // Only a result for the kind still marked as scanning clears the mark, so a late result of an
    // earlier kind leaves the newer scan shown.
    if (m_currentlyScanningType && rawValue(*m_currentlyScanningType) == rawValue(type))
        setCurrentlyScanningType(std::nullopt);
    updateOverallThreatLevel();
    // A result that left the rest of the system files to a background pass follows that pass;
    // one that did not ends any following (the pass it followed is over or not ours to show).
    if (type == ProtectionType::systemIntegrity) {
        const bool wasFollowing = m_followingPass;
        // Following needs both a result that left work running and a reader that can report on it.
        m_followingPass = result.continuesInBackground && m_passReader;
        if (m_followingPass) {
            const std::optional<SystemFilePassProgress> pass = m_passReader();
            // The count now is the baseline for progress: a pass read at 23,456 here that ends at
            // 49,416 counts as progress, one still at 23,456 does not; no pass read gives 0.
            m_passFirstChecked = pass ? pass->checked : 0;
            // Clearing running makes the followSystemFilePass call below see a change and emit,
            // even when the counts equal the last ones shown.
            m_pass.running = false;
            followSystemFilePass();
        } else if (wasFollowing || m_pass.running) {
            m_passTimer.stop();
            m_pass = {};
            emit systemFilePassChanged();
        }
    }
}

void ProtectionViewModel::followSystemFilePass()
{
    // Called by the timer and once directly from applyCheckResult; without a reader this reads as
    // no pass.
    const std::optional<SystemFilePassProgress> pass = m_passReader ? m_passReader() : std::nullopt;
    if (pass && pass->running) {
        // A running pass that is not being followed is left alone and the timer is not started.
        if (!m_followingPass)
            return;
        // Polling happens every interval, but the signal fires only when the shown state or counts
        // move.
        const bool changed = !m_pass.running || pass->checked != m_pass.checked || pass->total != m_pass.total;
        m_pass = *pass;
        if (!m_passTimer.isActive())
            m_passTimer.start();
        if (changed)
            emit systemFilePassChanged();
        return;
    }
    // The pass stopped or there is none, so polling ends whether or not it was followed.
    m_passTimer.stop();
    if (!m_followingPass)
        return;
    m_followingPass = false;
    const bool progressed = pass && pass->checked > m_passFirstChecked;
    m_pass = pass.value_or(SystemFilePassProgress{});
    // The final counts are kept but running is cleared, so systemFilePassText and backgroundWork
    // go empty.
    m_pass.running = false;
    emit systemFilePassChanged();
    // The refresh goes through startCheck, not scanCheck, so m_passRefreshed stays set and a pass
    // that adds nothing new cannot trigger refresh after refresh.
    if (progressed || !m_passRefreshed) {
        m_passRefreshed = true;
        startCheck(ProtectionType::systemIntegrity);
    }
}

QString ProtectionViewModel::systemFilePassText() const
{
    // Empty while no pass is followed, so the screens can hide the line.
    if (!m_pass.running)
        return {};
    return QStringLiteral("Checked ") + groupedDigits(m_pass.checked) + QStringLiteral(" of ") + groupedDigits(m_pass.total)
           + QStringLiteral(" packaged files; verifying the rest in the background.");
}

QVariantMap ProtectionViewModel::backgroundWork() const
{
    if (!m_pass.running)
        return {};
    // Keyed like itemsByType by the enumeration's integer as a string; System Integrity is the
    // only kind given background work here.
    return {{QString::number(static_cast<int>(ProtectionType::systemIntegrity)), systemFilePassText()}};
}

void ProtectionViewModel::updateOverallThreatLevel()
{
    // Placeholders count too, and the signal fires only when the computed level differs from the
    // stored one.
    std::vector<CheckStanding> standings;
    for (const ProtectionCheckItem& item : m_checks.items())
        standings.push_back({item.status, item.partial});
    const QString level = velmora::overallThreatLevel(standings);
    if (level != m_overallThreatLevel) {
        m_overallThreatLevel = level;
        emit overallThreatLevelChanged();
    }
}

void ProtectionViewModel::setSelectedCheckForChat(std::optional<ProtectionCheckItem> item)
{
    m_selectedCheckForChat = std::move(item);
    emit selectedCheckForChatChanged();
}

// An id matching no item leaves the selection unchanged; the selection is stored as its own copy,
// so a later re-scan does not alter it.
void ProtectionViewModel::selectCheckForChat(const QString& itemId)
{
    for (const ProtectionCheckItem& item : m_checks.items()) {
        if (item.idText() == itemId) {
            setSelectedCheckForChat(item);
            return;
        }
    }
}

void ProtectionViewModel::clearSelectedCheckForChat()
{
    setSelectedCheckForChat(std::nullopt);
}

ProtectionThreatListModel* ProtectionViewModel::threatModel(ProtectionType type)
{
    return isKnown(type) ? threatModelOf(type) : nullptr;
}

ProtectionThreatListModel* ProtectionViewModel::threatModelOf(ProtectionType type)
{
    // operator[] inserts a null entry for a new kind, which the branch fills: one model per kind,
    // parented to the view model and kept across re-scans so QML bindings to it stay valid.
    auto& model = m_threatModels[type];
    if (!model) {
        model = new ProtectionThreatListModel(this);
        // Handed to QML through an invokable: it must stay ours, not the garbage collector's.
        QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
    }
    return model;
}

QString ProtectionViewModel::icon(ProtectionType type) const
{
    return isKnown(type) ? protectionTypeIcon(type) : QString();
}

QString ProtectionViewModel::subtitle(ProtectionType type) const
{
    return isKnown(type) ? protectionTypeSubtitle(type, *m_texts) : QString();
}

QString ProtectionViewModel::whatItChecks(ProtectionType type) const
{
    return isKnown(type) ? protectionTypeWhatItChecks(type, *m_texts) : QString();
}

QString ProtectionViewModel::whyItMatters(ProtectionType type) const
{
    return isKnown(type) ? protectionTypeWhyItMatters(type, *m_texts) : QString();
}

QString ProtectionViewModel::currentlyScanningTypeTitle() const
{
    return m_currentlyScanningType ? rawValue(*m_currentlyScanningType) : QString();
}

QVariantMap ProtectionViewModel::itemsByType() const
{
    QVariantMap out;
    // Rows are unique per kind, so no key is written twice.
    for (const ProtectionCheckItem& item : m_checks.items())
        out.insert(QString::number(static_cast<int>(item.type)), QVariant::fromValue(item));
    return out;
}

QVariantMap ProtectionViewModel::statusCounts() const
{
    // All six keys start at zero so QML reads 0 for a status no item has; a status whose key is
    // not listed gets its own entry through operator[].
    QVariantMap out{{"scanning", 0}, {"clean", 0}, {"partial", 0}, {"low", 0}, {"medium", 0}, {"high", 0}};
    for (const ProtectionCheckItem& item : m_checks.items()) {
        const QString key = threatStatusKey(item.status);
        out[key] = out[key].toInt() + 1;
    }
    return out;
}

QString ProtectionViewModel::selectedCheckForChatId() const
{
    return m_selectedCheckForChat ? m_selectedCheckForChat->idText() : QString();
}

QVariantList ProtectionViewModel::allTypes() const
{
    QVariantList out;
    for (ProtectionType type : allProtectionTypes())
        out.append(QVariantMap{{"type", QVariant::fromValue(type)}, {"title", rawValue(type)}, {"icon", protectionTypeIcon(type)}});
    return out;
}

void ProtectionViewModel::setCurrentlyScanningType(std::optional<ProtectionType> type)
{
    // Emits even when the value is unchanged.
    m_currentlyScanningType = type;
    emit currentlyScanningTypeChanged();
}

} // namespace velmora
