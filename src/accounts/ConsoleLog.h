#pragma once

// Diagnostic lines of the account flows: plain text on standard output, never shown in the window.

#include <QString>
#include <functional>

namespace velmora {

void consoleLog(const QString& line);

// Replaces where the lines go (tests read them); an empty sink restores standard output.
void setConsoleLogSink(std::function<void(const QString&)> sink);

} // namespace velmora
