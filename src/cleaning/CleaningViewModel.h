#pragma once

// The state of the Cleaning mode. Scans and deletion runs work off the GUI thread; what they
// report is applied here on the GUI thread in the order it happened, and a released view model
// receives nothing. Fields are read by the screens; operations are called by them.

#include "cleaning/CleaningFileSystem.h"
#include "cleaning/CleaningItemListModel.h"
#include "cleaning/ExclusionStore.h"
#include "core/BackgroundTask.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace velmora {

class CleaningViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the main window")
    Q_PROPERTY(velmora::CleaningItemListModel* cleanableItems READ itemModel CONSTANT)
    // Byte counts reach QML as numbers (a JavaScript number holds them exactly up to 2^53).
    Q_PROPERTY(double totalSize READ totalSize NOTIFY totalsChanged)
    Q_PROPERTY(double selectedSize READ selectedSize NOTIFY totalsChanged)
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY isScanningChanged)
    Q_PROPERTY(bool isCleaning READ isCleaning NOTIFY isCleaningChanged)
    Q_PROPERTY(double cleaningProgress READ cleaningProgress NOTIFY cleaningProgressChanged)
    Q_PROPERTY(double scanningProgress READ scanningProgress NOTIFY scanningProgressChanged)
    // Entries the running scan has looked at so far.
    Q_PROPERTY(qint64 itemsScanned READ itemsScanned NOTIFY itemsScannedChanged)
    Q_PROPERTY(QDateTime lastCleaned READ lastCleaned NOTIFY lastCleanedChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)
    Q_PROPERTY(double cleanedSize READ cleanedSize NOTIFY cleanedSizeChanged)
    Q_PROPERTY(QString permissionWarning READ permissionWarningText NOTIFY permissionWarningChanged)
    Q_PROPERTY(velmora::ScanTypes::ScanType currentScanType READ currentScanType NOTIFY currentScanTypeChanged)
    Q_PROPERTY(QVariant selectedItemForChat READ selectedItemForChatValue NOTIFY selectedItemForChatChanged)
    Q_PROPERTY(QVariantList deletionFailures READ deletionFailuresList NOTIFY deletionFailuresChanged)
    Q_PROPERTY(bool showFailureSheet READ showFailureSheet WRITE setShowFailureSheet NOTIFY showFailureSheetChanged)
    // Per category with at least one item, in category order: {category, icon, size}.
    Q_PROPERTY(QVariantList categorySizes READ categorySizes NOTIFY totalsChanged)
    // The "Never clean this" paths, as text, in the order they were added.
    Q_PROPERTY(QStringList excludedPaths READ excludedPathTexts NOTIFY excludedPathsChanged)

public:
    explicit CleaningViewModel(std::shared_ptr<CleaningFileSystem> cleaner, QObject* parent = nullptr);
    ~CleaningViewModel() override;

    CleaningItemListModel* itemModel() { return &m_items; }
    const std::vector<CleanableItem>& cleanableItems() const { return m_items.items(); }
    qint64 totalSize() const { return m_totalSize; }
    qint64 selectedSize() const { return m_selectedSize; }
    bool isScanning() const { return m_isScanning; }
    bool isCleaning() const { return m_isCleaning; }
    double cleaningProgress() const { return m_cleaningProgress; }
    double scanningProgress() const { return m_scanningProgress; }
    qint64 itemsScanned() const { return m_itemsScanned; }
    QDateTime lastCleaned() const { return m_lastCleaned; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    qint64 cleanedSize() const { return m_cleanedSize; }
    const std::optional<QString>& permissionWarning() const { return m_permissionWarning; }
    ScanType currentScanType() const { return m_currentScanType; }
    const std::optional<CleanableItem>& selectedItemForChat() const { return m_selectedItemForChat; }
    const std::vector<DeletionFailure>& deletionFailures() const { return m_deletionFailures; }
    bool showFailureSheet() const { return m_showFailureSheet; }
    void setShowFailureSheet(bool show);
    CleaningFileSystem& cleaner() { return *m_cleaner; }

    void toggleSelection(const QUuid& id);
    void setSelectedItemForChat(std::optional<CleanableItem> item);

    // A value outside the enumeration (QML passes plain numbers) starts nothing.
    Q_INVOKABLE void startScan(velmora::ScanTypes::ScanType type);
    // Stops the running scan: it reports nothing more and the list stays empty.
    Q_INVOKABLE void cancelScan();
    // For the screens: items by id text.
    Q_INVOKABLE void cleanSelected();
    Q_INVOKABLE void toggleSelection(const QString& id);
    Q_INVOKABLE void toggleAll();
    Q_INVOKABLE void recalculateTotals();
    // Sets selectedItemForChat to the item with this id; an empty or unknown id clears it.
    Q_INVOKABLE void setSelectedItemForChat(const QString& id);
    // "Never clean this": remembers the item's path for every later scan and takes it off the list.
    Q_INVOKABLE void excludeItem(const QString& id);
    // Undoes an exclusion (by its place in `excludedPaths`); the next scan lists the path again.
    Q_INVOKABLE void includeExcluded(int index);
    QStringList excludedPathTexts() const;
    // The folders a scan of `type` looks in, in scan order, as the scanner's platform paths name
    // them today: only those that exist, the home written as "~", the machine-wide log folder
    // (which the scan never enters) left out.
    Q_INVOKABLE QStringList scanFolders(velmora::ScanTypes::ScanType type) const;
    const std::vector<std::filesystem::path>& excludedPaths() const { return m_excluded; }
    // Where the exclusions are kept (tests use their own file).
    void setExclusionStore(ExclusionStore store);

signals:
    void excludedPathsChanged();
    void totalsChanged();
    void isScanningChanged();
    void isCleaningChanged();
    void cleaningProgressChanged();
    void scanningProgressChanged();
    void itemsScannedChanged();
    void lastCleanedChanged();
    void errorMessageChanged();
    void cleanedSizeChanged();
    void permissionWarningChanged();
    void currentScanTypeChanged();
    void selectedItemForChatChanged();
    void deletionFailuresChanged();
    void showFailureSheetChanged();

private:
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }
    QString permissionWarningText() const { return m_permissionWarning.value_or(QString()); }
    QVariant selectedItemForChatValue() const;
    QVariantList deletionFailuresList() const;
    QVariantList categorySizes() const;

    void setScanning(bool v);
    void setCleaning(bool v);
    void setScanningProgress(double v);
    void setItemsScanned(qint64 v);
    void setCleaningProgress(double v);
    void setCleanedSize(qint64 v);
    void setErrorMessage(std::optional<QString> v);
    void setPermissionWarning(std::optional<QString> v);

    void finishScan(ScanType type, ScanResult result);
    void finishCleaning(std::vector<DeletionFailure> failures);

    std::shared_ptr<CleaningFileSystem> m_cleaner;
    CleaningItemListModel m_items;
    qint64 m_totalSize = 0;
    qint64 m_selectedSize = 0;
    bool m_isScanning = false;
    bool m_isCleaning = false;
    double m_cleaningProgress = 0;
    double m_scanningProgress = 0;
    qint64 m_itemsScanned = 0;
    QDateTime m_lastCleaned;
    std::optional<QString> m_errorMessage;
    qint64 m_cleanedSize = 0;
    std::optional<QString> m_permissionWarning;
    ScanType m_currentScanType = ScanType::all;
    std::optional<CleanableItem> m_selectedItemForChat;
    std::vector<DeletionFailure> m_deletionFailures;
    bool m_showFailureSheet = false;
    ExclusionStore m_exclusionStore;
    std::vector<std::filesystem::path> m_excluded;
    // The running scan and deletion run; both stop when this view model goes away.
    BackgroundTask m_scanTask;
    BackgroundTask m_cleanTask;
    QTimer m_scanSettle;
};

} // namespace velmora
