// The chats opened from each mode's main view in the real window, talking to the scripted model
// server: the greeting, a message sent with the return key, the thinking row while the answer is
// pending, the answer, and closing (which clears the mode's chat selection).
#include "ScriptedModelServer.h"
#include "TempHome.h"
#include "WindowHarness.h"
#include "cleaning/CleaningViewModel.h"
#include "performance/PerformanceViewModel.h"
#include "platform/linux/LinuxCleaningPaths.h"
#include "protection/ProtectionViewModel.h"

#include <QQmlProperty>
#include <QtTest>
#include <gtest/gtest.h>

using namespace velmora;
using velmora::testing::ScopedModelEnvironment;
using velmora::testing::ScriptedModelServer;
using velmora::testing::TempHome;
using velmora::testing::WindowHarness;

namespace {

// Items by name anywhere on screen, popups included (they live in the window's overlay).
void collectItems(QQuickItem* node, const QString& name, QList<QQuickItem*>& out)
{
    // A null node ends the walk. Otherwise the node is checked before its children, so matches
    // come out in tree order.
    if (!node)
        return;
    if (node->objectName() == name)
        out << node;
    for (QQuickItem* child : node->childItems())
        collectItems(child, name, out);
}

// Gives every match in tree order, or an empty list when none is on screen.
QList<QQuickItem*> onScreen(WindowHarness& h, const QString& name)
{
    QList<QQuickItem*> out;
    collectItems(h.window()->contentItem(), name, out);
    return out;
}

// Gives the first match in tree order, or null when no item has that name.
QQuickItem* oneOnScreen(WindowHarness& h, const QString& name)
{
    return onScreen(h, name).value(0);
}

// Reads each chatBubble on screen as "role: content", in tree order. The tests compare this order
// with the order of the conversation.
QStringList shownMessages(WindowHarness& h)
{
    QStringList out;
    // Role and content are read from the bubble's properties rather than its drawn text, so
    // markdown such as ** appears as sent.
    for (QObject* bubble : onScreen(h, "chatBubble"))
        out << QQmlProperty::read(bubble, "role").toString() + ": " + QQmlProperty::read(bubble, "content").toString();
    return out;
}

// A name that finds nothing gives a null object, and reading from it gives an invalid value, which
// counts as closed.
bool sheetOpen(WindowHarness& h, const QString& name)
{
    return QQmlProperty::read(h.find(name), "opened").toBool();
}

// Types into the focused input and presses return, as a user would.
void typeAndReturn(WindowHarness& h, const QString& text)
{
    // Each character is sent to the window, so it goes to the chat input that holds the focus.
    // Return then sends the message.
    for (const QChar c : text)
        QTest::keyClick(h.window(), c.toLatin1());
    QTest::keyClick(h.window(), Qt::Key_Return);
}

bool sendEnabled(WindowHarness& h)
{
    // Reads enabledState from the first send button on screen, which the tests use to tell whether
    // sending is offered.
    return QQmlProperty::read(oneOnScreen(h, "chatSendButton"), "enabledState").toBool();
}

// Members are built in declaration order. The server comes first because its address feeds env;
// the window is made later in SetUp, once the machine's ports are ready.
struct ChatSheets : ::testing::Test {
    ScriptedModelServer server;
    // Built from server.address(), which only works because server is declared above it.
    ScopedModelEnvironment env{server.address(), "scripted-model"};
    TempHome home;
    std::unique_ptr<WindowHarness> h;

    // The first window registers the QML types, and with them each mode's default view-model
    // factory; load one before installing this test's factories so they are not replaced.
    static void SetUpTestSuite() { WindowHarness first; }

    void SetUp() override
    {
        // Three files in the temporary home, with sizes in bytes, so a Cleaning scan has items to
        // discuss.
        home.file(".cache/thumbnails/large/a.png", 2'400'000);
        home.file(".cache/pip/wheel.whl", 1'300'000);
        home.file("Downloads/installer.deb", 7'500'000);
        const auto environment = home.environment();
        // The cleaning paths look up variables in the home's environment map rather than the
        // process, so a scan only sees the temporary home. A name absent from the map gives
        // nullopt.
        auto paths = std::make_shared<LinuxCleaningPaths>([environment](const std::string& name) -> std::optional<std::string> {
            const auto it = environment.find(name);
            return it == environment.end() ? std::nullopt : std::optional<std::string>(it->second);
        });
        Machine::Ports machine;
        machine.files = std::make_shared<CleaningFileSystem>(paths);
        // Every performance measurement reports a poor 92% reading with one critical finding. The
        // finding's question, "Why is my CPU saturated?", is what the Ask AI test expects the chat
        // to send on its own.
        machine.measure = [](PerformanceType type) {
            MetricReading reading;
            reading.type = type;
            reading.status = MetricStatus::poor;
            reading.currentValue = "92%";
            reading.details = "Load is very high";
            reading.additionalDetails = {{"Load average", "3.68 ⚠️"}, {"Processes", "450"}};
            reading.diagnostics = {makeFinding(DiagnosticSeverity::critical, "CPU saturated",
                                               "Every core is busy.", "Why is my CPU saturated?")};
            return reading;
        };
        // Every protection check reports a medium threat. The details text is quoted in the
        // Protection chat's greeting that a test compares in full.
        machine.check = [](ProtectionType type) {
            ProtectionCheckResult result;
            result.type = type;
            result.status = ThreatStatus::medium;
            result.details = "2 unknown USB devices found.";
            result.additionalInfo = {{"Devices", "5"}, {"Known vendors", "3 ✓"}};
            result.threats << ProtectionThreatEntry::make("Rogue keyboard", "Bus 1", ThreatSeverity::medium, "Unplug it");
            return result;
        };
        h = std::make_unique<WindowHarness>(std::move(machine));
        ASSERT_NE(h->window(), nullptr);
        // Every test starts on the Cleaning mode.
        ASSERT_TRUE(h->click("modePickerButton_Cleaning"));
    }
    void TearDown() override
    {
        h.reset();
    }
};

} // namespace

TEST_F(ChatSheets, CleaningItemChatAndScanResultChat)
{
    // One answer is queued for the single message this test sends.
    server.enqueue(ScriptedModelServer::answer("It is a **thumbnail cache**; it is safe to delete.", 600));
    ASSERT_TRUE(h->click("scanButton"));
    // Results are on screen once the first row's own discuss button is visible and the discuss-all
    // button exists.
    ASSERT_TRUE(WindowHarness::waitFor([&] {
        QQuickItem* row = h->item("cleaningItemRow_0");
        QQuickItem* discuss = row ? row->findChild<QQuickItem*>("discussButton") : nullptr;
        return discuss && discuss->isVisible() && h->item("discussAllButton");
    }, 15000));
    WindowHarness::settle(100);
    // The view model is taken from the main view's viewModel property, so the expected subject and
    // greeting can use the first item's display name.
    auto* vm = qobject_cast<CleaningViewModel*>(QQmlProperty::read(h->find("cleaningMainView"), "viewModel").value<QObject*>());
    ASSERT_NE(vm, nullptr);
    const QString firstName = vm->cleanableItems()[0].displayName();

    ASSERT_TRUE(h->clickItem(h->item("cleaningItemRow_0")->findChild<QQuickItem*>("discussButton")));
    ASSERT_TRUE(WindowHarness::waitFor([&] { return sheetOpen(*h, "fileChatSheet"); }));
    // A freshly opened item chat holds only the greeting.
    ASSERT_EQ(shownMessages(*h).size(), 1);
    EXPECT_TRUE(shownMessages(*h)[0].startsWith("Assistant: Hi! I'm analyzing **" + firstName + "**."));
    EXPECT_EQ(QQmlProperty::read(oneOnScreen(*h, "chatSubject"), "text").toString(), firstName);
    EXPECT_FALSE(sendEnabled(*h)) << "nothing typed yet";
    typeAndReturn(*h, "Is it safe?");
    // The user's message shows at once, giving two bubbles while the answer is still pending.
    ASSERT_TRUE(WindowHarness::waitFor([&] { return shownMessages(*h).size() == 2; }));
    EXPECT_TRUE(oneOnScreen(*h, "chatThinking")->isVisible());
    h->screenshot("chat-cleaning-item-thinking");
    // The third bubble is the answer, with its markdown kept as raw text.
    ASSERT_TRUE(WindowHarness::waitFor([&] { return shownMessages(*h).size() == 3; }, 10000));
    EXPECT_EQ(shownMessages(*h)[2], QString("Assistant: It is a **thumbnail cache**; it is safe to delete."));
    // The first message of the last request sent to the server carries the item's name as a "-
    // Name:" line, so the item's details reach the model.
    const QJsonObject request = server.completionRequests().last().body;
    EXPECT_TRUE(request.value("messages").toArray()[0].toObject().value("content").toString().contains(
        "- Name: " + firstName));
    WindowHarness::settle(200);
    h->screenshot("chat-cleaning-item-answered");
    ASSERT_TRUE(h->clickItem(oneOnScreen(*h, "chatCloseButton")));
    ASSERT_TRUE(WindowHarness::waitFor([&] { return !sheetOpen(*h, "fileChatSheet"); }));
    // Closing the sheet also clears the view model's chat selection.
    EXPECT_FALSE(vm->selectedItemForChat().has_value());

    ASSERT_TRUE(h->click("discussAllButton"));
    ASSERT_TRUE(WindowHarness::waitFor([&] { return sheetOpen(*h, "generalScanChatSheet"); }));
    ASSERT_EQ(shownMessages(*h).size(), 1) << "a new sheet starts a new conversation";
    // The greeting counts the view model's items, so the expected text follows whatever the scan
    // found rather than a fixed number.
    EXPECT_TRUE(shownMessages(*h)[0].startsWith("Assistant: Hi! I've reviewed the **All Files** scan results. Found **"
                                                + QString::number(vm->cleanableItems().size()) + " items**"));
    EXPECT_TRUE(QQmlProperty::read(oneOnScreen(*h, "chatSubject"), "text").toString().startsWith(
        "All Files — " + QString::number(vm->cleanableItems().size()) + " items · "));
    WindowHarness::settle(200);
    h->screenshot("chat-cleaning-scan-result");
    ASSERT_TRUE(h->clickItem(oneOnScreen(*h, "chatCloseButton")));
}

TEST_F(ChatSheets, PerformanceAskAISendsTheFindingsQuestionAfterTheGreeting)
{
    // This is the answer to the finding's question, which the chat sends by itself after the
    // greeting.
    server.enqueue(ScriptedModelServer::answer("Quit the apps that use the most CPU in Activity Monitor."));
    // Opening Performance measures every kind, the CPU among them.
    ASSERT_TRUE(h->click("modePickerButton_Performance"));
    ASSERT_TRUE(WindowHarness::waitFor([&] { return h->item("askAIButton") != nullptr; }, 10000));
    ASSERT_TRUE(h->click("askAIButton"));
    ASSERT_TRUE(WindowHarness::waitFor([&] { return sheetOpen(*h, "performanceChatSheet"); }));
    const QStringList opening = shownMessages(*h);
    // Two assistant bubbles appear at once: the greeting, built from the 92% reading, and the
    // message listing its critical findings.
    ASSERT_EQ(opening.size(), 2) << "greeting and critical findings, question not yet sent";
    EXPECT_EQ(opening[0].toStdString(), "Assistant: ⚠️ Your CPU Usage is at 92% and needs optimization. Don't worry - "
                                        "our advanced performance tools can resolve this. What would you like to know?");
    EXPECT_TRUE(opening[1].startsWith("Assistant: 🔴 **Critical issues detected for CPU Usage:**"));
    // Then come the finding's question as a user bubble and the scripted answer: four in all.
    ASSERT_TRUE(WindowHarness::waitFor([&] { return shownMessages(*h).size() == 4; }, 10000));
    EXPECT_EQ(shownMessages(*h)[2], QString("User: Why is my CPU saturated?"));
    EXPECT_EQ(shownMessages(*h)[3], QString("Assistant: Quit the apps that use the most CPU in Activity Monitor."));
    EXPECT_EQ(QQmlProperty::read(oneOnScreen(*h, "chatSubject"), "text").toString(), QString("CPU Usage"));
    WindowHarness::settle(200);
    h->screenshot("chat-performance-ask-ai");

    // Closing before the 0.4 s are up drops the question.
    ASSERT_TRUE(h->clickItem(oneOnScreen(*h, "chatCloseButton")));
    ASSERT_TRUE(WindowHarness::waitFor([&] { return !sheetOpen(*h, "performanceChatSheet"); }));
    // The number of completion requests so far, the baseline for the check after reopening.
    const auto sent = server.completionRequests().size();
    ASSERT_TRUE(h->click("askAIButton"));
    ASSERT_TRUE(WindowHarness::waitFor([&] { return sheetOpen(*h, "performanceChatSheet"); }));
    // Closed straight after opening, before the question's delayed send.
    ASSERT_TRUE(h->clickItem(oneOnScreen(*h, "chatCloseButton")));
    // Waits 700 ms, longer than the 0.4 s delay, so a send that should not happen would have time
    // to reach the server.
    QTest::qWait(700);
    EXPECT_EQ(server.completionRequests().size(), sent);
}

TEST_F(ChatSheets, ProtectionChatAnswersEachMessageAndClosingClearsTheSelection)
{
    // Two answers are queued for the two questions below.
    server.enqueue(ScriptedModelServer::answer(
        "Those are two **unknown USB devices**. Unplug anything you do not recognise.", 1200));
    server.enqueue(ScriptedModelServer::answer("And the second answer."));
    ASSERT_TRUE(h->click("modePickerButton_Protection"));
    ASSERT_TRUE(WindowHarness::waitFor([&] { return h->item("protectionScanButton") != nullptr; }));
    ASSERT_TRUE(h->click("protectionScanButton"));
    ASSERT_TRUE(WindowHarness::waitFor([&] { return h->item("protectionDiscussButton") != nullptr; }, 10000));
    auto* vm = qobject_cast<ProtectionViewModel*>(QQmlProperty::read(h->find("protectionMainView"), "viewModel").value<QObject*>());
    ASSERT_NE(vm, nullptr);
    // Waits until the first check has its medium status, so the chat opens on a finished check
    // with the details the greeting quotes.
    ASSERT_TRUE(WindowHarness::waitFor([&] { return !vm->protectionChecks().isEmpty() && vm->protectionChecks()[0].status == ThreatStatus::medium; }));
    ASSERT_TRUE(h->click("protectionDiscussButton"));
    ASSERT_TRUE(WindowHarness::waitFor([&] { return sheetOpen(*h, "protectionChatSheet"); }));
    ASSERT_EQ(shownMessages(*h).size(), 1);
    // The greeting is built from the check's risk level, name and details text.
    EXPECT_EQ(shownMessages(*h)[0].toStdString(),
              "Assistant: ⚠️ Medium risk threats detected in Malware Check. 2 unknown USB devices found. I recommend "
              "using our built-in security tools to address these. What questions do you have?");
    EXPECT_EQ(QQmlProperty::read(oneOnScreen(*h, "chatSubject"), "text").toString(), QString("Malware Check"));

    typeAndReturn(*h, "Should I worry?");
    ASSERT_TRUE(WindowHarness::waitFor([&] { return shownMessages(*h).size() == 2; }));
    EXPECT_TRUE(oneOnScreen(*h, "chatThinking")->isVisible());
    // Return still sends while the first answer is pending; the button stays disabled meanwhile.
    typeAndReturn(*h, "And the cable?");
    EXPECT_FALSE(sendEnabled(*h));
    h->screenshot("chat-protection-thinking");
    // Five bubbles: the greeting, both questions, then two answers. The answer queued second is
    // shown first, so the chat places answers as they arrive, not in the order the questions were
    // asked.
    ASSERT_TRUE(WindowHarness::waitFor([&] { return shownMessages(*h).size() == 5; }, 15000));
    EXPECT_EQ(shownMessages(*h)[1], QString("User: Should I worry?"));
    EXPECT_EQ(shownMessages(*h)[2], QString("User: And the cable?"));
    EXPECT_EQ(shownMessages(*h)[3], QString("Assistant: And the second answer."));
    EXPECT_TRUE(shownMessages(*h)[4].contains("**unknown USB devices**"));
    // The thinking row hides once no answer is pending.
    EXPECT_FALSE(oneOnScreen(*h, "chatThinking")->isVisible());
    WindowHarness::settle(200);
    h->screenshot("chat-protection-answered");

    ASSERT_TRUE(h->clickItem(oneOnScreen(*h, "chatCloseButton")));
    // Closing clears the selected check and the main view's flag for the chat sheet.
    ASSERT_TRUE(WindowHarness::waitFor([&] { return !vm->selectedCheckForChat().has_value(); }));
    EXPECT_FALSE(QQmlProperty::read(h->find("protectionMainView"), "showProtectionChatSheet").toBool());
}

TEST_F(ChatSheets, AStreamedAnswerGrowsInItsBubbleAndStopEndsTheNextOne)
{
    // The server spaces out its streamed events, so each answer arrives in pieces the test can
    // watch.
    server.setEventDelay(120);
    server.enqueue(ScriptedModelServer::answer(
        "Two **unknown USB devices** are plugged in. If you do not recognise them, unplug them and watch whether "
        "anything stops working; a keyboard you did not plug in yourself deserves a closer look."));
    server.enqueue(ScriptedModelServer::answer("First check the ports at the back of the machine, then the hubs, "
                                               "then the monitor's own ports, then anything else that is connected."));
    // The third answer ends as cut short, which the chat marks with a note under its bubble.
    server.enqueue(ScriptedModelServer::cutShort("The three places to look are"));
    ASSERT_TRUE(h->click("modePickerButton_Protection"));
    ASSERT_TRUE(WindowHarness::waitFor([&] { return h->item("protectionScanButton") != nullptr; }));
    ASSERT_TRUE(h->click("protectionScanButton"));
    ASSERT_TRUE(WindowHarness::waitFor([&] { return h->item("protectionDiscussButton") != nullptr; }, 10000));
    ASSERT_TRUE(h->click("protectionDiscussButton"));
    ASSERT_TRUE(WindowHarness::waitFor([&] { return sheetOpen(*h, "protectionChatSheet"); }));

    typeAndReturn(*h, "What are these devices?");
    // The answer's bubble appears with its first words and grows while the rest arrives.
    ASSERT_TRUE(WindowHarness::waitFor([&] {
        const QStringList shown = shownMessages(*h);
        // The bubble already holds more than its opening words, and the next checks show the
        // stream is still running.
        return shown.size() == 3 && shown[2].size() > QString("Assistant: Two **unknown USB").size();
    }, 10000));
    const QString early = shownMessages(*h)[2];
    EXPECT_TRUE(oneOnScreen(*h, "chatThinking")->isVisible());
    EXPECT_TRUE(oneOnScreen(*h, "chatStopButton")->isVisible());
    WindowHarness::settle(50);
    h->screenshot("chat-streaming-growing");
    // The same bubble grows by more than 20 characters while the stream goes on.
    ASSERT_TRUE(WindowHarness::waitFor([&] { return shownMessages(*h)[2].size() > early.size() + 20; }, 10000));
    // The thinking row hides when the stream ends.
    ASSERT_TRUE(WindowHarness::waitFor([&] { return !oneOnScreen(*h, "chatThinking")->isVisible(); }, 15000));
    EXPECT_TRUE(shownMessages(*h)[2].endsWith("deserves a closer look."));
    EXPECT_EQ(shownMessages(*h).size(), 3) << "one bubble for the whole answer";

    // Later rows may scroll out of the view, so the rest is read from the list's model.
    auto* model = QQmlProperty::read(oneOnScreen(*h, "chatMessageList"), "model").value<QAbstractItemModel*>();
    ASSERT_NE(model, nullptr);
    // Looks up a role's number by name in roleNames, then reads that role of row r. An unknown
    // role or row gives empty text.
    auto row = [&](int r, const char* role) {
        const int key = model->roleNames().key(role);
        return model->index(r, 0).data(key).toString();
    };
    typeAndReturn(*h, "Where do I look?");
    // Rows 3 and 4 are this question and its answer. Waiting for row 4 to have content means
    // streaming has begun before Stop is pressed.
    ASSERT_TRUE(WindowHarness::waitFor([&] { return model->rowCount() == 5 && !row(4, "content").isEmpty(); }, 10000));
    // Stop is pressed while the second answer is still streaming.
    ASSERT_TRUE(h->clickItem(oneOnScreen(*h, "chatStopButton")));
    ASSERT_TRUE(WindowHarness::waitFor([&] { return !oneOnScreen(*h, "chatThinking")->isVisible(); }));
    const QString stopped = row(4, "content");
    // Leaves time for any streamed piece still on its way to arrive, so the equality check below
    // would catch it.
    QTest::qWait(400);
    EXPECT_EQ(row(4, "content"), stopped) << "nothing arrives after Stop";
    // The answer's last words never arrive, so it was cut before its end.
    EXPECT_FALSE(stopped.contains("anything else"));
    EXPECT_EQ(row(4, "note"), QString("Stopped."));

    // Rows 5 and 6 are this question and the answer the server marks as cut short.
    typeAndReturn(*h, "Which three?");
    ASSERT_TRUE(WindowHarness::waitFor([&] {
        return model->rowCount() == 7 && !oneOnScreen(*h, "chatThinking")->isVisible();
    }, 10000));
    EXPECT_EQ(row(6, "note"), QString("This answer was cut short: the model reached its length limit."));
    // Checks that the note is drawn in a bubble on screen, not only held in the model.
    bool noteShown = false;
    for (QObject* note : onScreen(*h, "chatBubbleNote"))
        noteShown |= QQmlProperty::read(note, "text").toString().startsWith("This answer was cut short");
    EXPECT_TRUE(noteShown);
    WindowHarness::settle(300);
    h->screenshot("chat-streaming-stopped-and-cut-short");
}
