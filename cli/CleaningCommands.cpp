// velmora-cli scan / clean: the Cleaning scan and deletion without a window.

#include "Commands.h"

#include "cleaning/CleaningFileSystem.h"
#include "cleaning/CleaningMessages.h"
#include "cleaning/FileSizeFormat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>

namespace velmora::cli {

namespace {

struct Options {
    ScanType type = ScanType::all;
    bool json = false;
    bool dryRun = false;
    bool yes = false;
};

// Parses the flags a command allows; nothing (after printing the usage error) on a bad one.
std::optional<Options> parseOptions(const QStringList& args, bool forClean, int& exitCode)
{
    Options options;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        QString typeText;
        if (arg == QLatin1String("--type")) {
            if (i + 1 >= args.size()) {
                exitCode = usageError(QStringLiteral("--type needs a scan type"));
                return std::nullopt;
            }
            typeText = args[++i];
        } else if (arg.startsWith(QLatin1String("--type="))) {
            typeText = arg.mid(7);
        } else if (arg == QLatin1String("--json")) {
            options.json = true;
            continue;
        } else if (forClean && arg == QLatin1String("--dry-run")) {
            options.dryRun = true;
            continue;
        } else if (forClean && arg == QLatin1String("--yes")) {
            options.yes = true;
            continue;
        } else {
            exitCode = usageError(QStringLiteral("unknown option '%1'").arg(arg));
            return std::nullopt;
        }
        auto type = fromRawValue(kScanTypeCaseNames, typeText);
        if (!type)
            type = scanTypeFrom(typeText);
        if (!type) {
            exitCode = usageError(QStringLiteral("unknown scan type '%1'").arg(typeText));
            return std::nullopt;
        }
        options.type = *type;
    }
    return options;
}

void out(const QString& text)
{
    std::fputs(text.toUtf8().constData(), stdout);
}

struct ScanOutcome {
    ScanResult result;
    std::optional<QString> permissionWarning;
    std::optional<QString> errorMessage;
    std::int64_t totalSize = 0;
};

ScanOutcome scan(CleaningFileSystem& cleaner, ScanType type)
{
    const bool terminal = isatty(STDERR_FILENO);
    const QByteArray title = rawValue(type).toUtf8();
    std::optional<QString> warning;
    ScanOutcome outcome;
    outcome.result = cleaner.runScan(
        type,
        [&](double progress) {
            if (terminal)
                std::fprintf(stderr, "\rScanning %s... %d%%", title.constData(), static_cast<int>(progress * 100));
        },
        [&](const QString& text) { warning = text; });
    if (terminal)
        std::fputs("\r\033[K", stderr);
    outcome.permissionWarning = finalPermissionWarning(warning, outcome.result.downloadsNeedsAccess);
    outcome.errorMessage = emptyScanMessage(type, outcome.result.items.empty(), outcome.result.downloadsNeedsAccess);
    for (const auto& item : outcome.result.items)
        outcome.totalSize += item.size;
    return outcome;
}

QJsonValue optionalText(const std::optional<QString>& text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

QJsonArray itemsJson(const std::vector<CleanableItem>& items)
{
    QJsonArray array;
    for (const auto& item : items) {
        array.append(QJsonObject{
            {"name", item.displayName()},
            {"path", item.displayPath()},
            {"size", static_cast<qint64>(item.size)},
            {"category", rawValue(item.category)},
            {"isDuplicate", item.isDuplicate},
            {"duplicateGroup", optionalText(item.duplicateGroup)},
        });
    }
    return array;
}

void printJson(const QJsonObject& object)
{
    out(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented)));
}

void printItems(const ScanOutcome& outcome)
{
    for (const auto& item : outcome.result.items) {
        QString line = QStringLiteral("%1  %2  %3").arg(formatFileSize(item.size), 10).arg(rawValue(item.category), -12).arg(item.displayPath());
        if (item.isDuplicate)
            line += QStringLiteral("  [duplicate %1]").arg(item.duplicateGroup.value_or(QString()));
        out(line + QLatin1Char('\n'));
    }
    out(QStringLiteral("%1 items, %2 (%3 bytes)\n")
            .arg(outcome.result.items.size())
            .arg(formatFileSize(outcome.totalSize))
            .arg(outcome.totalSize));
    if (outcome.permissionWarning)
        out(*outcome.permissionWarning + QLatin1Char('\n'));
    if (outcome.errorMessage)
        out(*outcome.errorMessage + QLatin1Char('\n'));
    out(QStringLiteral("downloadsNeedsAccess: %1\n").arg(outcome.result.downloadsNeedsAccess ? "true" : "false"));
}

QJsonObject scanJson(ScanType type, const ScanOutcome& outcome)
{
    return QJsonObject{
        {"scanType", rawValue(type)},
        {"items", itemsJson(outcome.result.items)},
        {"totalSize", static_cast<qint64>(outcome.totalSize)},
        {"permissionWarning", optionalText(outcome.permissionWarning)},
        {"downloadsNeedsAccess", outcome.result.downloadsNeedsAccess},
    };
}

bool confirmed(const ScanOutcome& outcome, bool yes, bool& refused)
{
    refused = false;
    if (yes)
        return true;
    if (!isatty(STDIN_FILENO)) {
        refused = true;
        return false;
    }
    std::fprintf(stderr, "Permanently delete %s in %zu items? This cannot be undone.\nType yes to continue: ",
                 formatFileSize(outcome.totalSize).toUtf8().constData(), outcome.result.items.size());
    std::string answer;
    std::getline(std::cin, answer);
    return answer == "yes";
}

} // namespace

int runScanCommand(const QStringList& args)
{
    int exitCode = 0;
    const auto options = parseOptions(args, false, exitCode);
    if (!options)
        return exitCode;
    const ScanOutcome outcome = scan(*CleaningFileSystem::shared(), options->type);
    if (options->json)
        printJson(scanJson(options->type, outcome));
    else {
        out(QStringLiteral("Scan: %1\n").arg(rawValue(options->type)));
        printItems(outcome);
    }
    return 0;
}

int runCleanCommand(const QStringList& args)
{
    int exitCode = 0;
    const auto options = parseOptions(args, true, exitCode);
    if (!options)
        return exitCode;
    CleaningFileSystem& cleaner = *CleaningFileSystem::shared();
    const ScanOutcome outcome = scan(cleaner, options->type);

    if (options->dryRun || outcome.result.items.empty()) {
        if (options->json) {
            QJsonObject object = scanJson(options->type, outcome);
            object.insert("dryRun", options->dryRun);
            object.insert("freedSize", 0);
            object.insert("failures", QJsonArray());
            printJson(object);
        } else {
            out(options->dryRun ? QStringLiteral("Would delete (dry run, nothing removed):\n")
                                : QStringLiteral("Nothing to delete.\n"));
            printItems(outcome);
        }
        return 0;
    }

    bool refused = false;
    if (!confirmed(outcome, options->yes, refused)) {
        if (refused)
            return usageError(QStringLiteral("clean deletes files for good: confirm with --yes (standard input is not a terminal)"));
        std::fputs("Nothing deleted.\n", stderr);
        return 0;
    }

    const bool terminal = isatty(STDERR_FILENO);
    std::int64_t freed = 0;
    std::size_t deleted = 0;
    QJsonArray failures;
    std::vector<QString> failureLines;
    const auto& items = outcome.result.items;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (terminal)
            std::fprintf(stderr, "\rDeleting %zu/%zu...", i + 1, items.size());
        if (const auto error = cleaner.deleteItem(items[i].path)) {
            const QString reason = CleaningFileSystem::deletionReason(*error);
            failures.append(QJsonObject{{"name", items[i].displayName()}, {"path", items[i].displayPath()}, {"reason", reason}});
            failureLines.push_back(QStringLiteral("failed: %1: %2").arg(items[i].displayPath(), reason));
        } else {
            freed += items[i].size;
            ++deleted;
        }
    }
    if (terminal)
        std::fputs("\r\033[K", stderr);

    if (options->json) {
        QJsonObject object = scanJson(options->type, outcome);
        object.insert("dryRun", false);
        object.insert("freedSize", static_cast<qint64>(freed));
        object.insert("failures", failures);
        printJson(object);
    } else {
        out(QStringLiteral("Deleted %1 of %2 items, freed %3 (%4 bytes)\n")
                .arg(deleted)
                .arg(items.size())
                .arg(formatFileSize(freed))
                .arg(freed));
        for (const QString& line : failureLines)
            out(line + QLatin1Char('\n'));
    }
    return failures.isEmpty() ? 0 : 1;
}

} // namespace velmora::cli
