/*
 * Builds a QML engine around a Machine and an Accounts, loads either an inline main window or a
 * named QML file from the Velmora module's resources, then shows the window and waits until it is
 * exposed. The shorter constructors all delegate to the one taking accounts, machine ports and
 * root QML. When no accounts are given, a FakeBackend answering as a signed-in user is made and
 * kept for the Accounts built on it. Lookups by object name walk visual children before plain
 * QObject children; clicks, waits and screenshots go through QTest on the loaded window.
 */
#include "WindowHarness.h"

#include "FakeBackend.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <QJsonArray>

namespace velmora::testing {

namespace {
// With firstOnly, each call returns at once after the first match, so the walk stops early; the
// order is the node itself, its visual children, then its non-item QObject children.
void collect(QObject* node, const QString& name, QList<QObject*>& out, bool firstOnly)
{
    if (!node || (firstOnly && !out.isEmpty()))
        return;
    if (node->objectName() == name)
        out << node;
    // Visual children first (what is on screen), then plain QObject children (popups, models).
    if (auto* item = qobject_cast<QQuickItem*>(node)) {
        for (QQuickItem* child : item->childItems())
            collect(child, name, out, firstOnly);
    }
    for (QObject* child : node->children()) {
        // Items among the QObject children are left to the childItems walk, so an item that is
        // both is not visited twice from this node.
        if (!qobject_cast<QQuickItem*>(child))
            collect(child, name, out, firstOnly);
    }
}
} // namespace

namespace {
std::unique_ptr<QQmlApplicationEngine> makeEngine(Machine* machine, Accounts* accounts)
{
    auto engine = std::make_unique<QQmlApplicationEngine>();
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    // Set before loading, because the inline window declares machine and accounts as required
    // properties and cannot be created without them.
    engine->setInitialProperties({{QStringLiteral("machine"), QVariant::fromValue(machine)},
                                  {QStringLiteral("accounts"), QVariant::fromValue(accounts)}});
    return engine;
}

Machine::Ports thisComputer() { return Machine::thisComputer(AfterChecks::processStaysOpen); }

// What a signed-in, verified user's window talks to when the test brings no accounts of its own:
// the sidebar finds the profile and an empty list of reports.
std::unique_ptr<FakeBackend> signedInBackend()
{
    auto backend = std::make_unique<FakeBackend>();
    backend->user = BackendUser{QStringLiteral("u_window"), QStringLiteral("user@example.org"), true};
    // Only the profile and report calls get specific answers; every other call gets an empty
    // object and nothing in the second field.
    backend->responder = [](const FakeBackend::Call& c) -> FakeBackend::Response {
        if (c.op == QLatin1String("call:getUserProfile"))
            return {QJsonObject{{QStringLiteral("email"), QStringLiteral("user@example.org")}}, std::nullopt};
        if (c.op == QLatin1String("call:getUserReports"))
            return {QJsonObject{{QStringLiteral("reports"), QJsonArray{}}}, std::nullopt};
        return {QJsonObject{}, std::nullopt};
    };
    return backend;
}
} // namespace

WindowHarness::WindowHarness() : WindowHarness(thisComputer()) {}

WindowHarness::WindowHarness(Machine::Ports machine) : WindowHarness(nullptr, std::move(machine), QString()) {}

WindowHarness::WindowHarness(const QString& rootQml) : WindowHarness(rootQml, thisComputer()) {}

WindowHarness::WindowHarness(const QString& rootQml, Machine::Ports machine)
    : WindowHarness(nullptr, std::move(machine), rootQml)
{
}

WindowHarness::WindowHarness(const QString& rootQml, std::unique_ptr<Accounts> accounts)
    : WindowHarness(rootQml, std::move(accounts), thisComputer())
{
}

WindowHarness::WindowHarness(const QString& rootQml, std::unique_ptr<Accounts> accounts, Machine::Ports machine)
    : WindowHarness(std::move(accounts), std::move(machine), rootQml)
{
}

// The fake backend exists only when no accounts were passed; the Accounts built on it refers to
// it, so m_signedIn must be set up before m_accounts.
WindowHarness::WindowHarness(std::unique_ptr<Accounts> accounts, Machine::Ports machine, const QString& rootQml)
    : m_signedIn(accounts ? nullptr : signedInBackend()),
      m_accounts(accounts ? std::move(accounts) : std::make_unique<Accounts>(*m_signedIn, QUrl())),
      m_machine(std::make_unique<Machine>(std::move(machine))),
      m_engine(makeEngine(m_machine.get(), m_accounts.get()))
{
    // An empty root loads an inline 1100 by 780 window wrapping ContentView; otherwise rootQml is
    // a path under qrc:/qt/qml/Velmora/.
    if (rootQml.isEmpty()) {
        m_engine->loadData(R"(
            import QtQuick
            import QtQuick.Controls
            import Velmora
            AppWindow {
                id: window
                objectName: "mainWindow"
                width: 1100; height: 780
                required property Machine machine
                required property Accounts accounts
                ContentView { anchors.fill: parent; machine: window.machine; accounts: window.accounts }
            })");
    } else {
        m_engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Velmora/") + rootQml));
    }
    show();
}

void WindowHarness::show()
{
    // A root object that is not a QQuickWindow leaves m_window null and fails the expectation
    // below; find then returns null and clicks return false.
    if (!m_engine->rootObjects().isEmpty())
        m_window = qobject_cast<QQuickWindow*>(m_engine->rootObjects().first());
    if (m_window) {
        m_window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_window));
    }
    EXPECT_NE(m_window, nullptr) << "the window did not load";
}

WindowHarness::~WindowHarness()
{
    // The engine goes first, while the Machine and Accounts it was given still exist;
    // processEvents then lets events queued by the teardown run.
    m_engine.reset();
    QCoreApplication::processEvents();
}

QObject* WindowHarness::find(const QString& objectName) const
{
    QList<QObject*> out;
    if (m_window) {
        // The content item is searched first, so an on-screen item wins over a same-named object
        // elsewhere under the window.
        collect(m_window->contentItem(), objectName, out, true);
        if (out.isEmpty())
            collect(m_window, objectName, out, true);
    }
    return out.value(0);
}

QQuickItem* WindowHarness::item(const QString& objectName) const
{
    return qobject_cast<QQuickItem*>(find(objectName));
}

QList<QObject*> WindowHarness::findAll(const QString& objectName) const
{
    QList<QObject*> out;
    if (m_window) {
        // The content item is not a QObject child of the window: walk it, then the window's
        // other children (popups, attached objects).
        collect(m_window->contentItem(), objectName, out, false);
        for (QObject* child : m_window->children()) {
            if (child != m_window->contentItem())
                collect(child, objectName, out, false);
        }
    }
    // An item can be both a visual child of the content item and a QObject child of the window.
    QList<QObject*> unique;
    // Keeps the order in which each object was first found.
    for (QObject* o : out) {
        if (!unique.contains(o))
            unique << o;
    }
    return unique;
}

bool WindowHarness::click(const QString& objectName)
{
    QQuickItem* target = item(objectName);
    EXPECT_NE(target, nullptr) << "no item named " << objectName.toStdString();
    return target && clickItem(target);
}

bool WindowHarness::clickItem(QQuickItem* target, Qt::MouseButton button)
{
    // An invisible item or one without a window is not clicked and fails no expectation; the
    // caller only gets false.
    if (!target || !target->isVisible() || !target->window())
        return false;
    // A 120 by 40 item at scene position (300, 200) is clicked at (360, 220); whichever item lies
    // on top there receives the click.
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(target->window(), button, Qt::NoModifier, centre.toPoint());
    settle(30);
    return true;
}

bool WindowHarness::waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is checked before any wait, so it is tried at least once even with a zero
    // timeout; events are processed during each 10 ms wait.
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(10);
    }
    return true;
}

void WindowHarness::settle(int ms)
{
    QTest::qWait(ms);
}

QString WindowHarness::screenshot(const QString& name) const
{
    // The directory is created if needed; the path is returned even when no window was there to
    // grab.
    QDir().mkpath(QStringLiteral(VELMORA_SCREENSHOT_DIR));
    const QString path = QStringLiteral(VELMORA_SCREENSHOT_DIR "/") + name + QStringLiteral(".png");
    if (m_window)
        m_window->grabWindow().save(path);
    return path;
}

} // namespace velmora::testing
