#include "accounts/ConsoleLog.h"

// Info is off by default: the lines are for a developer who asks for them.
Q_LOGGING_CATEGORY(lcAccounts, "velmora.accounts", QtWarningMsg)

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
    qCInfo(lcAccounts).noquote() << line;
}

void setConsoleLogSink(std::function<void(const QString&)> s)
{
    sink() = std::move(s);
}

} // namespace velmora
