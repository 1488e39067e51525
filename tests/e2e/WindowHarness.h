#pragma once

// Loads the real Velmora window (the same QML module the app runs) and lets a test find items by
// object name, click them, wait for conditions and save screenshots.

#include "accounts/Accounts.h"
#include "machine/Machine.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <functional>
#include <memory>

namespace velmora::testing {

class FakeBackend;

class WindowHarness {
public:
    // Shows the main window content (ContentView) in a window of the app's minimum size rules,
    // without the sign-in gate: what a signed-in, verified user sees. The modes look after
    // `machine`: this computer unless the test gives fakes.
    WindowHarness();
    explicit WindowHarness(Machine::Ports machine);
    // Loads `rootQml`, a file of the Velmora module such as "Main.qml" (the gate and all), and shows it.
    explicit WindowHarness(const QString& rootQml);
    WindowHarness(const QString& rootQml, Machine::Ports machine);
    // The same on the test's accounts (its backend outlives the harness). Without them the window
    // talks to an in-process backend whose user is signed in and verified.
    WindowHarness(const QString& rootQml, std::unique_ptr<Accounts> accounts);
    WindowHarness(const QString& rootQml, std::unique_ptr<Accounts> accounts, Machine::Ports machine);
    ~WindowHarness();

    QQuickWindow* window() const { return m_window; }
    QQmlApplicationEngine& engine() { return *m_engine; }

    // The first object below the window's root with this objectName, or nullptr.
    QObject* find(const QString& objectName) const;
    QQuickItem* item(const QString& objectName) const;
    // Every object with this objectName, in tree order.
    QList<QObject*> findAll(const QString& objectName) const;

    // Clicks the centre of a visible item (fails the current test if it is missing).
    bool click(const QString& objectName);
    bool clickItem(QQuickItem* item, Qt::MouseButton button = Qt::LeftButton);

    // Spins the event loop until `condition` holds or `timeoutMs` passes; returns the condition.
    static bool waitFor(const std::function<bool()>& condition, int timeoutMs = 5000);
    static void settle(int ms = 50);

    // Saves the window as <screenshot dir>/<name>.png and returns the path.
    QString screenshot(const QString& name) const;

private:
    // `rootQml` empty: ContentView alone.
    WindowHarness(std::unique_ptr<Accounts> accounts, Machine::Ports machine, const QString& rootQml);
    void show();
    // These outlive the engine, whose window holds them.
    std::unique_ptr<FakeBackend> m_signedIn;
    std::unique_ptr<Accounts> m_accounts;
    std::unique_ptr<Machine> m_machine;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow* m_window = nullptr;
};

} // namespace velmora::testing
