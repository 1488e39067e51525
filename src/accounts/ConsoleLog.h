#pragma once

// Diagnostic lines of the account flows: developer detail, never shown in the window. They go to
// the logging category "velmora.accounts" (quiet unless QT_LOGGING_RULES turns its info on).

#include <QLoggingCategory>
#include <QString>
#include <functional>

Q_DECLARE_LOGGING_CATEGORY(lcAccounts)

namespace velmora {

void consoleLog(const QString& line);

// Replaces where the lines go (tests read them); an empty sink restores the logging category.
void setConsoleLogSink(std::function<void(const QString&)> sink);

} // namespace velmora
