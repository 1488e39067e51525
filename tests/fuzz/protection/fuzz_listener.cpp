// Any listener listing: lines that parse hold a pid and a command without blanks and a port
// without a colon.
#include "platform/darwin/DarwinSecurityParsers.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const velmora::TCPListener& l : velmora::parseListenerLines(text)) {
        if (l.pid.isEmpty() || l.command.isEmpty() || l.pid.contains(u' ') || l.command.contains(u' ') || l.port.contains(u':'))
            __builtin_trap();
    }
    return 0;
}
