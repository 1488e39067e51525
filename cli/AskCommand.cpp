// velmora-cli ask: the chat the window opens for a scan result, one of its items, a metric or a
// check, with the same instructions and tool, answering one question. The answer goes to standard
// output as it arrives and nothing else does; a failure is one line on standard error (after a
// line break when part of an answer was printed), and so is the note that the server is loading
// its model. The model server, model and key are the window's assistant settings unless the
// environment names them.

#include "CommandParser.h"
#include "Commands.h"

#include "accounts/ConsoleLog.h"
#include "assistant/AssistantSettings.h"
#include "cleaning/FileChatViewModel.h"
#include "cleaning/GeneralScanChatViewModel.h"
#include "machine/Machine.h"
#include "performance/PerformanceChatSession.h"
#include "performance/PerformanceSystemStats.h"
#include "protection/ProtectionChatSession.h"

#include <QDir>
#include <QEventLoop>
#include <cstdio>
#include <optional>

namespace velmora::cli {

namespace {

int failure(const QString& message)
{
    std::fprintf(stderr, "velmora-cli: %s\n", qUtf8Printable(message));
    return 1;
}

const char* const kAskNotes =
    "QUESTION is every other word. The assistant gets the same facts and tool as the window's chat.\n"
    "The answer is printed on standard output as it arrives; errors and notes go to standard error.\n"
    "\n"
    "The model server is looked for on this computer: Ollama (port 11434), llama-server or LocalAI\n"
    "(8080), LM Studio (1234), vLLM (8000) and Jan (1337), unless the assistant settings of the\n"
    "window or these variables name it:\n"
    "  VELMORA_MODEL_URL           the server's address, e.g. http://127.0.0.1:1234\n"
    "  VELMORA_MODEL               the model to use (it must be in the server's list)\n"
    "  VELMORA_MODEL_API_KEY       the server's API key, sent as a bearer token (else the key\n"
    "                              stored in the desktop keyring by the assistant settings)\n"
    "  VELMORA_ALLOW_REMOTE_MODEL  1 lets VELMORA_MODEL_URL name another machine\n"
    "\n"
    "Exit status: 0 answered, 1 no answer or an answer cut off, 2 wrong usage.\n";

// Writes the answer as it grows: only what was not written yet.
class AnswerPrinter {
public:
    void show(const QString& text)
    {
        // The text only grows while it streams; should a later piece rewrite the start, the rest
        // of what was written stands.
        if (!text.startsWith(m_written))
            return;
        const QByteArray more = text.mid(m_written.size()).toUtf8();
        std::fwrite(more.constData(), 1, static_cast<size_t>(more.size()), stdout);
        std::fflush(stdout);
        m_written = text;
    }
    void end()
    {
        std::fputc('\n', stdout);
        std::fflush(stdout);
        m_written.clear();
    }
    // Ends a partly written answer with a line break, so what follows starts on its own line.
    void breakLine()
    {
        if (!m_written.isEmpty())
            end();
    }

private:
    QString m_written;
};

// A check by its title ("USB Devices") or case name ("usbDevices"): the same letters either way.
std::optional<ProtectionType> checkKindFrom(const QString& text)
{
    const auto squeezed = [](QString s) { return s.remove(QLatin1Char(' ')).toLower(); };
    for (ProtectionType type : allProtectionTypes()) {
        if (squeezed(rawValue(type)) == squeezed(text))
            return type;
    }
    return std::nullopt;
}

// Asks the question in a session started from `brief` (as the window's chat about the same
// subject would) and waits for the whole answer.
int ask(SessionBrief brief, const QString& question)
{
    const std::unique_ptr<LanguageModelSession> started = startSession(std::move(brief));
    LanguageModelSession* session = started.get();
    AnswerPrinter printer;
    QEventLoop loop;
    std::optional<LanguageModelResponse> result;
    bool toldLoading = false;
    QObject::connect(session, &LanguageModelSession::loadingModel, session, [&](const QString& server) {
        if (toldLoading)
            return;
        toldLoading = true;
        printer.breakLine();
        std::fprintf(stderr, "velmora-cli: %s (the server at %s is loading its model)\n",
                     qUtf8Printable(QString::fromUtf16(kLoadingModelText)), qUtf8Printable(server));
    });
    session->respond(
        question, nullptr,
        [&](const LanguageModelResponse& response) {
            result = response;
            loop.quit();
        },
        [&](const QString& textSoFar) { printer.show(textSoFar); });
    if (!result)
        loop.exec();
    if (!result->ok && result->brokenOff) {
        printer.show(result->content);
        printer.breakLine();
        return failure(result->errorDescription + QStringLiteral(" The answer above is incomplete."));
    }
    if (!result->ok) {
        printer.breakLine();
        return failure(result->errorDescription);
    }
    printer.show(result->content);
    printer.end();
    if (result->cutShort)
        std::fprintf(stderr, "velmora-cli: %s\n", qUtf8Printable(QString::fromUtf16(kCutShortNote)));
    return 0;
}

} // namespace

// Reads the key the assistant settings stored in the keyring (unless the environment names one),
// before any chat makes its session.
void loadApiKey()
{
    if (qEnvironmentVariableIsSet("VELMORA_MODEL_API_KEY") || !AssistantSettings::apiKeyStored())
        return;
    // Standard output carries the answer alone; the keyring store's own note speaks of signing in,
    // so this command says what it means here instead.
    setConsoleLogSink([](const QString&) {});
    QEventLoop loop;
    QObject context;
    bool available = true;
    AssistantSettings::loadApiKey(&context, [&](bool keyringAvailable) {
        available = keyringAvailable;
        loop.quit();
    });
    loop.exec();
    setConsoleLogSink({});
    if (!available)
        std::fprintf(stderr, "velmora-cli: no keyring answered, so the stored API key could not be read\n");
}

int runAskCommand(const Machine& machine, const QStringList& args)
{
    CommandParser parser(QStringLiteral("ask"));
    const auto subject = [&parser](const char* name, const char* valueName, const char* description) {
        parser.addValue(QString::fromLatin1(name), QString::fromLatin1(valueName), QString::fromUtf8(description),
                        QStringLiteral("--%1 needs a value").arg(QLatin1String(name)));
    };
    subject("scan", "TYPE", "About the result of this scan type (as for scan --type).");
    subject("item", "PATH", "About this one item of that result.");
    subject("metric", "KIND", "About this performance metric (as for metric).");
    subject("check", "KIND", "About this security check (as for check).");
    parser.addArgument(QStringLiteral("QUESTION"), QStringLiteral("The question, in one or more words."), QStringLiteral("QUESTION"));
    parser.setEpilogue(QString::fromUtf8(kAskNotes));
    if (const auto done = parser.parse(args))
        return *done;
    // The last of a repeated option counts.
    const auto given = [&parser](const char* name) -> std::optional<QString> {
        const QString key = QString::fromLatin1(name);
        return parser.isSet(key) ? std::optional<QString>(parser.value(key)) : std::nullopt;
    };
    const std::optional<QString> scan = given("scan"), metric = given("metric"), check = given("check"), item = given("item");
    const QStringList& words = parser.arguments();
    const int subjects = int(scan.has_value()) + int(metric.has_value()) + int(check.has_value());
    if (subjects != 1)
        return parser.usageError(QStringLiteral("ask needs exactly one of --scan TYPE, --metric KIND or --check KIND"));
    if (item && !scan)
        return parser.usageError(QStringLiteral("--item goes with --scan"));
    const QString question = words.join(QLatin1Char(' ')).trimmed();
    if (question.isEmpty())
        return parser.usageError(QStringLiteral("ask needs a question"));
    loadApiKey();

    if (scan) {
        auto type = fromRawValue(kScanTypeCaseNames, *scan);
        if (!type)
            type = scanTypeFrom(*scan);
        if (!type)
            return parser.usageError(QStringLiteral("unknown scan type '%1'").arg(*scan));
        const ScanResult result = machine.files().runScan(*type, nullptr, nullptr);
        if (item) {
            const QString wanted = QDir::cleanPath(QDir::current().absoluteFilePath(*item));
            for (const CleanableItem& candidate : result.items) {
                if (QDir::cleanPath(candidate.displayPath()) == wanted) {
                    return ask(fileChatBrief(candidate), question);
                }
            }
            return failure(QStringLiteral("%1 is not in the result of the %2 scan").arg(*item, rawValue(*type)));
        }
        std::int64_t total = 0;
        for (const CleanableItem& i : result.items)
            total += i.size;
        return ask(generalScanChatBrief(*type, result.items, total), question);
    }

    if (metric) {
        auto type = performanceTypeFromCaseName(*metric);
        if (!type)
            type = performanceTypeFromTitle(*metric);
        if (!type)
            return parser.usageError(QStringLiteral("unknown metric kind '%1'").arg(*metric));
        const MetricReading reading = machine.measure(*type);
        PerformanceMetric measured;
        measured.id = QUuid::createUuid();
        measured.type = reading.type;
        copyReadingInto(reading, measured);
        return ask(performanceChatBrief(measured), question);
    }

    const auto type = checkKindFrom(*check);
    if (!type)
        return parser.usageError(QStringLiteral("unknown check '%1'").arg(*check));
    ProtectionCheckItem checked;
    static_cast<ProtectionCheckResult&>(checked) = machine.check(*type);
    // The same words the window uses: "your computer" and Linux's safeguards on Linux.
    return ask(protectionChatBrief(checked, machine.securityTexts()), question);
}

} // namespace velmora::cli
