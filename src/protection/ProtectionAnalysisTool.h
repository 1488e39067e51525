#pragma once

// The tool of the protection chat: "analyze_protection_threat" echoes the facts of a check the
// model passes and adds the three reference texts of the check kind when its title matches
// exactly.

#include "assistant/Tool.h"
#include "platform/SecurityTexts.h"

namespace velmora {

class ProtectionAnalysisTool final : public Tool {
public:
    // The reference texts come from the platform's table.
    explicit ProtectionAnalysisTool(const SecurityTexts& texts) : m_texts(texts) {}

    struct Arguments {
        QString checkType;
        QString status;
        QString details;
        QString threatCount;
        QString additionalInfo;
    };

    QString name() const override;
    QString description() const override;
    QList<ToolArgumentProperty> argumentProperties() const override;
    QString call(const ToolArguments& arguments) const override;

    static QString report(const Arguments& arguments, const SecurityTexts& texts);

private:
    const SecurityTexts& m_texts;
};

} // namespace velmora
