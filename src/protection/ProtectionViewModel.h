#pragma once

// State of the Protection mode: the result of every check run so far (one item per kind, in the
// order of first scans), the kind started last, the overall threat level and the item the user
// wants to discuss. Lives on the GUI thread; checks run on a background pool and their results
// are applied back on the GUI thread.

#include "platform/SecurityFacts.h"
#include "protection/ProtectionListModels.h"
#include "protection/ProtectionTypes.h"

#include <QObject>
#include <QThreadPool>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <atomic>
#include <functional>
#include <memory>

namespace velmora {

class ProtectionViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the main window")
    Q_PROPERTY(QString overallThreatLevel READ overallThreatLevel NOTIFY overallThreatLevelChanged)
    Q_PROPERTY(QString currentlyScanningType READ currentlyScanningTypeTitle NOTIFY currentlyScanningTypeChanged)
    Q_PROPERTY(velmora::ProtectionCheckListModel* checks READ checks CONSTANT)
    // Each checked kind's item, keyed by its ProtectionType value.
    Q_PROPERTY(QVariantMap itemsByType READ itemsByType NOTIFY protectionChecksChanged)
    Q_PROPERTY(QVariantMap statusCounts READ statusCounts NOTIFY protectionChecksChanged)
    Q_PROPERTY(QString selectedCheckForChatId READ selectedCheckForChatId NOTIFY selectedCheckForChatChanged)
    // [{type, title, icon}] per kind, in declaration order.
    Q_PROPERTY(QVariantList allTypes READ allTypes CONSTANT)
public:
    // Runs one check to its end; called on a background thread.
    using CheckRunner = std::function<ProtectionCheckResult(ProtectionType)>;

    // Checks ask `facts`, which must be usable from several threads at once.
    explicit ProtectionViewModel(std::shared_ptr<SecurityFacts> facts, QObject* parent = nullptr);
    // `texts`: the platform's words; the machine's own when none is given.
    ProtectionViewModel(CheckRunner runner, QObject* parent = nullptr, QThreadPool* pool = nullptr, const SecurityTexts* texts = nullptr);
    ~ProtectionViewModel() override;

    const QList<ProtectionCheckItem>& protectionChecks() const { return m_checks.items(); }
    QString overallThreatLevel() const { return m_overallThreatLevel; }
    std::optional<ProtectionType> currentlyScanningType() const { return m_currentlyScanningType; }
    std::optional<ProtectionCheckItem> selectedCheckForChat() const { return m_selectedCheckForChat; }
    void setSelectedCheckForChat(std::optional<ProtectionCheckItem> item);
    // The words of the platform whose facts the checks read (information panels, chat).
    const SecurityTexts& texts() const { return *m_texts; }

    // Writes a finished check's result into the item of its kind.
    void applyCheckResult(ProtectionType type, const ProtectionCheckResult& result);
    void updateOverallThreatLevel();

    // For the screens, which name kinds by ProtectionTypes values and items by their ids. A value
    // outside the enumeration (QML passes plain numbers) starts nothing and reads as empty.
    // Starts the check of `type` unless that kind is the one being scanned.
    Q_INVOKABLE void scanCheck(velmora::ProtectionTypes::ProtectionType type);
    Q_INVOKABLE void selectCheckForChat(const QString& itemId);
    Q_INVOKABLE void clearSelectedCheckForChat();
    // The findings of the item of a kind (empty when it has none); owned by the view model.
    Q_INVOKABLE velmora::ProtectionThreatListModel* threatModel(velmora::ProtectionTypes::ProtectionType type);
    Q_INVOKABLE QString icon(velmora::ProtectionTypes::ProtectionType type) const;
    Q_INVOKABLE QString subtitle(velmora::ProtectionTypes::ProtectionType type) const;
    Q_INVOKABLE QString whatItChecks(velmora::ProtectionTypes::ProtectionType type) const;
    Q_INVOKABLE QString whyItMatters(velmora::ProtectionTypes::ProtectionType type) const;

    QString currentlyScanningTypeTitle() const;
    ProtectionCheckListModel* checks() { return &m_checks; }
    QVariantMap itemsByType() const;
    QVariantMap statusCounts() const;
    QString selectedCheckForChatId() const;
    QVariantList allTypes() const;

signals:
    void overallThreatLevelChanged();
    void currentlyScanningTypeChanged();
    void protectionChecksChanged();
    void selectedCheckForChatChanged();

private:
    void setCurrentlyScanningType(std::optional<ProtectionType> type);
    ProtectionThreatListModel* threatModelOf(ProtectionType type);

    CheckRunner m_runner;
    QThreadPool* m_pool;
    ProtectionCheckListModel m_checks;
    std::map<ProtectionType, ProtectionThreatListModel*> m_threatModels;
    QString m_overallThreatLevel = QStringLiteral("Unknown");
    std::optional<ProtectionType> m_currentlyScanningType;
    std::optional<ProtectionCheckItem> m_selectedCheckForChat;
    const SecurityTexts* m_texts;
};

} // namespace velmora
