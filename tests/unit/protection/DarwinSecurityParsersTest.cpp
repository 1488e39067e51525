/*
 * Checks the text parsers of the macOS adapter against hand-written command output: lsof listener
 * lines, a system_profiler USB report and the Bluetooth preferences dump. Each case shows which
 * lines become entries and which are dropped.
 */
#include "platform/darwin/DarwinSecurityParsers.h"

#include <gtest/gtest.h>

using namespace velmora;

TEST(ParseListenerLine, SplitsPidCommandAndPort)
{
    struct Case { const char* line; std::optional<TCPListener> expected; };
    // Runs of spaces collapse. The port is whatever follows the last colon of the third field
    // onward, so [::1]:631 gives 631 and any later words stay in the port. A third field with no
    // colon is taken whole, and fewer than three fields give no listener.
    const Case cases[] = {
        {"123 nginx *:8080", TCPListener{"123", "nginx", "8080"}},
        {"123   nginx    *:8080", TCPListener{"123", "nginx", "8080"}},
        {"  77 cupsd [::1]:631", TCPListener{"77", "cupsd", "631"}},
        {"9 rapportd 127.0.0.1:49152 (LISTEN)", TCPListener{"9", "rapportd", "49152 (LISTEN)"}},
        {"5 java 8080", TCPListener{"5", "java", "8080"}},
        {"123 nginx", std::nullopt},
        {"123 nginx   ", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseListenerLine(c.line), c.expected) << c.line;
    // The blank line and the one-word line are skipped, leaving 2.
    EXPECT_EQ(parseListenerLines("1 a *:1\n\nbroken\n2 b *:2\n").size(), 2);
}

TEST(ParseUSBReport, HeadingsVendorsAndProducts)
{
    // A line ending in a colon is a heading, and the Vendor ID and Product ID lines after it fill
    // that heading. Headings with no vendor, such as the bus lines and Product Page, are dropped,
    // and the Host Controller Driver line has a value, so it is not a heading. A tab-indented
    // vendor line still counts, and the value keeps the text after the hex id.
    const QString report = R"(USB:

    USB 3.1 Bus:

      Host Controller Driver: AppleT8112USBXHCI

        Magic Keyboard:

          Product ID: 0x029c
          Vendor ID: 0x05ac  (Apple Inc.)
          Serial Number: F0T1234

        Hub:
		  Vendor ID:	0x1a40
          Product ID: 0x0101

          Flash Drive:

            Product ID: 0x5591
            Vendor ID: 0x0781  (SanDisk Corporation)
:
        Product Page:
)";
    const QList<USBDeviceEntry> devices = parseUSBReport(report);
    ASSERT_EQ(devices.size(), 3);
    EXPECT_EQ(devices[0], (USBDeviceEntry{"Magic Keyboard", "0x05ac  (Apple Inc.)", "0x029c"}));
    EXPECT_EQ(devices[1], (USBDeviceEntry{"Hub", "0x1a40", "0x0101"}));
    EXPECT_EQ(devices[2], (USBDeviceEntry{"Flash Drive", "0x0781  (SanDisk Corporation)", "0x5591"}));
    EXPECT_TRUE(parseUSBReport("").isEmpty());
    // A vendor line with no heading before it gives no device.
    EXPECT_TRUE(parseUSBReport("Vendor ID: 0x05ac\n").isEmpty());
}

TEST(ParseBluetoothPreferences, PairingsWithConnectionState)
{
    // Keys may be quoted or bare, and the entry keyed short is skipped. A missing Connected line
    // reads as false.
    const QString text = R"({
    DeviceCache =     {
        "a4-83-e7-11-22-33" = {
            Name = "Alice's AirPods";
            "Connected" = 1;
        };
        "00-1a-7d-da-71-13" = {
            "Name" = "00-1A-7D-DA-71-13";
            Connected = 0;
        };
        "short" = {
            Name = "Ignored";
        };
        "f0-99-b6-00-00-01" = {
            Name = "Desk = Speaker";
        };
    };
})";
    const QList<BluetoothPairing> pairings = parseBluetoothPreferences(text);
    ASSERT_EQ(pairings.size(), 3);
    EXPECT_EQ(pairings[0], (BluetoothPairing{"Alice's AirPods", "a4-83-e7-11-22-33", true}));
    EXPECT_EQ(pairings[1], (BluetoothPairing{"00-1A-7D-DA-71-13", "00-1a-7d-da-71-13", false}));
    // Later "=" stay part of the name; the last line has no following line.
    EXPECT_EQ(pairings[2], (BluetoothPairing{"Desk = Speaker", "f0-99-b6-00-00-01", false}));
    EXPECT_TRUE(parseBluetoothPreferences("").isEmpty());
    // A Name line outside any address block gives nothing.
    EXPECT_TRUE(parseBluetoothPreferences("Name = \"Orphan\";\n").isEmpty());
}
