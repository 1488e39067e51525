// velmora-cli ask against the scripted model server: the same chat as the window (instructions,
// tool, streaming), the answer alone on standard output, failures as one line on standard error.
#include "ScriptedModelServer.h"
#include "TempHome.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>

using namespace velmora::testing;

namespace {

// What one run of the command left behind: its exit code and the whole of each output stream,
// decoded as UTF-8.
struct CliRun {
    int exitCode = -1;
    QString out, err;
};

// Runs velmora-cli ask with HOME pointed at the temporary home and the XDG and model variables
// removed. That way only the test's home and the given model URL decide what the command sees,
// however the calling environment is set up. A non-empty model also sets VELMORA_MODEL.
CliRun cli(const TempHome& home, const QString& modelUrl, const QStringList& args, const QString& model = {})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", QString::fromStdString(home.root().native()));
    for (const char* name : {"XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME",
                             "VELMORA_MODEL", "VELMORA_ALLOW_REMOTE_MODEL"})
        env.remove(name);
    env.insert("VELMORA_MODEL_URL", modelUrl);
    if (!model.isEmpty())
        env.insert("VELMORA_MODEL", model);
    process.setProcessEnvironment(env);
    // Standard input is the null device, so the command can never wait for typed input and hang
    // the run.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(VELMORA_CLI, QStringList{"ask"} + args);
    // The scripted server answers from this process's event loop, so wait without blocking it.
    const bool ended = QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 120000);
    // On timeout the check fails but the streams read so far are still returned, which keeps later
    // checks readable.
    EXPECT_TRUE(ended) << "velmora-cli ask did not end";
    return CliRun{process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
               QString::fromUtf8(process.readAllStandardError())};
}

// The instructions the command sent: the content of the first message of the first recorded chat
// request. It needs at least one request to have been recorded.
QString systemOf(const ScriptedModelServer& server)
{
    return server.completionRequests().first().body.value("messages").toArray().first().toObject().value("content").toString();
}

// Name of the first tool offered in the first recorded chat request, which differs by mode.
QString toolOf(const ScriptedModelServer& server)
{
    return server.completionRequests().first().body.value("tools").toArray().first().toObject()
        .value("function").toObject().value("name").toString();
}

} // namespace

TEST(AskCommand, AScanResultOrOneItemOfItIsDiscussedAndOnlyTheStreamedAnswerIsPrinted)
{
    TempHome home;
    // Two files give the scan the two items that its instructions must count as "Total items
    // found: 2".
    home.file(".cache/pip/http/wheel", 5000);
    home.file(".local/share/Trash/files/notes.txt", 3000);
    ScriptedModelServer server;
    // A delay between streamed events makes the answer arrive in pieces. Standard output must
    // still hold it once, whole, ended by one line break, with nothing on standard error.
    server.setEventDelay(5);
    server.enqueue(ScriptedModelServer::answer("The pip cache and the trash can both go."));

    // The words after the options are joined with single spaces into the prompt: "What", "can",
    // "go?" become "What can go?", as the user message check shows.
    const CliRun run = cli(home, server.address(), {"--scan", "quickClean", "What", "can", "go?"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QString("The pip cache and the trash can both go.\n"));
    EXPECT_EQ(run.err, QString());
    ASSERT_EQ(server.completionRequests().size(), 1);
    const auto& request = server.completionRequests().first();
    EXPECT_TRUE(request.body.value("stream").toBool());
    EXPECT_EQ(ScriptedModelServer::lastMessageWithRole(request.body, "user").value("content").toString(),
              QString("What can go?"));
    const QString system = systemOf(server);
    EXPECT_TRUE(system.startsWith("You are an expert Linux system cleaner assistant. The user has just run a "
                                  "\"Quick Clean\" scan and you are here to discuss ALL of the results with them."))
        << system.toStdString();
    EXPECT_TRUE(system.contains("Total items found: 2")) << system.toStdString();
    EXPECT_EQ(toolOf(server), QString("analyze_file_safety"));

    const QString item = QString::fromStdString(home.path(".cache/pip").native());
    server.enqueue(ScriptedModelServer::answer("Yes, pip rebuilds it."));
    // "Quick Clean" and "quickClean" are both accepted as the scan's name. --item turns the talk
    // to one path of that scan, with instructions about that file alone.
    const CliRun one = cli(home, server.address(), {"--scan", "Quick Clean", "--item", item, "Is this safe to delete?"});
    EXPECT_EQ(one.exitCode, 0) << one.err.toStdString();
    EXPECT_EQ(one.out, QString("Yes, pip rebuilds it.\n"));
    const QString fileSystem =
        server.completionRequests().last().body.value("messages").toArray().first().toObject().value("content").toString();
    EXPECT_TRUE(fileSystem.startsWith("You are an expert Linux system cleaner assistant discussing a specific file"))
        << fileSystem.toStdString();
    EXPECT_TRUE(fileSystem.contains("- Path: " + item)) << fileSystem.toStdString();

    // An item the scan did not find fails before any answer: nothing on standard output, exit 1
    // and one line of error.
    const CliRun missing = cli(home, server.address(), {"--scan", "quickClean", "--item", "/nowhere/else", "Why?"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.out, QString());
    EXPECT_EQ(missing.err.count('\n'), 1) << missing.err.toStdString();
}

TEST(AskCommand, AMetricAndACheckAreDiscussedWithTheirModesInstructionsAndTool)
{
    TempHome home;
    ScriptedModelServer server;
    server.enqueue(ScriptedModelServer::answer("Your processor is fine."));
    // Each mode has its own instructions and its own tool: a metric gets the performance expert
    // and analyze_performance_metric.
    const CliRun metric = cli(home, server.address(), {"--metric", "cpuOptimize", "Is my CPU busy?"});
    EXPECT_EQ(metric.exitCode, 0) << metric.err.toStdString();
    EXPECT_EQ(metric.out, QString("Your processor is fine.\n"));
    EXPECT_TRUE(systemOf(server).startsWith("You are a helpful Linux performance expert.")) << systemOf(server).toStdString();
    EXPECT_EQ(toolOf(server), QString("analyze_performance_metric"));

    ScriptedModelServer second;
    second.enqueue(ScriptedModelServer::answer("Nothing suspicious is plugged in."));
    // The check's display name "USB Devices" is accepted and appears in the instructions as its
    // type. The security expert and analyze_protection_threat are used for it.
    const CliRun check = cli(home, second.address(), {"--check", "USB Devices", "Anything odd?"});
    EXPECT_EQ(check.exitCode, 0) << check.err.toStdString();
    EXPECT_EQ(check.out, QString("Nothing suspicious is plugged in.\n"));
    EXPECT_TRUE(systemOf(second).startsWith("You are a helpful Linux security expert.")) << systemOf(second).toStdString();
    EXPECT_TRUE(systemOf(second).contains("- Type: USB Devices"));
    EXPECT_EQ(toolOf(second), QString("analyze_protection_threat"));
}

TEST(AskCommand, AFailureIsOneLineOnStandardErrorAndExitOne)
{
    TempHome home;
    // Listening on port 0 takes a free port from the system. Closing it at once leaves a port that
    // nothing answers on for the first case.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 dead = probe.serverPort();
    probe.close();
    const struct {
        const char* label;
        QString url;
        const char* errorPart;
    } cases[] = {
        {"no model server", QStringLiteral("http://127.0.0.1:%1").arg(dead), "No local model server answered"},
        {"another machine", "http://203.0.113.9:11434", "names another machine (203.0.113.9)"},
    };
    // Each failure must give exit 1, empty standard output, and one line on standard error that
    // starts with the program name and holds the cause.
    for (const auto& c : cases) {
        const CliRun run = cli(home, c.url, {"--scan", "quickClean", "Anything?"});
        EXPECT_EQ(run.exitCode, 1) << c.label;
        EXPECT_EQ(run.out, QString()) << c.label;
        EXPECT_TRUE(run.err.startsWith("velmora-cli: ")) << c.label << ": " << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.errorPart)) << c.label << ": " << run.err.toStdString();
        EXPECT_EQ(run.err.count('\n'), 1) << c.label << ": " << run.err.toStdString();
    }
    // A refusal of the model server is a failure too.
    ScriptedModelServer server;
    // The server's own error text must reach the user, so the line says why the model failed.
    server.enqueue(ScriptedModelServer::httpError(500, "model failed to load"));
    const CliRun refused = cli(home, server.address(), {"--check", "usbDevices", "Why?"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.out, QString());
    EXPECT_TRUE(refused.err.contains("model failed to load")) << refused.err.toStdString();

    // A stream the server broke off: what arrived is printed, ended by a line break, and the
    // error follows on standard error; the command fails.
    server.enqueue(ScriptedModelServer::brokenOffStream({"Unplug ", "the ", "second "}));
    const CliRun broken = cli(home, server.address(), {"--check", "usbDevices", "Which one?"});
    EXPECT_EQ(broken.exitCode, 1);
    // The pieces "Unplug ", "the ", "second " join to "Unplug the second ". The expected output
    // has no trailing space before the added line break.
    EXPECT_EQ(broken.out, QString("Unplug the second\n"));
    EXPECT_TRUE(broken.err.startsWith("velmora-cli: The model server stopped sending the answer before it was finished."))
        << broken.err.toStdString();
    EXPECT_EQ(broken.err.count('\n'), 1) << broken.err.toStdString();

    // Two modes at once is a usage error, with exit 2, kept apart from the exit 1 of a failed
    // answer.
    const CliRun usage = cli(home, server.address(), {"--metric", "cpuOptimize", "--check", "usbDevices", "Why?"});
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_EQ(usage.out, QString());

    const CliRun help = cli(home, server.address(), {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    // "VELMORA_MODEL " is searched with its trailing space so that it is only found as a name on
    // its own, not as the start of the other three.
    for (const char* variable : {"VELMORA_MODEL_URL", "VELMORA_MODEL ", "VELMORA_MODEL_API_KEY", "VELMORA_ALLOW_REMOTE_MODEL"})
        EXPECT_TRUE(help.out.contains(variable)) << variable;
}
