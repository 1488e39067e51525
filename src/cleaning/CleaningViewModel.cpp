/*
 * Holds the state of the Cleaning screens and runs their scans and deletions. startScan gives a
 * scan to a background task; its progress and folder warnings come back as ScanReport values.
 * finishScan fills the item list, recomputes the totals and starts a short settle timer that ends
 * the scanning state. cleanSelected sends a copy of the whole list to a deletion task that reports
 * CleanReport values. finishCleaning records the failures and, after a delay, ends the cleaning
 * state and scans again with the last scan type. Each exclusion change updates three things
 * together: the store, m_excluded and the cleaner's copy.
 */
#include "cleaning/CleaningViewModel.h"

#include "cleaning/CleaningMessages.h"
#include "cleaning/FileSizeFormat.h"

#include <QTimer>
#include <variant>

namespace velmora {

namespace {

// How long a finished scan keeps its progress at 1.0 before the scanning state ends, in
// milliseconds.
constexpr int kScanSettleMs = 300;
// How long a finished deletion run waits before the cleaning state ends and a fresh scan starts.
constexpr int kCleanSettleMs = 500;

// What a scan reports as it goes: how far it is, or a warning about a skipped folder.
using ScanReport = std::variant<ScanProgress, QString>;

// What a deletion run reports after each item it removed: the share done and the bytes freed.
struct CleanReport {
    // Deleted items over selected items: 3 deleted of 4 selected gives 0.75. Items that fail are
    // not counted.
    double progress = 0;
    qint64 freed = 0;
};

} // namespace

CleaningViewModel::CleaningViewModel(std::shared_ptr<CleaningFileSystem> cleaner, QObject* parent)
    : QObject(parent), m_cleaner(std::move(cleaner))
{
    // The saved exclusions reach the cleaner before any scan can start, so the first scan already
    // skips them.
    m_excluded = m_exclusionStore.paths();
    m_cleaner->setExclusions(m_excluded);
    // The scan's results stay on screen a moment before the scanning state ends.
    m_scanSettle.setSingleShot(true);
    m_scanSettle.setInterval(kScanSettleMs);
    // The timer is single-shot and is stopped by every new scan or cancel, so each timeout ends
    // only the scan that started it.
    connect(&m_scanSettle, &QTimer::timeout, this, [this] {
        setScanning(false);
        setScanningProgress(0);
    });
}

// Replacing the store reloads every list from it, so paths held only by the old store also leave
// the cleaner.
void CleaningViewModel::setExclusionStore(ExclusionStore store)
{
    m_exclusionStore = std::move(store);
    m_excluded = m_exclusionStore.paths();
    m_cleaner->setExclusions(m_excluded);
    emit excludedPathsChanged();
}

void CleaningViewModel::excludeItem(const QString& id)
{
    // An id that is not in the list changes nothing and shows no message.
    const int row = m_items.rowOf(QUuid::fromString(id));
    if (row < 0)
        return;
    const std::filesystem::path path = m_items.items()[static_cast<std::size_t>(row)].path;
    const ExclusionStore::Change change = m_exclusionStore.add(path);
    if (change.result == ExclusionStore::Result::notWritten) {
        // The item stays listed: it is not protected until the list is saved.
        setErrorMessage(QStringLiteral("\"Never clean this\" could not be saved: %1 cannot be written.").arg(m_exclusionStore.file()));
        return;
    }
    // The list is reloaded from the store rather than appended to, so m_excluded keeps the store's
    // order and contents.
    m_excluded = m_exclusionStore.paths();
    m_cleaner->setExclusions(m_excluded);
    // The chat selection is a copy of an item, not a row, so it is matched by path and cleared
    // before the row is removed.
    if (m_selectedItemForChat && m_selectedItemForChat->path == path)
        setSelectedItemForChat(std::nullopt);
    m_items.removeRow(row);
    recalculateTotals();
    emit excludedPathsChanged();
}

void CleaningViewModel::includeExcluded(int index)
{
    // index is a position in excludedPaths, which lists m_excluded in the same order; an
    // out-of-range index does nothing.
    if (index < 0 || index >= static_cast<int>(m_excluded.size()))
        return;
    m_exclusionStore.remove(m_excluded[static_cast<std::size_t>(index)]);
    m_excluded = m_exclusionStore.paths();
    m_cleaner->setExclusions(m_excluded);
    emit excludedPathsChanged();
}

QStringList CleaningViewModel::excludedPathTexts() const
{
    QStringList out;
    // Each path is turned into text by displayText, one entry per path, in the same order.
    for (const auto& p : m_excluded)
        out.append(displayText(p));
    return out;
}

// Destroying the view model cancels its scan and deletion run: they stop at their next step.
CleaningViewModel::~CleaningViewModel() = default;

void CleaningViewModel::setShowFailureSheet(bool show)
{
    // QML can write this property; the equality check keeps a binding from signalling again for
    // the same value.
    if (m_showFailureSheet == show)
        return;
    m_showFailureSheet = show;
    emit showFailureSheetChanged();
}

void CleaningViewModel::setScanning(bool v)
{
    // Each setter below emits its signal only on a real change, so repeated progress reports do
    // not make QML bindings update again.
    if (m_isScanning != v) {
        m_isScanning = v;
        emit isScanningChanged();
    }
}

void CleaningViewModel::setCleaning(bool v)
{
    if (m_isCleaning != v) {
        m_isCleaning = v;
        emit isCleaningChanged();
    }
}

void CleaningViewModel::setScanningProgress(double v)
{
    if (m_scanningProgress != v) {
        m_scanningProgress = v;
        emit scanningProgressChanged();
    }
}

void CleaningViewModel::setItemsScanned(qint64 v)
{
    if (m_itemsScanned != v) {
        m_itemsScanned = v;
        emit itemsScannedChanged();
    }
}

void CleaningViewModel::setCleaningProgress(double v)
{
    if (m_cleaningProgress != v) {
        m_cleaningProgress = v;
        emit cleaningProgressChanged();
    }
}

void CleaningViewModel::setCleanedSize(qint64 v)
{
    if (m_cleanedSize != v) {
        m_cleanedSize = v;
        emit cleanedSizeChanged();
    }
}

void CleaningViewModel::setErrorMessage(std::optional<QString> v)
{
    if (m_errorMessage != v) {
        m_errorMessage = std::move(v);
        emit errorMessageChanged();
    }
}

void CleaningViewModel::setPermissionWarning(std::optional<QString> v)
{
    if (m_permissionWarning != v) {
        m_permissionWarning = std::move(v);
        emit permissionWarningChanged();
    }
}

void CleaningViewModel::startScan(ScanType type)
{
    // A number from QML outside the enumeration has an empty rawValue, and the call returns before
    // any state changes.
    if (rawValue(type).isEmpty())
        return;
    if (m_currentScanType != type) {
        m_currentScanType = type;
        emit currentScanTypeChanged();
    }
    setScanning(true);
    setScanningProgress(0);
    setItemsScanned(0);
    // Old results and messages are cleared at once, so none of them shows under the new scan.
    m_items.setItems({});
    setErrorMessage(std::nullopt);
    setPermissionWarning(std::nullopt);

    // The newest scan replaces an older one still running: that one stops and reports nothing more.
    m_scanTask.cancel();
    // Stopping the settle timer keeps the previous scan's timeout from ending this scan's scanning
    // state.
    m_scanSettle.stop();
    m_scanTask = runWithProgress<ScanReport>(
        nullptr, this,
        [cleaner = m_cleaner, type](TaskProgress<ScanReport>& task) {
            return cleaner->runScan(
                type, [&](const ScanProgress& progress) { task.report(progress); },
                [&](const QString& warning) { task.report(warning); }, task.stopFlag());
        },
        [this, type](ScanResult result) { finishScan(type, std::move(result)); },
        [this](const ScanReport& report) {
            if (const auto* progress = std::get_if<ScanProgress>(&report)) {
                setScanningProgress(progress->fraction);
                setItemsScanned(progress->itemsScanned);
            } else {
                // A refused setting and the skipped folder are both worth reading: one per line.
                const QString& text = std::get<QString>(report);
                // For example, a warning "A" followed by "B" gives "A\nB". An absent or empty
                // warning is replaced, not joined, so the text never starts with a newline.
                setPermissionWarning(m_permissionWarning && !m_permissionWarning->isEmpty()
                                         ? *m_permissionWarning + QLatin1Char('\n') + text
                                         : text);
            }
        });
}

void CleaningViewModel::cancelScan()
{
    // The settle phase still counts as scanning. A cancel there stops the timer and resets the
    // state at once instead of waiting for it.
    if (!m_isScanning)
        return;
    m_scanTask.cancel();
    m_scanSettle.stop();
    setScanningProgress(0);
    setItemsScanned(0);
    setScanning(false);
}

void CleaningViewModel::finishScan(ScanType type, ScanResult result)
{
    // Progress stays at 1.0 while the settle timer runs.
    setScanningProgress(1.0);
    // These two values are read before result.items is moved out. downloadsAccessLine is not moved
    // and is still used below.
    const bool downloadsNeedsAccess = result.downloadsNeedsAccess;
    const bool empty = result.items.empty();
    m_items.setItems(std::move(result.items));
    recalculateTotals();
    m_scanSettle.start();
    if (downloadsNeedsAccess)
        setPermissionWarning(finalPermissionWarning(m_permissionWarning, result.downloadsAccessLine));
    // errorMessage is set only when emptyScanMessage returns text; otherwise it stays as startScan
    // cleared it.
    if (const auto message = emptyScanMessage(type, empty, downloadsNeedsAccess))
        setErrorMessage(message);
}

void CleaningViewModel::cleanSelected()
{
    // A second call while a run is going is ignored, not queued.
    if (m_isCleaning)
        return;
    setCleaning(true);
    setCleaningProgress(0);
    setErrorMessage(std::nullopt);
    setCleanedSize(0);
    if (!m_deletionFailures.empty()) {
        m_deletionFailures.clear();
        emit deletionFailuresChanged();
    }

    // The whole list goes along so duplicate groups keep one copy; only selected items go.
    std::vector<CleanableItem> snapshot = m_items.items();
    // The number of selected items is the divisor for the progress, counted once before the run
    // starts.
    const auto selectedCount = std::count_if(snapshot.begin(), snapshot.end(), [](const auto& i) { return i.isSelected; });
    m_cleanTask = runWithProgress<CleanReport>(
        nullptr, this,
        [cleaner = m_cleaner, selectedCount, snapshot = std::move(snapshot)](TaskProgress<CleanReport>& task) {
            std::vector<DeletionFailure> failures;
            std::size_t deleted = 0;
            qint64 freed = 0;
            const double count = static_cast<double>(selectedCount);
            // The callback runs once per item that deleteSelected handles. After the task is
            // cancelled it returns false, which stops the run at its next step.
            cleaner->deleteSelected(snapshot, [&](const CleanableItem& item, const std::optional<DeletionError>& error,
                                                  std::int64_t freedBytes) {
                if (task.isCanceled())
                    return false;
                // A failure is recorded but not reported as progress. With 4 items selected and 1
                // failing, progress reaches 0.75, and finishCleaning then sets it to 1.0.
                if (error) {
                    failures.push_back(DeletionFailure::of(item, CleaningFileSystem::deletionReason(*error)));
                    return true;
                }
                ++deleted;
                freed += freedBytes;
                task.report(CleanReport{static_cast<double>(deleted) / count, freed});
                return true;
            });
            return failures;
        },
        [this](std::vector<DeletionFailure> failures) { finishCleaning(std::move(failures)); },
        [this](const CleanReport& report) {
            setCleaningProgress(report.progress);
            setCleanedSize(report.freed);
        });
}

void CleaningViewModel::finishCleaning(std::vector<DeletionFailure> failures)
{
    setCleaningProgress(1.0);
    // lastCleaned is updated even when every item failed.
    m_lastCleaned = QDateTime::currentDateTime();
    emit lastCleanedChanged();
    const bool anyFailed = !failures.empty();
    m_deletionFailures = std::move(failures);
    emit deletionFailuresChanged();
    // With this as the timer's context, the call never reaches a destroyed view model. The rescan
    // reloads the list from disk, and startScan clears errors and warnings again.
    QTimer::singleShot(kCleanSettleMs, this, [this, anyFailed] {
        setCleaning(false);
        setCleaningProgress(0);
        if (anyFailed)
            setShowFailureSheet(true);
        startScan(m_currentScanType);
    });
}

void CleaningViewModel::toggleSelection(const QUuid& id)
{
    const int row = m_items.rowOf(id);
    if (row < 0)
        return;
    // Flips the flag on this one row only; the totals are then summed again from the whole list.
    m_items.setSelected(row, !m_items.items()[static_cast<std::size_t>(row)].isSelected);
    recalculateTotals();
}

void CleaningViewModel::toggleSelection(const QString& id)
{
    toggleSelection(QUuid::fromString(id));
}

void CleaningViewModel::toggleAll()
{
    const auto& items = m_items.items();
    // If any item is unselected, all become selected; only a fully selected list is cleared. An
    // empty list gives false, so nothing changes.
    const bool someUnselected = std::any_of(items.begin(), items.end(), [](const auto& i) { return !i.isSelected; });
    m_items.setAllSelected(someUnselected);
    recalculateTotals();
}

void CleaningViewModel::recalculateTotals()
{
    qint64 total = 0;
    qint64 selected = 0;
    for (const auto& item : m_items.items()) {
        total += item.size;
        if (item.isSelected)
            selected += item.size;
    }
    m_totalSize = total;
    m_selectedSize = selected;
    // Sent even when the sums are unchanged. categorySizes shares this signal, so its list is
    // rebuilt too.
    emit totalsChanged();
}

void CleaningViewModel::setSelectedItemForChat(std::optional<CleanableItem> item)
{
    m_selectedItemForChat = std::move(item);
    emit selectedItemForChatChanged();
}

void CleaningViewModel::setSelectedItemForChat(const QString& id)
{
    // An empty id skips the lookup and clears the selection.
    const int row = id.isEmpty() ? -1 : m_items.rowOf(QUuid::fromString(id));
    if (row < 0)
        setSelectedItemForChat(std::nullopt);
    else
        setSelectedItemForChat(m_items.items()[static_cast<std::size_t>(row)]);
}

QVariant CleaningViewModel::selectedItemForChatValue() const
{
    return m_selectedItemForChat ? QVariant::fromValue(*m_selectedItemForChat) : QVariant();
}

QVariantList CleaningViewModel::deletionFailuresList() const
{
    QVariantList out;
    for (const auto& f : m_deletionFailures)
        out.append(QVariant::fromValue(f));
    return out;
}

QVariantList CleaningViewModel::categorySizes() const
{
    QVariantList out;
    // Categories are walked in kCleanCategoryCases order, and for each one the whole item list is
    // scanned. A category with no items adds no entry.
    for (const auto& c : kCleanCategoryCases) {
        qint64 size = 0;
        bool any = false;
        for (const auto& item : m_items.items()) {
            if (item.category == c.value) {
                size += item.size;
                any = true;
            }
        }
        if (any) {
            out.append(QVariantMap{{"category", QString::fromUtf16(c.raw)},
                                   {"icon", categoryIcon(c.value)},
                                   {"size", QVariant::fromValue<qint64>(size)}});
        }
    }
    return out;
}

QStringList CleaningViewModel::scanFolders(ScanType type) const
{
    const CleaningPaths& paths = m_cleaner->paths();
    const std::filesystem::path skipped = paths.machineWideLogFolder();
    // Trailing slashes are trimmed so prefixes compare equally: "/home/u/" becomes "/home/u". A
    // lone "/" keeps its one character.
    QString home = QString::fromStdString(currentHomeDirectory().lexically_normal().native());
    while (home.size() > 1 && home.endsWith(QLatin1Char('/')))
        home.chop(1);
    QStringList out;
    for (const CleanCategory category : scanTypeCategories(type)) {
        for (const std::filesystem::path& folder : categoryFolders(paths, category)) {
            std::error_code ec;
            // An error from is_directory counts as not a directory, so that folder is skipped.
            if (folder == skipped || !std::filesystem::is_directory(folder, ec))
                continue;
            QString text = QString::fromStdString(folder.lexically_normal().native());
            while (text.size() > 1 && text.endsWith(QLatin1Char('/')))
                text.chop(1);
            // Requiring home plus "/" keeps "/home/u2" from matching "/home/u". For example,
            // "/home/u/.cache" becomes "~/.cache". A home of "/" is never shortened.
            if (!home.isEmpty() && home != QLatin1String("/")
                && (text == home || text.startsWith(home + QLatin1Char('/'))))
                text = QLatin1Char('~') + text.mid(home.size());
            // A folder named by several categories is listed once, where it first appears.
            if (!out.contains(text))
                out << text;
        }
    }
    return out;
}

} // namespace velmora
