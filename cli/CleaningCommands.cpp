// velmora-cli scan / clean: the Cleaning scan and deletion without a window.

#include "CommandParser.h"
#include "Commands.h"

#include "cleaning/CleaningFileSystem.h"
#include "cleaning/CleaningMessages.h"
#include "cleaning/ExclusionStore.h"
#include "cleaning/FileSizeFormat.h"
#include "machine/Machine.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <unistd.h>
#include <variant>

namespace velmora::cli {

namespace {

// The flags shared by scan and clean; an absent flag leaves its default here (every scan type,
// nothing on). dryRun and yes stay false for scan, since parseOptions sets them only for a clean.
struct Options {
    ScanType type = ScanType::all;
    bool json = false;
    bool dryRun = false;
    bool yes = false;
    bool showExcluded = false;
    // `clean --select PATH…`: exactly these listed items are deleted, whatever starts selected.
    std::vector<std::filesystem::path> select;
};

// The bytes of argument `index` of `args` (a tail of the process's arguments) as the shell gave
// them, without its first `skip` characters (ASCII ones, such as "--select="): a file name that is
// not valid UTF-8 survives, which the decoded text does not.
std::string rawArgument(const QStringList& args, int index, int skip)
{
    const QStringList all = QCoreApplication::arguments();
    // Maps the index within the tail `args` to its place in the full argument list: with 5
    // arguments in all and a tail of 3, index 1 is at 5 - 3 + 1 = 3.
    const int at = static_cast<int>(all.size()) - static_cast<int>(args.size()) + index;
    // The kernel's own copy of the arguments, separated by NUL bytes, still in the bytes the shell
    // passed.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::vector<std::string> raw;
    for (std::string part; std::getline(in, part, '\0');)
        raw.push_back(part);
    // The raw bytes are used only when the counts agree and that word, decoded, equals the word Qt
    // has; any other case falls back to re-encoding Qt's text.
    if (raw.size() == static_cast<std::size_t>(all.size()) && at >= 0 && at < static_cast<int>(raw.size()) &&
        QString::fromLocal8Bit(raw[static_cast<std::size_t>(at)]) == args[index])
        return raw[static_cast<std::size_t>(at)].substr(static_cast<std::size_t>(skip));
    // Fallback: Qt's decoded text encoded back with the local 8-bit codec, which can differ from
    // the given bytes when they were not valid in that encoding.
    const QByteArray bytes = args[index].mid(skip).toLocal8Bit();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// A path argument: its bytes, or a `file://` URI (as `pathUri` in the JSON output) decoded to them.
std::filesystem::path pathArgument(const QStringList& args, int index, int skip = 0)
{
    std::string text = rawArgument(args, index, skip);
    if (text.rfind("file://", 0) != 0)
        return text;
    const QByteArray decoded = QByteArray::fromPercentEncoding(QByteArray::fromStdString(text.substr(7)));
    return std::string(decoded.constData(), static_cast<std::size_t>(decoded.size()));
}

// The case names in the order of kScanTypeCaseNames, for the TYPE list in the help epilogue.
QStringList scanTypeNames()
{
    QStringList names;
    for (const auto& c : kScanTypeCaseNames)
        names << QString::fromUtf16(c.raw);
    return names;
}

// Parses the flags a command allows; the exit code instead when it is done (help, usage error).
std::variant<Options, int> parseOptions(const QStringList& args, bool forClean)
{
    CommandParser parser(forClean ? QStringLiteral("clean") : QStringLiteral("scan"));
    parser.addValue(QStringLiteral("type"), QStringLiteral("TYPE"), QStringLiteral("The scan type (default all)."),
                    QStringLiteral("--type needs a scan type"));
    parser.addFlag(QStringLiteral("json"), QStringLiteral("Print the result as JSON."));
    // A clean lists no excluded paths, but has always taken the flag along with the scan's.
    parser.addFlag(QStringLiteral("show-excluded"), QStringLiteral("Also list the \"Never clean\" paths."), forClean);
    if (forClean) {
        parser.addFlag(QStringLiteral("dry-run"), QStringLiteral("Only list what would be deleted."));
        parser.addFlag(QStringLiteral("yes"), QStringLiteral("Delete without asking (needed when standard input is not a terminal)."));
        parser.addList(QStringLiteral("select"), QStringLiteral("PATH..."),
                       QStringLiteral("Delete exactly these items of the scan's list (the words up to the next option), "
                                      "whatever starts selected; nothing if one is not listed."),
                       QStringLiteral("--select needs one or more PATHs"));
    }
    parser.setEpilogue(listedNames(QStringLiteral("TYPE is a scan type's case name or its title (\"Quick Clean\")"), scanTypeNames()) +
                       QStringLiteral("On Linux only caches, logs and trash start selected; your own files (Downloads, Large Files,\n"
                                      "Old Files) are deleted only when chosen with --select. A PATH may be a file:// URI (pathUri).\n"));
    // parse gives an exit code when it printed help or a usage error, and no value when the
    // command should go on.
    if (const auto done = parser.parse(args))
        return *done;
    // Neither scan nor clean takes a positional word, so any left over is a usage error.
    if (!parser.arguments().isEmpty())
        return parser.usageError(QStringLiteral("unexpected argument '%1'").arg(parser.arguments().first()));

    Options options;
    options.json = parser.isSet(QStringLiteral("json"));
    options.showExcluded = parser.isSet(QStringLiteral("show-excluded"));
    options.dryRun = forClean && parser.isSet(QStringLiteral("dry-run"));
    options.yes = forClean && parser.isSet(QStringLiteral("yes"));
    // The last --type counts; each given must name a scan type.
    for (const QString& typeText : parser.values(QStringLiteral("type"))) {
        // A case name is tried first, then a title through scanTypeFrom: "quickClean" and "Quick
        // Clean" both resolve.
        auto type = fromRawValue(kScanTypeCaseNames, typeText);
        if (!type)
            type = scanTypeFrom(typeText);
        if (!type)
            return parser.usageError(QStringLiteral("unknown scan type '%1'").arg(typeText));
        options.type = *type;
    }
    if (forClean) {
        // Each position gives the argument's index in `args` and how many leading characters to
        // drop: 9 for "--select=/a", 0 for a word that follows --select.
        for (const CommandParser::Position& at : parser.listPositions())
            options.select.push_back(pathArgument(args, at.index, at.skip));
    }
    return options;
}

// Writes the text as UTF-8 to standard output, adding no line feed.
void out(const QString& text)
{
    std::fputs(text.toUtf8().constData(), stdout);
}

// One scan's items with its messages and totals. scan() sums the totals from the items; a clean
// with --select recomputes selectedSize and selectedCount after choosing its own items.
struct ScanOutcome {
    ScanResult result;
    std::optional<QString> permissionWarning;
    std::optional<QString> errorMessage;
    std::int64_t totalSize = 0;
    std::int64_t selectedSize = 0;
    std::size_t selectedCount = 0;
};

ScanOutcome scan(const Machine& machine, ScanType type)
{
    CleaningFileSystem& cleaner = machine.files();
    // The current "Never clean" list is handed to the cleaner before every scan.
    cleaner.setExclusions(machine.exclusions().paths());
    // Progress is drawn only when standard error is a terminal, so redirected output gets no
    // carriage-return lines.
    const bool terminal = isatty(STDERR_FILENO);
    const QByteArray title = rawValue(type).toUtf8();
    std::optional<QString> warning;
    ScanOutcome outcome;
    outcome.result = cleaner.runScan(
        type,
        [&](const ScanProgress& progress) {
            if (terminal)
                std::fprintf(stderr, "\rScanning %s... %d%%", title.constData(), static_cast<int>(progress.fraction * 100));
        },
        [&](const QString& text) { warning = warning ? *warning + QLatin1Char('\n') + text : text; });
    if (terminal)
        std::fputs("\r\033[K", stderr);
    outcome.permissionWarning = finalPermissionWarning(warning, outcome.result.downloadsAccessLine);
    outcome.errorMessage = emptyScanMessage(type, outcome.result.items.empty(), outcome.result.downloadsNeedsAccess);
    // Totals over every listed item, and separately over those that start selected.
    for (const auto& item : outcome.result.items) {
        outcome.totalSize += item.size;
        if (item.isSelected) {
            outcome.selectedSize += item.size;
            ++outcome.selectedCount;
        }
    }
    return outcome;
}

QJsonValue optionalText(const std::optional<QString>& text)
{
    // An absent text becomes JSON null, so the key is present in every output.
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

QJsonArray itemsJson(const std::vector<CleanableItem>& items)
{
    QJsonArray array;
    for (const auto& item : items)
        array.append(item.toJson());
    return array;
}

void printJson(const QJsonObject& object)
{
    out(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented)));
}

// A name as one line of text: control characters (a line feed in a file name) are escaped so a
// name cannot forge lines of the listing.
QString printable(const QString& text)
{
    // Each control character becomes a four-character escape: "a\nb" prints as "a\x0ab", and DEL
    // as "\x7f".
    QString outText;
    outText.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            outText += QStringLiteral("\\x%1").arg(static_cast<uint>(c.unicode()), 2, 16, QLatin1Char('0'));
        else
            outText += c;
    }
    return outText;
}

void printItems(const ScanOutcome& outcome)
{
    // "[x]" marks what "clean" deletes; "[ ]" what it leaves unless selected in the window.
    for (const auto& item : outcome.result.items) {
        // Size is right-aligned in 10 columns and the category left-aligned in 12, so the path
        // column lines up.
        QString line = QStringLiteral("%1 %2  %3  %4")
                           .arg(item.isSelected ? QStringLiteral("[x]") : QStringLiteral("[ ]"))
                           .arg(formatFileSize(item.size), 10)
                           .arg(rawValue(item.category), -12)
                           .arg(printable(item.displayPath()));
        if (!item.label.isEmpty())
            line += QStringLiteral("  (%1)").arg(printable(item.label));
        if (item.isDuplicate)
            line += QStringLiteral("  [duplicate %1%2]")
                        .arg(item.duplicateGroup.value_or(QString()))
                        .arg(item.isKeptCopy ? QStringLiteral(", Original — kept") : QString());
        out(line + QLatin1Char('\n'));
    }
    // Each size is printed both formatted and as an exact byte count.
    out(QStringLiteral("%1 items, %2 (%3 bytes); %4 selected, %5 (%6 bytes)\n")
            .arg(outcome.result.items.size())
            .arg(formatFileSize(outcome.totalSize))
            .arg(outcome.totalSize)
            .arg(outcome.selectedCount)
            .arg(formatFileSize(outcome.selectedSize))
            .arg(outcome.selectedSize));
    if (outcome.permissionWarning)
        out(*outcome.permissionWarning + QLatin1Char('\n'));
    if (outcome.errorMessage)
        out(*outcome.errorMessage + QLatin1Char('\n'));
    // The access flag and the unreadable count end every text listing, whether or not they are
    // set.
    out(QStringLiteral("downloadsNeedsAccess: %1\n").arg(outcome.result.downloadsNeedsAccess ? "true" : "false"));
    out(QStringLiteral("unreadableEntries: %1\n").arg(outcome.result.unreadableEntries));
}

// The keys that scan and clean share; clean adds dryRun, freedSize and failures to this object.
QJsonObject scanJson(ScanType type, const ScanOutcome& outcome)
{
    return QJsonObject{
        {"scanType", rawValue(type)},
        {"items", itemsJson(outcome.result.items)},
        {"totalSize", static_cast<qint64>(outcome.totalSize)},
        {"selectedSize", static_cast<qint64>(outcome.selectedSize)},
        {"permissionWarning", optionalText(outcome.permissionWarning)},
        {"downloadsNeedsAccess", outcome.result.downloadsNeedsAccess},
        // Entries the scan could not read: their bytes are in no total.
        {"unreadableEntries", outcome.result.unreadableEntries},
    };
}

// With --yes it passes at once. Without a terminal on standard input it sets `refused` rather than
// wait for input; otherwise only the exact answer "yes" passes, so "y", "YES" or end of input
// decline.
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
                 formatFileSize(outcome.selectedSize).toUtf8().constData(), outcome.selectedCount);
    std::string answer;
    std::getline(std::cin, answer);
    return answer == "yes";
}

} // namespace

int runScanCommand(const Machine& machine, const QStringList& args)
{
    const auto parsed = parseOptions(args, false);
    if (const int* exitCode = std::get_if<int>(&parsed))
        return *exitCode;
    const Options* options = &std::get<Options>(parsed);
    const ScanOutcome outcome = scan(machine, options->type);
    // The list is read again here for --show-excluded.
    const std::vector<std::filesystem::path> excluded = machine.exclusions().paths();
    if (options->json) {
        QJsonObject object = scanJson(options->type, outcome);
        if (options->showExcluded) {
            QJsonArray list;
            for (const auto& p : excluded)
                list.append(displayText(p));
            object.insert("excluded", list);
        }
        printJson(object);
    } else {
        out(QStringLiteral("Scan: %1\n").arg(rawValue(options->type)));
        printItems(outcome);
        if (options->showExcluded) {
            out(QStringLiteral("Excluded (%1):\n").arg(excluded.size()));
            for (const auto& p : excluded)
                out(QStringLiteral("  %1\n").arg(printable(displayText(p))));
        }
    }
    // A scan that listed nothing or printed a message still exits 0.
    return 0;
}

int runCleanCommand(const Machine& machine, const QStringList& args)
{
    const auto parsed = parseOptions(args, true);
    if (const int* exitCode = std::get_if<int>(&parsed))
        return *exitCode;
    const Options* options = &std::get<Options>(parsed);
    CleaningFileSystem& cleaner = machine.files();
    ScanOutcome outcome = scan(machine, options->type);
    if (!options->select.empty()) {
        // Chosen by the user: exactly these items, each of which the scan must have listed.
        std::vector<std::filesystem::path> wanted;
        for (const auto& p : options->select)
            wanted.push_back(resolvedPath(std::filesystem::absolute(p)));
        // found[i] records whether wanted[i] matched some item, so an unmatched path can be named.
        std::vector<bool> found(wanted.size(), false);
        outcome.selectedSize = 0;
        outcome.selectedCount = 0;
        for (auto& item : outcome.result.items) {
            const auto it = std::find(wanted.begin(), wanted.end(), resolvedPath(item.path));
            // Every item's selection is overwritten, so what the scan started selected no longer
            // counts.
            item.isSelected = it != wanted.end();
            if (item.isSelected) {
                found[static_cast<std::size_t>(it - wanted.begin())] = true;
                outcome.selectedSize += item.size;
                ++outcome.selectedCount;
            }
        }
        // One wanted path missing from the scan stops the clean before anything is deleted, with
        // exit code 1.
        for (std::size_t i = 0; i < wanted.size(); ++i) {
            if (!found[i]) {
                std::fprintf(stderr, "velmora-cli: not listed by a %s scan, so not deleted: %s\nNothing deleted.\n",
                             qUtf8Printable(rawValue(options->type)), qUtf8Printable(printable(displayText(options->select[i]))));
                return 1;
            }
        }
    }

    // A dry run, or a clean with nothing selected, prints the list and exits 0 without asking.
    if (options->dryRun || outcome.selectedCount == 0) {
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
        // No terminal and no --yes is a usage error (exit 2); a declined prompt deletes nothing
        // and exits 0.
        if (refused)
            return usageError(QStringLiteral("clean"), QStringLiteral("clean deletes files for good: confirm with --yes (standard input is not a terminal)"));
        std::fputs("Nothing deleted.\n", stderr);
        return 0;
    }

    // What the scan refused or skipped (a bad XDG setting, an unreadable folder) is said before
    // anything goes, as `scan` and `--dry-run` say it; JSON carries it as permissionWarning.
    if (!options->json && outcome.permissionWarning)
        std::fprintf(stderr, "%s\n", qUtf8Printable(*outcome.permissionWarning));

    // The progress line counts callbacks against selectedCount.
    const bool terminal = isatty(STDERR_FILENO);
    std::int64_t freed = 0;
    std::size_t deleted = 0;
    QJsonArray failures;
    std::vector<QString> failureLines;
    // Exactly what the window would delete with the selection untouched: the selected items,
    // one copy of every duplicate group kept.
    std::size_t done = 0;
    cleaner.deleteSelected(outcome.result.items, [&](const CleanableItem& item, const std::optional<DeletionError>& error,
                                                     std::int64_t freedBytes) {
        ++done;
        if (terminal)
            std::fprintf(stderr, "\rDeleting %zu/%zu...", done, outcome.selectedCount);
        if (error) {
            const QString reason = CleaningFileSystem::deletionReason(*error);
            failures.append(DeletionFailure::of(item, reason).toJson());
            failureLines.push_back(QStringLiteral("failed: %1: %2").arg(printable(item.displayPath()), reason));
        } else {
            // Only deletions without an error add to the freed bytes and the deleted count.
            freed += freedBytes;
            ++deleted;
        }
        return true;
    });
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
                .arg(outcome.selectedCount)
                .arg(formatFileSize(freed))
                .arg(freed));
        for (const QString& line : failureLines)
            out(line + QLatin1Char('\n'));
    }
    // Exit code 1 as soon as one item failed, even if others were deleted.
    return failures.isEmpty() ? 0 : 1;
}

int runExcludeCommand(const Machine& machine, const QStringList& args, bool exclude)
{
    const QString command = exclude ? QStringLiteral("exclude") : QStringLiteral("include");
    CommandParser parser(command);
    parser.addArgument(QStringLiteral("PATH"),
                       exclude ? QStringLiteral("A file or folder; stored with its links resolved, and only if it exists.")
                               : QStringLiteral("A path on the \"Never clean this\" list."),
                       QStringLiteral("PATH"));
    parser.setEpilogue(QStringLiteral("A PATH may be a file:// URI (pathUri in the JSON of scan).\n"));
    if (const auto done = parser.parse(args))
        return *done;
    // Exactly one PATH; none or several is a usage error.
    if (parser.arguments().size() != 1)
        return parser.usageError(QStringLiteral("%1 needs one PATH").arg(command));
    // The argument's index in `args` lets pathArgument recover the raw bytes of the path.
    const std::filesystem::path path = pathArgument(args, parser.argumentIndexes().front());
    // Failures name the path as given; successes name what the store reports in change.stored.
    const QString given = printable(displayText(path));
    ExclusionStore store = machine.exclusions();
    const ExclusionStore::Change change = exclude ? store.add(path) : store.remove(path);
    const QString stored = printable(displayText(change.stored));
    // Prints the message to standard error and gives exit code 1.
    auto fail = [](const QString& message) {
        std::fprintf(stderr, "velmora-cli: %s\n", qUtf8Printable(message));
        return 1;
    };
    using R = ExclusionStore::Result;
    switch (change.result) {
    case R::added:
        out(QStringLiteral("Never clean: %1\n").arg(stored));
        return 0;
    case R::alreadyThere:
        out(QStringLiteral("Already excluded: %1\n").arg(stored));
        return 0;
    case R::removed:
        out(QStringLiteral("Cleanable again: %1\n").arg(stored));
        return 0;
    case R::notThere:
        return fail(QStringLiteral("not in the excluded list: %1").arg(given));
    case R::missingPath:
        return fail(QStringLiteral("%1 does not exist; nothing stored").arg(given));
    case R::literalTilde:
        return fail(QStringLiteral("%1 starts with a literal '~' (quoted, so the shell did not expand it); "
                                   "give the full path; nothing stored")
                        .arg(given));
    case R::notWritten:
        return fail(QStringLiteral("cannot write the settings file %1; nothing changed").arg(store.file()));
    }
    // Reached only for a result that none of the cases above handles.
    return 1;
}

} // namespace velmora::cli
