#include "accounts/ConsoleLog.h"

#include <cstdio>

namespace velmora {

namespace {
std::function<void(const QString&)>& sink()
{
    static std::function<void(const QString&)> s;
    return s;
}
} // namespace

void consoleLog(const QString& line)
{
    if (sink()) {
        sink()(line);
        return;
    }
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void setConsoleLogSink(std::function<void(const QString&)> s)
{
    sink() = std::move(s);
}

} // namespace velmora
