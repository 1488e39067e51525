#include "cleaning/GeneralScanChatViewModel.h"

#include "cleaning/CleaningViewModel.h"
#include "cleaning/FileAnalysisTool.h"
#include "cleaning/FileChatViewModel.h"
#include "cleaning/FileSizeFormat.h"

#include <QMap>
#include <QStringList>
#include <algorithm>

namespace velmora {

namespace {

struct Breakdown {
    QStringList lines;
    int categories = 0;
};

Breakdown breakdownOf(const std::vector<CleanableItem>& items)
{
    QMap<QString, std::pair<qint64, std::int64_t>> byCategory; // count, summed size
    for (const CleanableItem& item : items) {
        auto& entry = byCategory[rawValue(item.category)];
        entry.first += 1;
        entry.second += item.size;
    }
    Breakdown out;
    for (auto it = byCategory.cbegin(); it != byCategory.cend(); ++it)
        out.lines << QStringLiteral("  • ") + it.key() + QStringLiteral(": ") + QString::number(it.value().first)
                         + QStringLiteral(" items, ") + formatFileSize(it.value().second);
    std::sort(out.lines.begin(), out.lines.end());
    out.categories = static_cast<int>(byCategory.size());
    return out;
}

} // namespace

QString generalScanChatInstructions(ScanType scanType, const std::vector<CleanableItem>& items,
                                    std::int64_t totalSize)
{
    const QString title = rawValue(scanType);
    const std::size_t n = std::min<std::size_t>(items.size(), 20);
    QStringList largest;
    for (std::size_t i = 0; i < n; ++i) {
        const CleanableItem& item = items[i];
        largest << QStringLiteral("  - ") + item.displayName() + QStringLiteral(" [") + rawValue(item.category)
                       + QStringLiteral("] ") + formatFileSize(item.size) + QStringLiteral(" — ") + item.displayPath();
    }
    const auto duplicates = std::count_if(items.begin(), items.end(), [](const CleanableItem& i) { return i.isDuplicate; });
    return QStringList{
        QStringLiteral("You are an expert ") + systemNameForAdvice() + QStringLiteral(" system cleaner assistant. The user has just run a \"") + title
            + QStringLiteral("\" scan and you are here to discuss ALL of the results with them."),
        QString(),
        QStringLiteral("Scan type: ") + title,
        QStringLiteral("Scan description: ") + scanTypeDescription(scanType),
        QStringLiteral("Total items found: ") + QString::number(items.size()),
        QStringLiteral("Total reclaimable space: ") + formatFileSize(totalSize),
        QStringLiteral("Duplicate items found: ") + QString::number(duplicates),
        QString(),
        QStringLiteral("Category breakdown:"),
        breakdownOf(items).lines.join(QLatin1Char('\n')),
        QString(),
        QStringLiteral("Top ") + QString::number(n) + QStringLiteral(" largest items:"),
        largest.join(QLatin1Char('\n')),
        QString(),
        QStringLiteral("Your role:"),
        QStringLiteral("- Help the user understand what was found in this scan overall."),
        QStringLiteral("- Advise on which categories or items are safe to delete."),
        QStringLiteral("- Answer questions about specific files or categories they mention."),
        QStringLiteral("- Give general cleanup recommendations based on the scan results."),
        QStringLiteral("- You can use the analyze_file_safety tool for deeper analysis of specific files the user "
                       "asks about."),
        QStringLiteral("Be conversational, thorough, and practical."),
    }
        .join(QLatin1Char('\n'));
}

namespace {

// "1 item", "2 items".
QString counted(std::size_t count, const char* one, const char* many)
{
    return QString::number(count) + QLatin1Char(' ') + QLatin1String(count == 1 ? one : many);
}

} // namespace

QString generalScanChatGreeting(ScanType scanType, const std::vector<CleanableItem>& items, std::int64_t totalSize)
{
    return QStringLiteral("Hi! I've reviewed the **") + rawValue(scanType) + QStringLiteral("** scan results. Found **")
           + counted(items.size(), "item", "items") + QStringLiteral("** totalling **") + formatFileSize(totalSize)
           + QStringLiteral("** of reclaimable space across ")
           + counted(static_cast<std::size_t>(breakdownOf(items).categories), "category", "categories")
           + QStringLiteral(". What would you like to know? I can walk you through what's safe to "
                            "delete, explain specific categories, or help you prioritise what to clean first.");
}

SessionBrief generalScanChatBrief(ScanType scanType, const std::vector<CleanableItem>& items, std::int64_t totalSize)
{
    auto tool = std::make_shared<FileAnalysisTool>();
    std::vector<SubjectToolCall> subjectCalls;
    QStringList seen;
    for (const CleanableItem& item : items) {
        if (!seen.contains(rawValue(item.category))) {
            seen << rawValue(item.category);
            subjectCalls.push_back({tool, fileAnalysisArguments(item)});
        }
    }
    return {generalScanChatInstructions(scanType, items, totalSize), {tool}, std::move(subjectCalls)};
}

GeneralScanChatViewModel::GeneralScanChatViewModel(QObject* parent) : ChatViewModel(parent) {}

void GeneralScanChatViewModel::setUpChat(ScanType scanType, const std::vector<CleanableItem>& items,
                                         std::int64_t totalSize)
{
    setSubject({rawValue(scanType) + QStringLiteral(" — ") + counted(items.size(), "item", "items") + QStringLiteral(" · ")
                    + formatFileSize(totalSize),
                scanTypeIcon(scanType)});
    conversation().restart(generalScanChatBrief(scanType, items, totalSize));
    conversation().appendAssistant(generalScanChatGreeting(scanType, items, totalSize));
}

void GeneralScanChatViewModel::setUpChatForScanResult(QObject* cleaningViewModel)
{
    if (const auto* viewModel = qobject_cast<CleaningViewModel*>(cleaningViewModel))
        setUpChat(viewModel->currentScanType(), viewModel->cleanableItems(), viewModel->totalSize());
}

} // namespace velmora
