#include "CommandParser.h"
#include "Commands.h"

#include "cleaning/CleaningViewModel.h"
#include "cleaning/FileSizeFormat.h"
#include "core/AppServices.h"
#include "overview/OverviewViewModel.h"
#include "performance/PerformanceViewModel.h"
#include "platform/SystemFacts.h"
#include "protection/MachineSecurityFacts.h"
#include "protection/ProtectionViewModel.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

namespace velmora::cli {

namespace {

QJsonObject toJson(const OverviewFinding& f)
{
    QJsonObject o{{"mode", overviewModeTitle(f.mode)},  {"level", overviewLevelText(f.level)}, {"needsAttention", f.needsAttention},
                  {"title", f.title},                    {"reason", f.reason},                  {"target", f.target},
                  {"details", QJsonArray::fromStringList(f.details)}};
    if (f.mode == OverviewMode::cleaning)
        o.insert("bytes", qint64(f.bytes));
    return o;
}

} // namespace

int runOverviewCommand(const QStringList& args)
{
    CommandParser parser(QStringLiteral("overview"));
    parser.addFlag(QStringLiteral("json"), QStringLiteral("Print the headline and the findings as JSON."));
    parser.setUnknownOptionMessage(QStringLiteral("unknown argument '%1'"));
    parser.setEpilogue(QStringLiteral("Runs a Quick Clean scan, every metric and every check at once.\n"
                                      "Exit status: 0 nothing needs attention, 1 something does, 2 wrong usage.\n"));
    if (const auto done = parser.parse(args))
        return *done;
    if (!parser.arguments().isEmpty())
        return parser.usageError(QStringLiteral("unknown argument '%1'").arg(parser.arguments().first()));
    const bool json = parser.isSet(QStringLiteral("json"));

    // The same three view models and the same overview as the window, on this machine's ports
    // unless a factory was installed (as the window's tests do).
    const AppServices& services = AppServices::instance();
    QObject owner;
    auto* cleaning = services.cleaningViewModel ? qobject_cast<CleaningViewModel*>(services.cleaningViewModel(&owner))
                                                : new CleaningViewModel(CleaningFileSystem::shared(), &owner);
    auto* performance = services.performanceViewModel
                            ? qobject_cast<PerformanceViewModel*>(services.performanceViewModel(&owner))
                            : new PerformanceViewModel(PerformanceViewModel::collectorFor(makeMachineSystemFacts()), &owner);
    auto* protection = services.protectionViewModel ? qobject_cast<ProtectionViewModel*>(services.protectionViewModel(&owner))
                                                    : new ProtectionViewModel(makeMachineSecurityFacts(), &owner);
    OverviewViewModel overview(cleaning, performance, protection);

    QEventLoop loop;
    QObject::connect(&overview, &OverviewViewModel::finished, &loop, &QEventLoop::quit);
    overview.checkEverything();
    if (overview.isChecking())
        loop.exec();

    const auto& findings = overview.findings();
    const int attention = overview.attentionCountValue();
    if (json) {
        QJsonArray rows;
        for (const OverviewFinding& f : findings)
            rows.append(toJson(f));
        const QJsonObject doc{{"headline", overview.headline()},
                              {"attentionCount", attention},
                              {"reclaimableBytes", qint64(overview.reclaimableBytes())},
                              {"threatLevel", overview.threatLevel()},
                              {"findings", rows}};
        std::fputs(QJsonDocument(doc).toJson(QJsonDocument::Indented).constData(), stdout);
    } else {
        QString out = overview.headline() + u'\n';
        for (const OverviewFinding& f : findings) {
            out += QStringLiteral("[%1] %2 — %3\n").arg(overviewLevelText(f.level).toUpper(), overviewModeTitle(f.mode), f.title);
            if (!f.reason.isEmpty())
                out += QStringLiteral("    ") + f.reason + u'\n';
            for (const QString& d : f.details)
                out += QStringLiteral("    • ") + d + u'\n';
        }
        std::fputs(out.toUtf8().constData(), stdout);
    }
    // For cron and monitors: 0 when nothing needs attention.
    return attention > 0 ? 1 : 0;
}

} // namespace velmora::cli
