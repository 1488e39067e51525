/*
 * Tests the protection chat session and its analysis tool against a scripted model server. Setting
 * up a chat from one check result builds the system instructions and a greeting that depends on
 * the status. Sending a message posts those instructions together with one tool definition. The
 * tool's report adds reference lines only when the check title matches exactly. The helper builds
 * a USB-device check with fixed details, optional facts and a count of identical threat entries,
 * and every expected instruction string ends with the fixed role text in kRole.
 */
#include "ScriptedModelServer.h"
#include "protection/ProtectionAnalysisTool.h"
#include "protection/ProtectionChatSession.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace velmora;
using velmora::testing::ScopedModelEnvironment;
using velmora::testing::ScriptedModelServer;

namespace {

// Only the status, facts and threat count vary, so each test can predict the instructions and
// greeting word for word. Passing threats adds that many identical medium-severity entries, which
// the instructions report as "Threats found: N".
ProtectionCheckItem check(ThreatStatus status, ProtectionFacts facts = {}, int threats = 0)
{
    ProtectionCheckItem c;
    c.type = ProtectionType::usbDevices;
    c.status = status;
    c.details = "2 unknown devices found.";
    c.additionalInfo = std::move(facts);
    for (int i = 0; i < threats; ++i)
        c.threats << ProtectionThreatEntry::make("Device", "Bus 1", ThreatSeverity::medium, "Unplug it");
    return c;
}

// The exact tail of the instructions. Each expected string appends it after the check block, so
// any change to the role text must be made here too, or the equality checks fail.
const char* kRole =
    "Your role is to be genuinely helpful about Mac security:\n"
    "\n"
    "1. **Explain what was found** in plain, non-scary language. Help users understand if they should be "
    "concerned.\n"
    "\n"
    "2. **Be honest about severity**. Don't exaggerate low-risk issues, but don't downplay real threats.\n"
    "\n"
    "3. **Give clear, actionable advice**:\n"
    "   - If it's safe: \"This is normal, you can ignore it\"\n"
    "   - If it's risky: \"Here's exactly what to do\"\n"
    "   - If it's dangerous: \"Take these steps now\"\n"
    "\n"
    "4. **You can mention any security tool** that helps - built-in macOS security features (XProtect, "
    "Gatekeeper, FileVault), Terminal commands, or features of this app. Be neutral and helpful.\n"
    "\n"
    "5. **If you find sensitive files exposed** (keys, certificates), explain why that's risky and how to secure "
    "them properly.\n"
    "\n"
    "6. **For adware or suspicious files**:\n"
    "   - Explain what it does\n"
    "   - Why it's unwanted\n"
    "   - How to remove it safely\n"
    "\n"
    "7. **For hardware threats** (USB, Bluetooth, firmware, sensors):\n"
    "   - Explain what the device or anomaly is\n"
    "   - Whether it poses a real threat\n"
    "   - Concrete steps to secure or remove it\n"
    "\n"
    "8. **If you're not sure about something**, say so. Better to be honest than give bad security advice.\n"
    "\n"
    "9. **Be conversational and concise**. Users are often worried about security - be calm and reassuring.\n"
    "\n"
    "The user came to this chat because they want to understand if their Mac is secure. Help them feel informed "
    "and in control.\n"
    "\n"
    "You can use the analyze_protection_threat tool for deeper analysis if needed.";

} // namespace

TEST(ProtectionChat, InstructionsCarryTheCheckAndOfferTheTool)
{
    ScriptedModelServer server;
    // For the life of the test, the environment object points the session at the scripted server
    // by address and model name, so send() never reaches a real model.
    ScopedModelEnvironment env(server.address(), "scripted-model");
    ProtectionChatSession chat;
    // The facts are given as Known vendors, then Devices. The expected context lists Devices
    // first, so the test pins an order that differs from the order given.
    chat.setUpChat(check(ThreatStatus::medium, {{"Known vendors", "3 ✓"}, {"Devices", "5"}}, 2), darwinSecurityTexts());
    ASSERT_NE(chat.session(), nullptr);
    const std::string expected =
        std::string("You are a helpful macOS security expert. You're discussing a security scan result from the "
                    "user's Mac.\n\nCurrent security check:\n- Type: USB Devices\n- Status: Medium Risk\n"
                    "- Details: 2 unknown devices found.\n- Threats found: 2\n\nAdditional context:\n"
                    "Devices: 5\nKnown vendors: 3 ✓\n\n")
        + kRole;
    EXPECT_EQ(chat.session()->instructions().toStdString(), expected);

    chat.setUserInput("Should I worry?");
    chat.send();
    // Three messages are the greeting, the user's question and the scripted reply. Waiting up to
    // 10 seconds lets the asynchronous round trip finish before the recorded requests are read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return chat.messages().size() == 3; }, 10000));
    const QJsonObject request = server.completionRequests()[0].body;
    // The first message of the recorded request is the system prompt, and it must equal the
    // session's instructions byte for byte.
    EXPECT_EQ(request.value("messages").toArray()[0].toObject().value("content").toString().toStdString(), expected);
    const QJsonArray tools = request.value("tools").toArray();
    // Exactly one tool is offered, so adding another tool to the session breaks this count.
    ASSERT_EQ(tools.size(), 1);
    EXPECT_EQ(tools[0].toObject().value("function").toObject().value("name").toString(),
              QString("analyze_protection_threat"));

    // No facts: the context part is empty.
    chat.setUpChat(check(ThreatStatus::clean), darwinSecurityTexts());
    // With no facts, the "Additional context:" header is still written. The empty fact list is
    // then followed by the same two newlines that end a non-empty list, and then the role text.
    EXPECT_TRUE(chat.session()->instructions().contains(
        QString("- Threats found: 0\n\nAdditional context:\n\n\n") + kRole));
}

TEST(ProtectionChat, GreetingFollowsTheStatus)
{
    // Each case pairs a status with its full greeting and with the status line the instructions
    // must contain.
    const struct {
        ThreatStatus status;
        const char* greeting;
        const char* statusLine;
    } cases[] = {
        {ThreatStatus::clean, "Great news! No threats detected in USB Devices. Your system is secure. Our continuous "
                              "monitoring will keep it that way. What would you like to know about our security "
                              "features?", "- Status: Clean"},
        {ThreatStatus::low, "Low risk items found in USB Devices. 2 unknown devices found. Our security tools can "
                            "easily address these. Would you like me to explain how?", "- Status: Low Risk"},
        {ThreatStatus::medium, "⚠️ Medium risk threats detected in USB Devices. 2 unknown devices found. I recommend "
                               "using our built-in security tools to address these. What questions do you have?",
         "- Status: Medium Risk"},
        {ThreatStatus::high, "🚨 High risk threats found in USB Devices! 2 unknown devices found. Immediate action "
                             "recommended using our advanced protection features. How can I help you secure your "
                             "system?", "- Status: High Risk"},
        {ThreatStatus::scanning, "Scanning USB Devices... Our integrated security tools will provide comprehensive "
                                 "protection. What would you like to know?", "- Status: Scanning..."},
    };
    // A fresh session per case makes the greeting the only message. The clean and scanning
    // greetings leave out the details text, while the low, medium and high greetings repeat it.
    for (const auto& c : cases) {
        ProtectionChatSession chat;
        chat.setUpChat(check(c.status), darwinSecurityTexts());
        ASSERT_EQ(chat.messages().size(), 1);
        EXPECT_EQ(chat.messages()[0].role, QString("Assistant"));
        EXPECT_EQ(chat.messages()[0].content.toStdString(), std::string(c.greeting));
        // Splitting on newlines matches the status label as a whole line, so a label cannot pass
        // by appearing inside other text.
        EXPECT_TRUE(chat.session()->instructions().split('\n').contains(c.statusLine)) << c.statusLine;
    }
}

TEST(ProtectionAnalysisTool, ReportAddsReferenceTextsOnlyForAnExactTitle)
{
    ProtectionAnalysisTool tool(darwinSecurityTexts());
    auto call = [&](const QString& type) {
        // The report has one "name: value" line per field. additionalInfo is accepted but never
        // echoed, so the four base lines plus three reference lines give 7 lines for a known
        // title.
        return tool.call(ToolArguments({{"checkType", type},
                                        {"status", "Medium Risk"},
                                        {"details", "2 unknown devices"},
                                        {"threatCount", "2"},
                                        {"additionalInfo", "ignored"}}))
            .split('\n');
    };
    const QStringList usb = call("USB Devices");
    EXPECT_EQ(usb.size(), 7);
    for (const char* line : {"checkType: USB Devices", "status: Medium Risk", "details: 2 unknown devices",
                             "threatCount: 2",
                             "importance: High - unknown USB devices can introduce malware or steal data",
                             "commonIssues: BadUSB attacks, unauthorized storage, rogue HID devices",
                             "ourSolution: Our USB Monitor tracks all connected and historical USB devices"})
        EXPECT_TRUE(usb.contains(line)) << line;
    // The title lookup is exact and case-sensitive. A lowercased title, a status label or an empty
    // string adds no reference lines, which leaves only the four echoed fields.
    for (const char* other : {"usb devices", "Scanning...", ""})
        EXPECT_EQ(call(other).size(), 4) << other;
    QStringList names;
    // The declared argument order is part of the tool's schema. additionalInfo is declared even
    // though the report leaves it out.
    for (const auto& p : tool.argumentProperties())
        names << p.name;
    EXPECT_EQ(names, (QStringList{"checkType", "status", "details", "threatCount", "additionalInfo"}));
}
