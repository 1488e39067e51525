/*
 * Implements the "analyze_protection_threat" tool. It offers its name, description and argument
 * schema to the assistant. `call` picks the named arguments out of the tool arguments and hands
 * them, with the platform texts given at construction, to the static `report`. `report` writes one
 * "key: value" line each for the check's type, status, details and threat count. When the check
 * type has reference texts, it adds three more lines.
 */
#include "protection/ProtectionAnalysisTool.h"

#include "protection/ProtectionTypes.h"

#include <QStringList>

namespace velmora {

QString ProtectionAnalysisTool::name() const
{
    return QStringLiteral("analyze_protection_threat");
}

QString ProtectionAnalysisTool::description() const
{
    return QStringLiteral("Look up reference facts about a security check: why it matters, its common issues "
                          "and how this app can help, together with the check's status, details and number of "
                          "threats.");
}

QList<ToolArgumentProperty> ProtectionAnalysisTool::argumentProperties() const
{
    // These property names are the same keys `call` reads and `protectionChatBrief` fills, so
    // renaming one here means renaming it in both places.
    return {
        {QStringLiteral("checkType"),
         QStringLiteral("The type of protection check (Malware Check, Suspicious Files, Network Threats, Privacy "
                        "Leaks, Browser Security, Quarantine Files, Adware Check, USB Devices, Bluetooth Devices, "
                        "System Integrity, Firmware Security, or Hardware Sensors)")},
        {QStringLiteral("status"),
         QStringLiteral("Current status of the check (Clean, Low Risk, Medium Risk, High Risk, or Scanning)")},
        {QStringLiteral("details"), QStringLiteral("Detailed information about the check")},
        {QStringLiteral("threatCount"), QStringLiteral("Number of threats found")},
        {QStringLiteral("additionalInfo"), QStringLiteral("Additional information as key-value pairs")},
    };
}

QString ProtectionAnalysisTool::call(const ToolArguments& arguments) const
{
    return report(Arguments{arguments.value(QStringLiteral("checkType")), arguments.value(QStringLiteral("status")),
                            arguments.value(QStringLiteral("details")), arguments.value(QStringLiteral("threatCount")),
                            arguments.value(QStringLiteral("additionalInfo"))},
                  m_texts);
}

// `report` is static and takes the texts as a parameter, so it can be called without a tool
// object; `call` passes the reference the tool was built with.
QString ProtectionAnalysisTool::report(const Arguments& arguments, const SecurityTexts& texts)
{
    QStringList lines{
        QStringLiteral("checkType: ") + arguments.checkType,
        QStringLiteral("status: ") + arguments.status,
        QStringLiteral("details: ") + arguments.details,
        QStringLiteral("threatCount: ") + arguments.threatCount,
    };
    // When the platform table has no entry for this exact check type, the reply keeps only the
    // four echoed lines and has no importance, issues or solution lines.
    if (const auto reference = referenceTexts(arguments.checkType, texts)) {
        lines << QStringLiteral("importance: ") + reference->importance
              << QStringLiteral("commonIssues: ") + reference->commonIssues
              << QStringLiteral("ourSolution: ") + reference->ourSolution;
    }
    // Example: type "USB Devices", status "Clean", details "No USB devices currently connected."
    // and count "0" give four newline-separated lines, with no trailing newline.
    return lines.join(QLatin1Char('\n'));
}

} // namespace velmora
