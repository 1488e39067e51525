// Each mode's chat sheet in the real window, talking to the scripted model server: the greeting,
// a message sent with the return key, the thinking row while the answer is pending, the answer,
// and closing.
#include "ScriptedModelServer.h"
#include "WindowHarness.h"
#include "protection/ProtectionViewModel.h"

#include <QQmlComponent>
#include <QQmlProperty>
#include <QtTest>
#include <gtest/gtest.h>

using namespace velmora;
using velmora::testing::ScopedModelEnvironment;
using velmora::testing::ScriptedModelServer;
using velmora::testing::WindowHarness;

namespace {

// Makes a sheet of the module over the window's content with the given view model.
QObject* makeSheet(WindowHarness& h, const QString& type, QObject* viewModel, const QVariantMap& more = {})
{
    QQmlComponent component(&h.engine());
    component.setData(QStringLiteral("import QtQuick\nimport Velmora\n%1 {}").arg(type).toUtf8(),
                      QUrl(QStringLiteral("qrc:/qt/qml/Velmora/e2e-%1.qml").arg(type)));
    EXPECT_TRUE(component.isReady()) << component.errorString().toStdString();
    QVariantMap properties = more;
    properties.insert("parent", QVariant::fromValue<QObject*>(h.window()->contentItem()));
    properties.insert("viewModel", QVariant::fromValue(viewModel));
    QObject* sheet = component.createWithInitialProperties(properties);
    if (sheet)
        sheet->setParent(h.window());
    return sheet;
}

// Items by name anywhere on screen, popups included (they live in the window's overlay).
void collectItems(QQuickItem* node, const QString& name, QList<QQuickItem*>& out)
{
    if (!node)
        return;
    if (node->objectName() == name)
        out << node;
    for (QQuickItem* child : node->childItems())
        collectItems(child, name, out);
}

QList<QQuickItem*> onScreen(WindowHarness& h, const QString& name)
{
    QList<QQuickItem*> out;
    collectItems(h.window()->contentItem(), name, out);
    return out;
}

QQuickItem* oneOnScreen(WindowHarness& h, const QString& name)
{
    return onScreen(h, name).value(0);
}

QStringList shownMessages(WindowHarness& h)
{
    QStringList out;
    for (QObject* bubble : onScreen(h, "chatBubble"))
        out << QQmlProperty::read(bubble, "role").toString() + ": " + QQmlProperty::read(bubble, "content").toString();
    return out;
}

// Types into the focused input and presses return, as a user would.
void typeAndReturn(WindowHarness& h, const QString& text)
{
    for (const QChar c : text)
        QTest::keyClick(h.window(), c.toLatin1());
    QTest::keyClick(h.window(), Qt::Key_Return);
}

} // namespace

TEST(ChatSheets, ProtectionChatGreetsAnswersAndClearsTheSelectionOnClose)
{
    ScriptedModelServer server;
    ScopedModelEnvironment env(server.address(), "scripted-model");
    server.enqueue(ScriptedModelServer::answer(
        "Those are two **unknown USB devices**. Unplug anything you do not recognise.", 1200));
    server.enqueue(ScriptedModelServer::answer("And the second answer."));

    WindowHarness h;
    ProtectionViewModel viewModel(ProtectionViewModel::CheckRunner([](ProtectionType type) {
        ProtectionCheckResult result;
        result.type = type;
        result.status = ThreatStatus::medium;
        result.details = "2 unknown USB devices found.";
        result.additionalInfo = {{"Devices", "5"}, {"Known vendors", "3 ✓"}};
        result.threats << ProtectionThreatEntry::make("Rogue keyboard", "Bus 1", "Medium", "Unplug it");
        return result;
    }));
    viewModel.scanCheck(ProtectionType::usbDevices);
    ASSERT_TRUE(WindowHarness::waitFor([&] { return !viewModel.protectionChecks().isEmpty()
                                                    && viewModel.protectionChecks()[0].status == ThreatStatus::medium; }));
    viewModel.setSelectedCheckForChat(viewModel.protectionChecks()[0]);

    QObject* sheet = makeSheet(h, "ProtectionChatSheet", &viewModel);
    ASSERT_NE(sheet, nullptr);
    bool dismissed = false;
    QObject::connect(sheet, SIGNAL(dismissed()), &viewModel, SLOT(clearSelectedCheckForChat()));
    QObject::connect(sheet, SIGNAL(dismissed()), sheet, SLOT(deleteLater()));
    QObject::connect(sheet, &QObject::destroyed, [&] { dismissed = true; });
    QMetaObject::invokeMethod(sheet, "open");
    ASSERT_TRUE(WindowHarness::waitFor([&] { return shownMessages(h).size() == 1; }));
    EXPECT_EQ(shownMessages(h)[0].toStdString(),
              "Assistant: ⚠️ Medium risk threats detected in USB Devices. 2 unknown USB devices found. I recommend "
              "using our built-in security tools to address these. What questions do you have?");
    EXPECT_EQ(QQmlProperty::read(oneOnScreen(h, "protectionChatCheckTitle"), "text").toString(), QString("USB Devices"));
    h.screenshot("chat-protection-greeting");

    typeAndReturn(h, "Should I worry?");
    ASSERT_TRUE(WindowHarness::waitFor([&] { return shownMessages(h).size() == 2; }));
    EXPECT_TRUE(oneOnScreen(h, "chatThinking")->isVisible());
    EXPECT_FALSE(QQmlProperty::read(oneOnScreen(h, "chatSendButton"), "enabledState").toBool());
    // Return still sends while the first answer is pending; the button stays disabled.
    typeAndReturn(h, "And the cable?");
    EXPECT_FALSE(QQmlProperty::read(oneOnScreen(h, "chatSendButton"), "enabledState").toBool());
    h.screenshot("chat-protection-thinking");
    ASSERT_TRUE(WindowHarness::waitFor([&] { return shownMessages(h).size() == 5; }, 15000));
    EXPECT_EQ(shownMessages(h)[1], QString("User: Should I worry?"));
    EXPECT_EQ(shownMessages(h)[2], QString("User: And the cable?"));
    EXPECT_EQ(shownMessages(h)[3], QString("Assistant: And the second answer."));
    EXPECT_TRUE(shownMessages(h)[4].contains("**unknown USB devices**"));
    EXPECT_FALSE(oneOnScreen(h, "chatThinking")->isVisible());
    WindowHarness::settle(200);
    h.screenshot("chat-protection-answered");

    ASSERT_TRUE(h.clickItem(oneOnScreen(h, "chatCloseButton")));
    EXPECT_TRUE(WindowHarness::waitFor([&] { return dismissed; }));
    EXPECT_FALSE(viewModel.selectedCheckForChat().has_value());
}
