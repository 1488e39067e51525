// A chat opened with no model server: the setup card instead of the greeting, then the assistant
// settings sheet used by keyboard alone (address typed, "Test" pressed, "Save"), after which the
// chat finds the server and shows its greeting.
#include "ScriptedModelServer.h"
#include "WindowHarness.h"
#include "assistant/AssistantSettings.h"
#include "protection/ProtectionViewModel.h"

#include <QAccessible>
#include <QFile>
#include <QQmlProperty>
#include <QStandardPaths>
#include <QTcpServer>
#include <QtTest>
#include <gtest/gtest.h>

using namespace velmora;
using velmora::testing::ScriptedModelServer;
using velmora::testing::WindowHarness;

namespace {

// Walks depth-first over the visual children, checking each node before its children, so matches
// come out in tree order. A null node ends that branch.
void collectItems(QQuickItem* node, const QString& name, QList<QQuickItem*>& out)
{
    if (!node)
        return;
    if (node->objectName() == name)
        out << node;
    for (QQuickItem* child : node->childItems())
        collectItems(child, name, out);
}

// Gives the first match in tree order, or null when nothing under the content item has that name,
// because QList::value returns a default for an index past the end.
QQuickItem* onScreen(WindowHarness& h, const QString& name)
{
    QList<QQuickItem*> out;
    collectItems(h.window()->contentItem(), name, out);
    return out.value(0);
}

// A missing item gives an invalid QVariant, which reads as false, zero or empty text. A wait that
// polls this keeps polling instead of failing on a null item.
QVariant read(WindowHarness& h, const QString& name, const char* property)
{
    QQuickItem* item = onScreen(h, name);
    return item ? QQmlProperty::read(item, property) : QVariant();
}

// Gives false when no such item exists yet, so it can be polled while the sheet is still building
// its controls.
bool hasFocus(WindowHarness& h, const QString& name)
{
    QQuickItem* item = onScreen(h, name);
    return item && item->hasActiveFocus();
}

// Each character goes to the window as a key click, so it lands in whichever item holds the active
// focus at that moment.
void type(WindowHarness& h, const QString& text)
{
    for (const QChar c : text)
        QTest::keyClick(h.window(), c.toLatin1());
}

// Each test gets a fresh window and a scripted server. The VELMORA_MODEL_URL value is captured
// when the fixture is built and put back in TearDown, so later tests see the environment they
// started with.
struct AssistantSetup : ::testing::Test {
    ScriptedModelServer server;
    std::unique_ptr<WindowHarness> h;
    QByteArray oldUrl = qgetenv("VELMORA_MODEL_URL");
    bool hadUrl = qEnvironmentVariableIsSet("VELMORA_MODEL_URL");

    // Builds and destroys one window before any test runs, so the window made in SetUp is never
    // the first one created in the process.
    static void SetUpTestSuite() { WindowHarness first; }

    void SetUp() override
    {
        // Test mode moves the standard paths to test locations, so removing the settings file
        // below does not touch a user's own settings.
        QStandardPaths::setTestModeEnabled(true);
        // Each test starts with no saved assistant settings, so only the environment can name a
        // server.
        QFile::remove(AssistantSettings::settingsFile());
        qunsetenv("VELMORA_MODEL");
        qunsetenv("VELMORA_MODEL_API_KEY");
        // Listening on port 0 lets the system pick a free port. Closing the server again leaves an
        // address where nothing answers, which is the "no server" case this test needs.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 dead = probe.serverPort();
        probe.close();
        qputenv("VELMORA_MODEL_URL", QStringLiteral("http://127.0.0.1:%1").arg(dead).toUtf8());
        // Three models, one of them an embedding model. The test later expects the sheet to count
        // and offer only the two chat models.
        server.setModels({"nomic-embed-text:latest", "qwen2.5:0.5b", "llama3.2:latest"});
        Machine::Ports machine = Machine::thisComputer(AfterChecks::processStaysOpen);
        // Every protection check reports a medium threat, so a protection scan ends with a discuss
        // button that opens the chat.
        machine.check = [](ProtectionType type) {
            ProtectionCheckResult result;
            result.type = type;
            result.status = ThreatStatus::medium;
            result.details = "2 unknown USB devices found.";
            result.threats << ProtectionThreatEntry::make("Rogue keyboard", "Bus 1", ThreatSeverity::medium, "Unplug it");
            return result;
        };
        h = std::make_unique<WindowHarness>(std::move(machine));
        ASSERT_NE(h->window(), nullptr);
    }
    void TearDown() override
    {
        // The window is destroyed before the settings file is removed and the environment variable
        // is restored.
        h.reset();
        QFile::remove(AssistantSettings::settingsFile());
        if (hadUrl)
            qputenv("VELMORA_MODEL_URL", oldUrl);
        else
            qunsetenv("VELMORA_MODEL_URL");
    }
};

} // namespace

TEST_F(AssistantSetup, NoServerOpensOnTheSetupCardAndTheSettingsSheetWorksByKeyboard)
{
    // The path to the chat goes through Protection mode, a scan, then the discuss button. The
    // environment still points the chat at the dead port.
    ASSERT_TRUE(h->click("modePickerButton_Protection"));
    ASSERT_TRUE(WindowHarness::waitFor([&] { return h->item("protectionScanButton") != nullptr; }));
    ASSERT_TRUE(h->click("protectionScanButton"));
    ASSERT_TRUE(WindowHarness::waitFor([&] { return h->item("protectionDiscussButton") != nullptr; }, 10000));
    ASSERT_TRUE(h->click("protectionDiscussButton"));
    ASSERT_TRUE(WindowHarness::waitFor([&] { return QQmlProperty::read(h->find("protectionChatSheet"), "opened").toBool(); }));

    // No server: the card, not the greeting, with the reason in plain words.
    ASSERT_TRUE(WindowHarness::waitFor([&] { return read(*h, "chatSetupCard", "visible").toBool(); }, 10000));
    EXPECT_FALSE(read(*h, "chatMessageList", "visible").toBool());
    const QString problem = read(*h, "chatSetupProblem", "text").toString();
    // The reason names the host and port, and the next check makes sure the URL scheme is not
    // shown.
    EXPECT_TRUE(problem.startsWith("No local model server answered at 127.0.0.1:")) << problem.toStdString();
    EXPECT_FALSE(problem.contains("http://")) << problem.toStdString();
    WindowHarness::settle(200);
    h->screenshot("chat-setup-card");

    // The setup card's own Settings button opens the assistant settings sheet.
    ASSERT_TRUE(h->clickItem(onScreen(*h, "chatSetupSettings")));
    ASSERT_TRUE(WindowHarness::waitFor([&] { return QQmlProperty::read(h->find("assistantSettingsSheet"), "opened").toBool(); }));
    const char* controls[] = {"assistantServerAddress", "assistantDetectButton", "assistantApiKey",
                              "assistantModelPicker", "assistantTestButton", "assistantSettingsCancel",
                              "assistantSettingsSave"};
    // Each control must exist on screen and expose a non-empty accessible name.
    for (const char* name : controls) {
        QQuickItem* item = onScreen(*h, name);
        ASSERT_NE(item, nullptr) << name;
        // What a screen reader is told.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(item);
        ASSERT_NE(accessible, nullptr) << name;
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty()) << name;
    }

    // Keyboard only: the address field has the focus; Tab walks the controls in order.
    ASSERT_TRUE(WindowHarness::waitFor([&] { return hasFocus(*h, "assistantServerAddress"); }));
    // The address is typed key by key into the focused address field.
    type(*h, server.address());
    // Four Tabs, each expected to land on the next control in this order. A failure names the
    // control that never received the focus.
    for (const char* next : {"assistantDetectButton", "assistantApiKey", "assistantModelPicker", "assistantTestButton"}) {
        QTest::keyClick(h->window(), Qt::Key_Tab);
        ASSERT_TRUE(WindowHarness::waitFor([&] { return hasFocus(*h, next); })) << next;
    }
    EXPECT_TRUE(read(*h, "assistantTestButton", "visualFocus").toBool()) << "the focus is shown";
    // Space activates the focused Test button.
    QTest::keyClick(h->window(), Qt::Key_Space);
    ASSERT_TRUE(WindowHarness::waitFor([&] {
        return read(*h, "assistantTestResult", "text").toString().contains("answered with 2 chat models");
    }, 10000)) << read(*h, "assistantTestResult", "text").toString().toStdString();
    // Ollama-like /api/show is absent, so the first chat model is used; the embedding model is not offered.
    EXPECT_TRUE(read(*h, "assistantTestResult", "text").toString().contains("\"qwen2.5:0.5b\""));
    // An automatic entry plus the two chat models makes 3. The embedding model is not offered.
    EXPECT_EQ(read(*h, "assistantModelPicker", "count").toInt(), 3) << "automatic and the two chat models";
    EXPECT_TRUE(hasFocus(*h, "assistantTestButton")) << "the focus stays on the button pressed";
    WindowHarness::settle(200);
    h->screenshot("assistant-settings-tested");

    // The saved address is what the chat uses once the environment no longer names one.
    qunsetenv("VELMORA_MODEL_URL");
    // From the Test button, two Tabs pass Cancel and reach Save.
    QTest::keyClick(h->window(), Qt::Key_Tab);
    QTest::keyClick(h->window(), Qt::Key_Tab);
    ASSERT_TRUE(WindowHarness::waitFor([&] { return hasFocus(*h, "assistantSettingsSave"); }));
    QTest::keyClick(h->window(), Qt::Key_Space);
    ASSERT_TRUE(WindowHarness::waitFor([&] { return !QQmlProperty::read(h->find("assistantSettingsSheet"), "opened").toBool(); }));
    // Saving stored exactly the scripted server's address, which the chat must now use because the
    // environment variable is gone.
    EXPECT_EQ(AssistantSettings::serverAddress(), server.address());
    // The chat now reaches the server, so the message list replaces the setup card.
    ASSERT_TRUE(WindowHarness::waitFor([&] { return read(*h, "chatMessageList", "visible").toBool(); }, 10000));
    EXPECT_FALSE(read(*h, "chatSetupCard", "visible").toBool());
    WindowHarness::settle(200);
    h->screenshot("chat-after-setup");
}
