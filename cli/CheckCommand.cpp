/*
 * Runs one protection check or every one of them, chosen by case name or title, and prints each
 * result either as indented text or as JSON. The arguments are parsed and checked first. Each
 * chosen check then runs on its own thread in a private pool, and the results are gathered in the
 * order the kinds were listed, so the output order does not depend on which check finishes first.
 * Text output escapes control characters in names, paths and details. With --json, one check
 * prints a single object and several print an array.
 */
#include "CommandParser.h"
#include "Commands.h"

#include "machine/Machine.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtConcurrent/QtConcurrentRun>
#include <cstdio>

namespace velmora::cli {

namespace {
// A kind by its case name ("malwareCheck") or its title ("Malware Check").
std::optional<ProtectionType> kindFromArgument(const QString& text)
{
    // An exact case name wins; otherwise the title lookup decides, and its empty result means the
    // word names no check.
    for (ProtectionType t : allProtectionTypes()) {
        if (text == protectionTypeCaseName(t))
            return t;
    }
    return protectionTypeFromRawValue(text);
}

QStringList caseNames()
{
    QStringList names;
    for (ProtectionType t : allProtectionTypes())
        names << protectionTypeCaseName(t);
    return names;
}

// Control characters written as \xNN (\u{NNNN} beyond Latin-1), so a file or device name cannot
// start a line of its own or drive the terminal.
QString escapeControls(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        const bool control = u < 0x20 || u == 0x7F || (u >= 0x80 && u <= 0x9F) || u == 0x2028 || u == 0x2029;
        if (!control)
            out += c;
        else if (u <= 0xFF)
            out += QStringLiteral("\\x") + QString::number(u, 16).rightJustified(2, u'0');
        else
            out += QStringLiteral("\\u{") + QString::number(u, 16) + u'}';
    }
    return out;
}

void printText(const ProtectionCheckResult& r)
{
    // Layout: a title line with the status, then the details, the extra facts and each threat
    // indented beneath it.
    QString out = rawValue(r.type) + QStringLiteral(": ") + threatStatusLabel(r.status) + u'\n';
    out += QStringLiteral("  ") + escapeControls(r.details) + u'\n';
    for (auto it = r.additionalInfo.cbegin(); it != r.additionalInfo.cend(); ++it)
        out += QStringLiteral("  ") + escapeControls(it.key()) + QStringLiteral(": ") + escapeControls(it.value()) + u'\n';
    for (const ProtectionThreatEntry& t : r.threats) {
        out += QStringLiteral("  [") + threatSeverityText(t.severity) + QStringLiteral("] ") + escapeControls(t.name) + u'\n';
        out += QStringLiteral("      ") + escapeControls(t.path) + u'\n';
        out += QStringLiteral("      ") + escapeControls(t.recommendation) + u'\n';
    }
    // The whole result is built first and written with a single call.
    std::fputs(out.toUtf8().constData(), stdout);
}
} // namespace

int runCheckCommand(const Machine& machine, const QStringList& args)
{
    CommandParser parser(QStringLiteral("check"));
    parser.addFlag(QStringLiteral("json"), QStringLiteral("Print the results as JSON (one object for one check)."));
    parser.addArgument(QStringLiteral("KIND"), QStringLiteral("The check to run; all of them when not given."),
                       QStringLiteral("[KIND|all]"));
    parser.setEpilogue(listedNames(QStringLiteral("KIND is a case name or a title (\"Malware Check\")"),
                                   caseNames()));
    if (const auto done = parser.parse(args))
        return *done;
    const bool json = parser.isSet(QStringLiteral("json"));
    // Only -h is a short option; another word with a leading dash is still no kind.
    for (const QString& word : parser.arguments()) {
        if (word.startsWith(u'-'))
            return parser.usageError(QStringLiteral("unknown option '%1'").arg(word));
    }
    // No word means every check; a second word is refused rather than ignored.
    const QString kind = parser.arguments().value(0, QStringLiteral("all"));
    if (parser.arguments().size() > 1)
        return parser.usageError(QStringLiteral("unexpected argument '%1'").arg(parser.arguments().at(1)));
    QList<ProtectionType> kinds;
    if (kind == QLatin1String("all")) {
        for (ProtectionType t : allProtectionTypes())
            kinds << t;
    } else if (const auto t = kindFromArgument(kind)) {
        kinds << *t;
    } else {
        return parser.usageError(QStringLiteral("unknown check '%1'").arg(kind));
    }

    // The checks share no state, so they run side by side; results are printed in kind order.
    QThreadPool pool;
    // One thread per kind, so all the checks start together instead of queueing.
    pool.setMaxThreadCount(static_cast<int>(kinds.size()));
    QList<QFuture<ProtectionCheckResult>> futures;
    for (ProtectionType t : kinds)
        futures << QtConcurrent::run(&pool, [&machine, t] { return machine.check(t); });

    QJsonArray all;
    for (auto& future : futures) {
        // result() waits for this check alone, so the results are printed in kind order even when
        // a later check finished earlier.
        const ProtectionCheckResult result = future.result();
        if (json)
            all.append(result.toJson());
        else
            printText(result);
    }
    if (json) {
        // Exactly one kind leaves one element in the array, which is printed alone as an object.
        const QJsonDocument doc = kinds.size() == 1 ? QJsonDocument(all.first().toObject()) : QJsonDocument(all);
        std::fputs(doc.toJson(QJsonDocument::Indented).constData(), stdout);
    }
    return 0;
}

} // namespace velmora::cli
