/*
 * Turns raw text from macOS commands into records: listener lines into pid/command/port triples, a
 * USB report into device entries, and Bluetooth preferences into pairings. Each multi-line parser
 * splits on '\n' and walks the lines once. Lines that do not match are skipped rather than treated
 * as errors, and results keep input order. The USB parser holds the entry being filled until the
 * next heading. The Bluetooth parser holds the last address seen until a name line uses it.
 */
#include "platform/darwin/DarwinSecurityParsers.h"

namespace velmora {

std::optional<TCPListener> parseListenerLine(const QString& line)
{
    // At most two splits at single blanks, empty parts dropped; the third part keeps the rest.
    QStringList parts;
    qsizetype pos = 0;
    const qsizetype n = line.size();
    // Only the first two parts are cut here, so the third part keeps any inner blanks: "1 a b
    // c:80" gives "1", "a" and "b c:80", and the port becomes "80".
    while (parts.size() < 2 && pos < n) {
        while (pos < n && line[pos] == u' ')
            ++pos;
        if (pos >= n)
            break;
        qsizetype end = line.indexOf(u' ', pos);
        if (end < 0)
            end = n;
        parts << line.mid(pos, end - pos);
        pos = end;
    }
    // Skipping blanks before the rest means the third part never starts with a blank.
    while (pos < n && line[pos] == u' ')
        ++pos;
    if (pos < n)
        parts << line.mid(pos);
    // "123 sshd", or a blank or empty piece, yields nothing.
    if (parts.size() < 3)
        return std::nullopt;
    const QString& name = parts[2];
    // The last colon is used, so "[::1]:8080" gives "8080". A name with no colon is kept whole as
    // the port.
    const qsizetype colon = name.lastIndexOf(u':');
    return TCPListener{parts[0], parts[1], colon < 0 ? name : name.mid(colon + 1)};
}

QList<TCPListener> parseListenerLines(const QString& output)
{
    QList<TCPListener> out;
    // Any piece with three parts becomes a listener.
    for (const QString& piece : output.split(u'\n')) {
        if (auto listener = parseListenerLine(piece))
            out << *listener;
    }
    return out;
}

QList<USBDeviceEntry> parseUSBReport(const QString& report)
{
    QList<USBDeviceEntry> out;
    USBDeviceEntry current;
    const QString vendorKey = QStringLiteral("Vendor ID:");
    const QString productKey = QStringLiteral("Product ID:");
    for (const QString& raw : report.split(u'\n')) {
        const QString line = trimmedOfBlanks(raw);
        // "Magic Keyboard:" is a heading and names a device.
        const bool heading = line.endsWith(u':') && !line.startsWith(u"USB") && !line.startsWith(u"Host")
                          && !line.startsWith(u"Product") && line.size() >= 2;
        if (heading) {
            // The starting entry has no name, so it is never emitted.
            if (!current.name.isEmpty())
                out << current;
            // A new heading resets the vendor and product to empty, so IDs never carry over
            // between devices.
            current = USBDeviceEntry{line.chopped(1), {}, {}};
        } else if (line.startsWith(vendorKey)) {
            // "Vendor ID: 0x05ac" stores "0x05ac".
            current.vendorID = trimmedOfBlanks(QString(line).remove(vendorKey));
        } else if (line.startsWith(productKey)) {
            current.productID = trimmedOfBlanks(QString(line).remove(productKey));
        }
    }
    // The last device has no heading after it, so it is flushed here.
    if (!current.name.isEmpty())
        out << current;
    return out;
}

namespace {
QString stripQuotesAndSemicolons(QString text)
{
    // Only the ends are trimmed: `"a"b";` becomes `a"b`.
    auto strip = [](QChar c) { return c == u'"' || c == u';'; };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && strip(text[begin]))
        ++begin;
    while (end > begin && strip(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}
} // namespace

QList<BluetoothPairing> parseBluetoothPreferences(const QString& text)
{
    QList<BluetoothPairing> out;
    const QStringList lines = text.split(u'\n');
    QString pendingAddress;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = trimmedOfBlanks(lines[i]);
        // `"00-11-22-33-44-55" = {` matches and stores the text between the first two quotes. If
        // there is no closing quote, the stored address is empty, and a later name cannot pair
        // with it.
        if (line.size() > 17 && line.startsWith(u'"') && line.contains(u'-') && line.contains(u"= {")) {
            const qsizetype second = line.indexOf(u'"', 1);
            pendingAddress = second < 0 ? QString() : line.mid(1, second - 1);
        }
        if (line.startsWith(u"Name =") || line.startsWith(u"\"Name\"")) {
            const qsizetype eq = line.indexOf(u'=');
            if (eq < 0)
                continue;
            // `Name = "Keyboard";` gives Keyboard. The value starts after the first '='.
            const QString name = stripQuotesAndSemicolons(trimmedOfBlanks(line.mid(eq + 1)));
            if (!name.isEmpty() && !pendingAddress.isEmpty()) {
                bool connected = false;
                // Only the line right after the name is checked for the connected flag. On the
                // last line, connected stays false.
                if (i + 1 < lines.size()) {
                    const QString next = trimmedOfBlanks(lines[i + 1]);
                    connected = next.contains(u"Connected = 1") || next.contains(u"\"Connected\" = 1");
                }
                out << BluetoothPairing{name, pendingAddress, connected};
                // Clearing here stops a second name line under the same address from producing a
                // second pairing.
                pendingAddress.clear();
            }
        }
    }
    return out;
}

} // namespace velmora
