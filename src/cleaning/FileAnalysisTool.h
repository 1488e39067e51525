#pragma once

// The tool both cleaning chats offer the model: "analyze_file_safety" looks at a path on disk
// (whether something is there and whether it is a folder) and adds the fixed facts of the
// category when the category text is one of the six exactly.

#include "assistant/Tool.h"

namespace velmora {

class FileAnalysisTool final : public Tool {
public:
    struct Arguments {
        QString fileName;
        QString filePath;
        QString category;
        QString sizeBytes;
        QString fileExtension;
    };

    QString name() const override;
    QString description() const override;
    QList<ToolArgumentProperty> argumentProperties() const override;
    QString call(const ToolArguments& arguments) const override;

    static QString report(const Arguments& arguments);
};

} // namespace velmora
