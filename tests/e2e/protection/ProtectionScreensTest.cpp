/*
 * Drives the Protection mode in a real window whose security facts come from FakeSecurityFacts,
 * while the other modes use this computer. Each test sets facts, clicks a category or scan button,
 * waits until the status label shows the expected text, then checks texts, colours and layout.
 * `closeGate` holds a running check in its "Scanning..." state so the in-progress screen can be
 * inspected, and `open` releases it. TearDown always opens the gate before the window is
 * destroyed, so no check is left waiting.
 */
#include "FakeSecurityFacts.h"
#include "WindowHarness.h"
#include "protection/ProtectionViewModel.h"

#include <QColor>
#include <QDateTime>
#include <QQmlProperty>
#include <QQuickItem>
#include <gtest/gtest.h>

using namespace velmora;
using velmora::testing::FakeSecurityFacts;
using velmora::testing::WindowHarness;

namespace {
// Exact colours compared with QML `color` and `textColor` properties: red, orange and yellow for
// the threat levels, green for clean or enabled, white for plain values.
const QColor kRed("#FF453A");
const QColor kGreen("#30D158");
const QColor kOrange("#FF9F0A");
const QColor kYellow("#FFD60A");
const QColor kWhite("#FFFFFF");

// Both helpers read a QML property by name and return a null colour or an empty string when it is
// missing.
QColor colorOf(QObject* object)
{
    return QQmlProperty::read(object, "color").value<QColor>();
}
QString textOf(QObject* object)
{
    return QQmlProperty::read(object, "text").toString();
}

// The Protection mode in a window, on fake facts of a machine.
struct ProtectionScreen : ::testing::Test {
    // Shared with the machine's security port, so values set in a test are what the next check
    // reads.
    std::shared_ptr<FakeSecurityFacts> facts = std::make_shared<FakeSecurityFacts>();
    std::unique_ptr<WindowHarness> h;

    void SetUp() override
    {
        Machine::Ports machine = Machine::thisComputer(AfterChecks::processStaysOpen);
        machine.security = facts;
        h = std::make_unique<WindowHarness>(std::move(machine));
        ASSERT_TRUE(h->click("modePickerButton_Protection"));
        ASSERT_TRUE(WindowHarness::waitFor([&] { return h->item("protectionMainView") != nullptr; }));
    }
    void TearDown() override
    {
        facts->open();
        h.reset();
    }

    QObject* viewModel() { return QQmlProperty::read(h->find("protectionMainView"), "viewModel").value<QObject*>(); }
    // Polls until the status label exists and shows exactly this text, with the default timeout. A
    // missing label counts as not yet matching.
    bool waitForStatus(const QString& label)
    {
        return WindowHarness::waitFor([&] {
            QObject* status = h->find("protectionStatusLabel");
            return status && textOf(status) == label;
        });
    }
    // Visible items with this object name below the window's content, in tree order.
    QList<QQuickItem*> visibleItems(const QString& name)
    {
        QList<QQuickItem*> out;
        // Unlike a plain tree walk, this stops at the first hidden item, so nothing inside a
        // hidden subtree is ever collected.
        std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
            if (!item->isVisible())
                return;
            if (item->objectName() == name)
                out << item;
            for (QQuickItem* child : item->childItems())
                visit(child);
        };
        visit(h->window()->contentItem());
        return out;
    }
};
} // namespace

TEST_F(ProtectionScreen, FirstDisplayInvitesToScanMalwareCheck)
{
    QObject* level = h->find("protectionHeaderLevel");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(textOf(level), QString("Unknown"));
    // The level shows "Unknown" and is not green before any check has finished, even though the
    // shield icon is green.
    EXPECT_NE(colorOf(level), kGreen);  // secondary until a check finished clean
    QObject* icon = h->find("protectionHeaderIcon");
    EXPECT_EQ(QQmlProperty::read(icon, "symbol").toString(), QString("checkmark.shield.fill"));
    EXPECT_EQ(colorOf(icon), kGreen);
    EXPECT_FALSE(h->item("protectionBadges")->isVisible());
    EXPECT_EQ(textOf(h->find("protectionScanButtonLabel")), QString("Scan Malware Check"));
    EXPECT_TRUE(h->item("protectionInfoPanel")->isVisible());
    h->screenshot("protection-first-display");

    // The scan button starts the check; pressing the kind again while it runs changes nothing.
    facts->closeGate();
    ASSERT_TRUE(h->click("protectionScanButton"));
    ASSERT_TRUE(waitForStatus("Scanning..."));
    EXPECT_EQ(QQmlProperty::read(viewModel(), "currentlyScanningType").toString(), QString("Malware Check"));
    ASSERT_TRUE(h->click("protectionCategory_Malware Check"));
    facts->open();
    ASSERT_TRUE(waitForStatus("Clean"));
    EXPECT_EQ(textOf(h->find("protectionHeaderLevel")), QString("All Clear"));
    EXPECT_EQ(colorOf(h->find("protectionHeaderLevel")), kGreen);
    EXPECT_EQ(textOf(h->find("protectionBadgeText_Clean")), QString("1 Clean"));
    h->screenshot("protection-malware-clean");
}

TEST_F(ProtectionScreen, TwelveThreatsShowTenRowsAndAMoreLine)
{
    // Twelve long paths produce twelve threats, more than the ten rows the list shows.
    for (int i = 0; i < 12; ++i)
        facts->setIDBinaries << QString("/usr/local/libexec/a-rather-long-folder-name/with/several/levels/helper-%1-with-a-long-name").arg(i);
    ASSERT_TRUE(h->click("protectionCategory_Suspicious Files"));
    ASSERT_TRUE(waitForStatus("Medium Risk"));
    // The result is ignored on purpose: the screenshot is taken before the hard assertion, so a
    // failing layout is still captured.
    WindowHarness::waitFor([&] { return visibleItems("protectionThreatRow").size() == 10; });
    h->screenshot("protection-twelve-threats");
    ASSERT_EQ(visibleItems("protectionThreatRow").size(), 10);
    EXPECT_EQ(textOf(h->find("protectionThreatsHeading")), QString("Threats / Warnings (12)"));
    // The count in the line is the total minus the ten rows shown: 12 − 10 = 2.
    EXPECT_EQ(textOf(h->find("protectionMoreThreats")), QString("+ 2 more threats — re-scan for full list"));
    EXPECT_TRUE(h->item("protectionMoreThreats")->isVisible());
    EXPECT_EQ(textOf(h->find("protectionHeaderLevel")), QString("Medium Risk"));
    EXPECT_EQ(colorOf(h->find("protectionHeaderLevel")), kOrange);
    EXPECT_EQ(textOf(h->find("protectionBadgeText_Medium")), QString("1 Medium"));
    EXPECT_EQ(colorOf(h->find("protectionThreatDot")), kOrange);
    // A recommendation is a ready-to-paste command: selectable text that wraps within the row.
    QQuickItem* recommendation = visibleItems("protectionThreatRecommendation").value(0);
    ASSERT_NE(recommendation, nullptr);
    EXPECT_TRUE(QQmlProperty::read(recommendation, "selectByMouse").toBool());
    // At the narrowest window the long command wraps instead of running past the row.
    h->window()->resize(800, 600);
    WindowHarness::settle(150);
    EXPECT_LE(recommendation->width(), h->window()->width());
    EXPECT_GT(QQmlProperty::read(recommendation, "lineCount").toInt(), 1);
    h->screenshot("protection-twelve-threats");
}

TEST_F(ProtectionScreen, FactValuesAndSeveritiesAreColoured)
{
    // A Gatekeeper value with "disabled" in it is shown as DISABLED in red and makes the check
    // High Risk. An empty OS version is shown as "N/A" in white.
    facts->gatekeeper = "assessments disabled";
    facts->osVersion = "";
    ASSERT_TRUE(h->click("protectionCategory_System Integrity"));
    ASSERT_TRUE(waitForStatus("High Risk"));
    EXPECT_EQ(textOf(h->find("protectionFactValue_Gatekeeper")), QString("DISABLED ⚠️"));
    EXPECT_EQ(colorOf(h->find("protectionFactValue_Gatekeeper")), kRed);
    EXPECT_EQ(textOf(h->find("protectionFactValue_SIP")), QString("Enabled ✓"));
    EXPECT_EQ(colorOf(h->find("protectionFactValue_SIP")), kGreen);
    EXPECT_EQ(textOf(h->find("protectionFactValue_macOS Version")), QString("N/A"));
    EXPECT_EQ(colorOf(h->find("protectionFactValue_macOS Version")), kWhite);
    EXPECT_EQ(colorOf(h->find("protectionThreatDot")), kRed);
    // The check row's border width is 1 here.
    EXPECT_EQ(QQmlProperty::read(h->find("protectionCheckRow"), "border.width").toInt(), 1);
    h->screenshot("protection-fact-colours");

    // One listener makes Network Threats Low Risk in yellow. The header still shows High Risk from
    // the System Integrity result.
    facts->listeners = {{"4242", "listener", "4444"}};
    ASSERT_TRUE(h->click("protectionCategory_Network Threats"));
    ASSERT_TRUE(waitForStatus("Low Risk"));
    QObject* capsule = h->find("protectionThreatSeverity");
    EXPECT_EQ(QQmlProperty::read(capsule, "textColor").value<QColor>(), kYellow);
    EXPECT_EQ(colorOf(h->find("protectionThreatDot")), kYellow);
    EXPECT_EQ(textOf(h->find("protectionHeaderLevel")), QString("High Risk"));
    h->screenshot("protection-low-severity");
}

TEST_F(ProtectionScreen, RescanKeepsTheLevelUntilItFinishes)
{
    facts->sip = "System Integrity Protection status: disabled.";
    ASSERT_TRUE(h->click("protectionCategory_System Integrity"));
    ASSERT_TRUE(waitForStatus("High Risk"));
    EXPECT_EQ(textOf(h->find("protectionHeaderLevel")), QString("High Risk"));

    // Fixing SIP and closing the gate before the re-scan shows that the old High Risk level stays
    // up, and the button stays disabled, until the new result arrives.
    facts->sip = "System Integrity Protection status: enabled.";
    facts->closeGate();
    ASSERT_TRUE(h->click("protectionRescanButton"));
    ASSERT_TRUE(waitForStatus("Scanning..."));
    EXPECT_EQ(textOf(h->find("protectionHeaderLevel")), QString("High Risk"));
    EXPECT_FALSE(QQmlProperty::read(h->find("protectionRescanButton"), "enabled").toBool());
    EXPECT_EQ(textOf(h->find("protectionRescanLabel")), QString("Scanning..."));
    h->screenshot("protection-rescanning");
    facts->open();
    ASSERT_TRUE(waitForStatus("Clean"));
    EXPECT_EQ(textOf(h->find("protectionHeaderLevel")), QString("All Clear"));
    EXPECT_TRUE(QQmlProperty::read(h->find("protectionRescanButton"), "enabled").toBool());
}

TEST_F(ProtectionScreen, DiscussSelectsTheItemAndOpensTheSheet)
{
    // A check must finish before Discuss is pressed. The chat selection must be the first check in
    // the model's list.
    ASSERT_TRUE(h->click("protectionScanButton"));
    ASSERT_TRUE(waitForStatus("Clean"));
    ASSERT_TRUE(h->click("protectionDiscussButton"));
    auto* vm = qobject_cast<ProtectionViewModel*>(viewModel());
    ASSERT_NE(vm, nullptr);
    ASSERT_TRUE(vm->selectedCheckForChat().has_value());
    EXPECT_EQ(vm->selectedCheckForChat()->id, vm->protectionChecks().at(0).id);
    EXPECT_TRUE(QQmlProperty::read(h->find("protectionMainView"), "showProtectionChatSheet").toBool());
    QObject* sheet = h->find("protectionChatSheet");
    ASSERT_TRUE(WindowHarness::waitFor([&] { return QQmlProperty::read(sheet, "opened").toBool(); }));
    h->screenshot("protection-discuss-sheet");
    ASSERT_TRUE(h->click("chatCloseButton"));
    // Closing the sheet clears the chat selection and the view's show flag.
    ASSERT_TRUE(WindowHarness::waitFor([&] { return !vm->selectedCheckForChat().has_value(); }));
    EXPECT_FALSE(QQmlProperty::read(h->find("protectionMainView"), "showProtectionChatSheet").toBool());
}

namespace {
// An item's rectangle in window coordinates.
QRectF sceneRect(QQuickItem* item)
{
    // Maps the item's own rectangle to window coordinates so items with different parents can be
    // compared.
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}
} // namespace

// The first result shown in the window: heading, details, facts and findings one below the other.
TEST_F(ProtectionScreen, MalwareResultOnFirstDisplayStacksWithoutOverlap)
{
    // Signatures 30 days old and nine pending updates, with Linux wording, make the malware check
    // Medium Risk with two threat rows.
    facts->malware.signaturesUpdated = QDateTime::currentDateTime().addDays(-30);
    facts->updates = PendingSecurityUpdates{true, {"openssl", "libssl3", "linux-image-6.1.0-28-amd64", "linux-headers-6.1.0-28-common", "firefox-esr",
                                                   "thunderbird", "libc6", "libc-bin", "chromium"}, std::nullopt, false};
    facts->wording = &linuxSecurityTexts();
    // At the narrowest window the details, advice and package list wrap onto several lines.
    h->window()->resize(800, 600);
    WindowHarness::settle(100);
    // The check ran while another mode was shown (the overview's "Check Everything"): the
    // result's first display is when the user comes back.
    auto* vm = qobject_cast<ProtectionViewModel*>(viewModel());
    ASSERT_NE(vm, nullptr);
    ASSERT_TRUE(h->click("modePickerButton_Overview"));
    WindowHarness::settle(100);
    vm->scanCheck(ProtectionType::malwareCheck);
    ASSERT_TRUE(WindowHarness::waitFor([&] { return !vm->protectionChecks().isEmpty() && vm->protectionChecks()[0].status == ThreatStatus::medium; }));
    ASSERT_TRUE(h->click("modePickerButton_Protection"));
    ASSERT_TRUE(waitForStatus("Medium Risk"));
    h->screenshot("protection-malware-first-result");
    // The result is ignored so the screenshot above is kept, and the hard size check follows.
    WindowHarness::waitFor([&] { return visibleItems("protectionThreatRow").size() == 2; });

    QQuickItem* heading = h->item("protectionThreatsHeading");
    ASSERT_NE(heading, nullptr);
    const QList<QQuickItem*> rows = visibleItems("protectionThreatRow");
    ASSERT_EQ(rows.size(), 2);
    const QList<QQuickItem*> details = visibleItems("protectionDetails");
    ASSERT_EQ(details.size(), 1);
    const QList<QQuickItem*> title = visibleItems("protectionRowTitle");
    ASSERT_EQ(title.size(), 1);
    // Each part starts below the end of the one above it.
    const QList<QQuickItem*> stack{title[0], details[0], h->item("protectionFactsHeading"), heading, rows[0], rows[1]};
    // Starts at 1 and compares each part with the one above it. An equal top and bottom counts as
    // touching, not overlapping.
    for (qsizetype i = 1; i < stack.size(); ++i) {
        ASSERT_NE(stack[i], nullptr) << i;
        EXPECT_GT(stack[i]->height(), 0) << stack[i]->objectName().toStdString();
        EXPECT_GE(sceneRect(stack[i]).top(), sceneRect(stack[i - 1]).bottom())
            << stack[i]->objectName().toStdString() << " overlaps " << stack[i - 1]->objectName().toStdString();
    }
    // The card holds all of it.
    EXPECT_GE(sceneRect(h->item("protectionCheckRow")).bottom(), sceneRect(rows[1]).bottom());
}

// The packaged files System Integrity's budget left are verified in the background: the screen
// says how far that got, and shows the new result once it ended.
TEST_F(ProtectionScreen, BackgroundPassProgressThenTheRefreshedResult)
{
    facts->wording = &linuxSecurityTexts();
    // Only 1,200 of 49,416 packaged files are verified and a background pass is running, so the
    // check reports Incomplete with a progress line.
    facts->coverage = SystemFileCoverage{true, 1200, 49416, 0, true, true};
    facts->setFilePass(SystemFilePassProgress{true, 1200, 49416});
    ASSERT_TRUE(h->click("protectionCategory_System Integrity"));
    ASSERT_TRUE(waitForStatus("Incomplete"));
    QObject* progress = h->find("protectionBackgroundWorkText");
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(textOf(progress), QString("Checked 1,200 of 49,416 packaged files; verifying the rest in the background."));
    EXPECT_TRUE(h->item("protectionBackgroundWork")->isVisible());

    // New progress from the fake must reach the text without another click, within ten seconds.
    facts->setFilePass(SystemFilePassProgress{true, 30500, 49416});
    ASSERT_TRUE(WindowHarness::waitFor([&] { return textOf(progress).contains("30,500 of 49,416"); }, 10000));
    h->screenshot("protection-integrity-background-pass");

    // Full coverage and a finished pass must turn the result Clean and hide the progress row.
    facts->coverage = SystemFileCoverage{true, 49416, 49416, 0, false, false};
    facts->setFilePass(SystemFilePassProgress{false, 49416, 49416});
    ASSERT_TRUE(WindowHarness::waitFor([&] { return textOf(h->find("protectionStatusLabel")) == "Clean"; }, 10000));
    EXPECT_FALSE(h->item("protectionBackgroundWork")->isVisible());
    EXPECT_EQ(textOf(h->find("protectionFactValue_Packaged System Files")), QString("Verified ✓ (49,416 packaged files)"));
    h->screenshot("protection-integrity-after-background-pass");
}
