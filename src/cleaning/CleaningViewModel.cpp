#include "cleaning/CleaningViewModel.h"

#include "cleaning/CleaningMessages.h"
#include "cleaning/FileSizeFormat.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace velmora {

namespace {

constexpr int kScanSettleMs = 300;
constexpr int kCleanSettleMs = 500;

// Runs `apply` on the GUI thread after everything posted before it, unless the view model is gone
// by then. The application object is the carrier so the view model is never touched off its thread.
template <typename Apply>
void post(const QPointer<CleaningViewModel>& target, Apply apply)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app,
        [target, apply = std::move(apply)]() mutable {
            if (target)
                apply(*target);
        },
        Qt::QueuedConnection);
}

} // namespace

CleaningViewModel::CleaningViewModel(std::shared_ptr<CleaningFileSystem> cleaner, QObject* parent)
    : QObject(parent), m_cleaner(std::move(cleaner))
{
    m_excluded = m_exclusionStore.paths();
    m_cleaner->setExclusions(m_excluded);
}

void CleaningViewModel::setExclusionStore(ExclusionStore store)
{
    m_exclusionStore = std::move(store);
    m_excluded = m_exclusionStore.paths();
    m_cleaner->setExclusions(m_excluded);
    emit excludedPathsChanged();
}

void CleaningViewModel::excludeItem(const QString& id)
{
    const int row = m_items.rowOf(QUuid::fromString(id));
    if (row < 0)
        return;
    const std::filesystem::path path = m_items.items()[static_cast<std::size_t>(row)].path;
    m_exclusionStore.add(path);
    m_excluded = m_exclusionStore.paths();
    m_cleaner->setExclusions(m_excluded);
    if (m_selectedItemForChat && m_selectedItemForChat->path == path)
        setSelectedItemForChat(std::nullopt);
    m_items.removeRow(row);
    recalculateTotals();
    emit excludedPathsChanged();
}

void CleaningViewModel::includeExcluded(int index)
{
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
    for (const auto& p : m_excluded)
        out.append(displayText(p));
    return out;
}

CleaningViewModel::~CleaningViewModel()
{
    m_released->store(true);
}

void CleaningViewModel::setShowFailureSheet(bool show)
{
    if (m_showFailureSheet == show)
        return;
    m_showFailureSheet = show;
    emit showFailureSheetChanged();
}

void CleaningViewModel::setScanning(bool v)
{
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

void CleaningViewModel::startScan(const QString& scanTypeTitle)
{
    if (const auto type = scanTypeFrom(scanTypeTitle))
        startScan(*type);
}

void CleaningViewModel::startScan(ScanType type)
{
    if (m_currentScanType != type) {
        m_currentScanType = type;
        emit currentScanTypeChanged();
    }
    setScanning(true);
    setScanningProgress(0);
    m_items.setItems({});
    setErrorMessage(std::nullopt);
    setPermissionWarning(std::nullopt);

    const quint64 generation = ++m_scanGeneration;
    const QPointer<CleaningViewModel> self(this);
    std::shared_ptr<CleaningFileSystem> cleaner = m_cleaner;
    std::shared_ptr<std::atomic<bool>> released = m_released;
    (void)QtConcurrent::run([self, cleaner, released, type, generation] {
        ScanResult result = cleaner->runScan(
            type,
            [&](double progress) {
                post(self, [progress, generation](CleaningViewModel& vm) {
                    if (generation == vm.m_scanGeneration)
                        vm.setScanningProgress(progress);
                });
            },
            [&](const QString& warning) {
                post(self, [warning, generation](CleaningViewModel& vm) {
                    if (generation == vm.m_scanGeneration)
                        vm.setPermissionWarning(warning);
                });
            },
            released.get());
        auto shared = std::make_shared<ScanResult>(std::move(result));
        post(self, [generation, type, shared](CleaningViewModel& vm) { vm.finishScan(generation, type, std::move(*shared)); });
    });
}

void CleaningViewModel::finishScan(quint64 generation, ScanType type, ScanResult result)
{
    if (generation != m_scanGeneration)
        return;
    setScanningProgress(1.0);
    const bool downloadsNeedsAccess = result.downloadsNeedsAccess;
    const bool empty = result.items.empty();
    m_items.setItems(std::move(result.items));
    recalculateTotals();
    QTimer::singleShot(kScanSettleMs, this, [this, generation] {
        if (generation != m_scanGeneration)
            return;
        setScanning(false);
        setScanningProgress(0);
    });
    if (downloadsNeedsAccess)
        setPermissionWarning(finalPermissionWarning(m_permissionWarning, result.downloadsAccessLine));
    if (const auto message = emptyScanMessage(type, empty, downloadsNeedsAccess))
        setErrorMessage(message);
}

void CleaningViewModel::cleanSelected()
{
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
    const auto selectedCount = std::count_if(snapshot.begin(), snapshot.end(), [](const auto& i) { return i.isSelected; });
    const QPointer<CleaningViewModel> self(this);
    std::shared_ptr<CleaningFileSystem> cleaner = m_cleaner;
    std::shared_ptr<std::atomic<bool>> released = m_released;
    (void)QtConcurrent::run([self, cleaner, released, selectedCount, snapshot = std::move(snapshot)] {
        auto failures = std::make_shared<std::vector<DeletionFailure>>();
        std::size_t deleted = 0;
        qint64 freed = 0;
        const double count = static_cast<double>(selectedCount);
        bool stopped = false;
        cleaner->deleteSelected(snapshot, [&](const CleanableItem& item, const std::optional<DeletionError>& error) {
            if (released->load()) {
                stopped = true;
                return false;
            }
            if (error) {
                DeletionFailure failure;
                failure.itemName = item.displayName();
                failure.itemPath = item.displayPath();
                failure.reason = CleaningFileSystem::deletionReason(*error);
                failures->push_back(std::move(failure));
                return true;
            }
            ++deleted;
            freed += item.size;
            const double progress = static_cast<double>(deleted) / count;
            post(self, [progress, freed](CleaningViewModel& vm) {
                vm.setCleaningProgress(progress);
                vm.setCleanedSize(freed);
            });
            return true;
        });
        if (stopped)
            return;
        post(self, [failures](CleaningViewModel& vm) { vm.finishCleaning(std::move(*failures)); });
    });
}

void CleaningViewModel::finishCleaning(std::vector<DeletionFailure> failures)
{
    setCleaningProgress(1.0);
    m_lastCleaned = QDateTime::currentDateTime();
    emit lastCleanedChanged();
    const bool anyFailed = !failures.empty();
    m_deletionFailures = std::move(failures);
    emit deletionFailuresChanged();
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
    emit totalsChanged();
}

void CleaningViewModel::setSelectedItemForChat(std::optional<CleanableItem> item)
{
    m_selectedItemForChat = std::move(item);
    emit selectedItemForChatChanged();
}

void CleaningViewModel::setSelectedItemForChat(const QString& id)
{
    const int row = id.isEmpty() ? -1 : m_items.rowOf(QUuid::fromString(id));
    if (row < 0)
        setSelectedItemForChat(std::nullopt);
    else
        setSelectedItemForChat(m_items.items()[static_cast<std::size_t>(row)]);
}

QVariantMap CleaningViewModel::selectedItemForChatMap() const
{
    if (!m_selectedItemForChat)
        return {};
    const CleanableItem& item = *m_selectedItemForChat;
    return {
        {"id", item.id.toString(QUuid::WithoutBraces)},
        {"name", item.displayName()},
        {"path", item.displayPath()},
        {"size", QVariant::fromValue<qint64>(item.size)},
        {"category", rawValue(item.category)},
        {"isDuplicate", item.isDuplicate},
    };
}

QVariantList CleaningViewModel::deletionFailuresList() const
{
    QVariantList out;
    for (const auto& f : m_deletionFailures) {
        out.append(QVariantMap{{"id", f.id.toString(QUuid::WithoutBraces)},
                               {"itemName", f.itemName},
                               {"itemPath", f.itemPath},
                               {"reason", f.reason}});
    }
    return out;
}

QVariantList CleaningViewModel::categorySizes() const
{
    QVariantList out;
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

} // namespace velmora
