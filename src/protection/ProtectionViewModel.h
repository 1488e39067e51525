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
#include <QTimer>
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
    // Each checked kind's item (a ProtectionCheckItem record), keyed by its ProtectionType value.
    Q_PROPERTY(QVariantMap itemsByType READ itemsByType NOTIFY protectionChecksChanged)
    Q_PROPERTY(QVariantMap statusCounts READ statusCounts NOTIFY protectionChecksChanged)
    Q_PROPERTY(QString selectedCheckForChatId READ selectedCheckForChatId NOTIFY selectedCheckForChatChanged)
    // [{type, title, icon}] per kind, in declaration order.
    Q_PROPERTY(QVariantList allTypes READ allTypes CONSTANT)
    // The pass verifying the packaged system files that System Integrity's budget left: whether it
    // still runs here and how far it got ("Checked 23,456 of 49,416 packaged files; …").
    Q_PROPERTY(bool systemFilePassRunning READ systemFilePassRunning NOTIFY systemFilePassChanged)
    Q_PROPERTY(QString systemFilePassText READ systemFilePassText NOTIFY systemFilePassChanged)
    // What goes on in the background after a kind's check returned, keyed by its ProtectionType value.
    Q_PROPERTY(QVariantMap backgroundWork READ backgroundWork NOTIFY systemFilePassChanged)
public:
    // Runs one check to its end; called on a background thread.
    using CheckRunner = std::function<ProtectionCheckResult(ProtectionType)>;
    // How far the background pass over system files got; nothing when none was started.
    using SystemFilePassReader = std::function<std::optional<SystemFilePassProgress>()>;
    // How often a running pass is asked how far it got.
    static constexpr std::chrono::milliseconds kSystemFilePassInterval{1000};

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

    void setSystemFilePassReader(SystemFilePassReader reader) { m_passReader = std::move(reader); }
    // Asks the pass a System Integrity result left running how far it got (a timer does so every
    // kSystemFilePassInterval); once it ended, checks System Integrity again so the result covers
    // what it verified.
    void followSystemFilePass();
    bool systemFilePassRunning() const { return m_pass.running; }
    QString systemFilePassText() const;
    QVariantMap backgroundWork() const;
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
    void systemFilePassChanged();

private:
    // Starts a check; `scanCheck` is the user's (or the overview's) request, the refresh after a
    // background pass calls this directly.
    void startCheck(ProtectionType type);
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

    SystemFilePassReader m_passReader;
    QTimer m_passTimer;
    SystemFilePassProgress m_pass;   // as last read while followed; `running` while followed
    bool m_followingPass = false;
    qint64 m_passFirstChecked = 0;   // its count when the result that left it was applied
    // Whether System Integrity was refreshed for a pass since the user last started it: a pass
    // that verified nothing new (a file replaced over and over) refreshes it once, not in a loop.
    bool m_passRefreshed = false;
};

} // namespace velmora
