#pragma once

#include "accounts/ConsoleLog.h"

#include <QStringList>

namespace velmora::testing {

// Collects the account flows' console lines for the life of the object.
struct ConsoleCapture {
    QStringList lines;
    ConsoleCapture()
    {
        setConsoleLogSink([this](const QString& line) { lines << line; });
    }
    ~ConsoleCapture() { setConsoleLogSink({}); }
};

} // namespace velmora::testing
