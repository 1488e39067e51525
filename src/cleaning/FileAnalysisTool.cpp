/*
 * Exposes a tool named "analyze_file_safety" that a model calls with up to five string arguments
 * and that answers with a short text report. call() copies the arguments into an Arguments value
 * and hands it to report(), which looks up the path's metadata without opening it. It echoes the
 * category and size as given and appends the facts known for that category, one "key: value" line
 * each.
 */
#include "cleaning/FileAnalysisTool.h"

#include "cleaning/CleaningTypes.h"

#include <QFileInfo>
#include <QStringList>

namespace velmora {

QString FileAnalysisTool::name() const
{
    return QStringLiteral("analyze_file_safety");
}

QString FileAnalysisTool::description() const
{
    return QString::fromStdString(platformCleaningPaths().wording().analysisToolDescription);
}

QList<ToolArgumentProperty> FileAnalysisTool::argumentProperties() const
{
    return {
        {QStringLiteral("fileName"), QStringLiteral("The name of the file or directory")},
        {QStringLiteral("filePath"), QStringLiteral("The full path of the file or directory")},
        {QStringLiteral("category"),
         QStringLiteral("The category of the file (System Cache, User Cache, Logs, Trash, Downloads, or Xcode)")},
        {QStringLiteral("sizeBytes"), QStringLiteral("The size of the file in bytes as a string")},
        {QStringLiteral("fileExtension"), QStringLiteral("The file extension if any")},
    };
}

QString FileAnalysisTool::call(const ToolArguments& arguments) const
{
    // The values are passed in the order of the Arguments fields, which is also the order
    // argumentProperties() declares them.
    return report(Arguments{arguments.value(QStringLiteral("fileName")), arguments.value(QStringLiteral("filePath")),
                            arguments.value(QStringLiteral("category")), arguments.value(QStringLiteral("sizeBytes")),
                            arguments.value(QStringLiteral("fileExtension"))});
}

QString FileAnalysisTool::report(const Arguments& arguments)
{
    // Only looked at, never opened: the path comes from the model.
    const QFileInfo info(arguments.filePath);
    // An empty path counts as not existing, and isDirectory can only be true when exists is.
    const bool exists = !arguments.filePath.isEmpty() && info.exists();
    const bool isDirectory = exists && info.isDir();
    // The category and size are copied as the model sent them, unchecked; for example, a size of
    // "2048" yields the line "size: 2048".
    QStringList lines{
        QStringLiteral("exists: ") + (exists ? QStringLiteral("true") : QStringLiteral("false")),
        QStringLiteral("isDirectory: ") + (isDirectory ? QStringLiteral("true") : QStringLiteral("false")),
        QStringLiteral("category: ") + arguments.category,
        QStringLiteral("size: ") + arguments.sizeBytes,
    };
    // When the category has no known facts, the three extra lines are left out and the report is
    // four lines long.
    if (const auto facts = categoryFacts(arguments.category)) {
        lines << QStringLiteral("typicalContent: ") + facts->typicalContent
              << QStringLiteral("regeneration: ") + facts->regeneration
              << QStringLiteral("safety: ") + facts->safety;
    }
    // Lines are joined by '\n' with no trailing newline.
    return lines.join(QLatin1Char('\n'));
}

} // namespace velmora
