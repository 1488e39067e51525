#include "accounts/Accounts.h"
#include "machine/Machine.h"
#include "ui/VelmoraModules.h"

#include <velmora/Version.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQuickStyle>

#include <cstdio>
#include <memory>


namespace {
void describeApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("Velmora"));
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));
}

// --help and --version are answered before any window system is touched, so they work over SSH
// and in scripts without a display.
bool answeredOnCommandLine(int argc, char* argv[])
{
    QCoreApplication core(argc, argv);
    describeApplication();
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Velmora: care for this computer. Cleaning, performance and protection checks, with an assistant."));
    parser.addHelpOption();
    parser.addVersionOption();
    // Qt's own window-system options (-platform, -display, …) are passed on to the application.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QStringList args = core.arguments();
    QStringList ours{args.value(0)};
    for (const QString& a : args.mid(1)) {
        if (a == QLatin1String("--help") || a == QLatin1String("-h") || a == QLatin1String("-?") ||
            a == QLatin1String("--version") || a == QLatin1String("-v") || a == QLatin1String("--help-all"))
            ours << a;
    }
    parser.process(ours); // prints and exits for --help and --version
    return false;
}
} // namespace

int main(int argc, char* argv[])
{
    if (answeredOnCommandLine(argc, argv))
        return 0;

    QGuiApplication app(argc, argv);
    describeApplication();
    // Ties the window to io.velmora.Velmora.desktop (its WM_CLASS / app id), so docks show its
    // entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.velmora.Velmora"));
    QGuiApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("io.velmora.Velmora"),
                                                    QIcon(QStringLiteral(":/velmora/io.velmora.Velmora.png"))));
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    // The one backend client, before any window exists; it starts reading the remembered session.
    velmora::Accounts accounts(velmora::BackendConfig::fromBuildAndEnvironment());

    // The computer the window looks after; the window stays open after its checks, so it may
    // follow what a check's budget left to a background pass.
    velmora::Machine machine(velmora::Machine::thisComputer(velmora::AfterChecks::processStaysOpen));

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.setInitialProperties({{QStringLiteral("machine"), QVariant::fromValue(&machine)},
                                 {QStringLiteral("accounts"), QVariant::fromValue(&accounts)}});
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app,
                     [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Velmora/Main.qml")));
    return app.exec();
}
