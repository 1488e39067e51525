#include "cleaning/FileChatViewModel.h"

#include "cleaning/FileAnalysisTool.h"
#include "cleaning/FileSizeFormat.h"

#include <QStringList>

namespace velmora {

namespace {

// The text after the last dot of the path's last component; "" when there is none.
QString extensionOf(const QString& path)
{
    const QString lastComponent = path.section(QLatin1Char('/'), -1);
    const qsizetype dot = lastComponent.lastIndexOf(QLatin1Char('.'));
    // A leading dot names a hidden file, not an extension.
    if (dot <= 0)
        return {};
    return lastComponent.mid(dot + 1);
}

} // namespace

ToolArguments fileAnalysisArguments(const CleanableItem& item)
{
    return ToolArguments({{QStringLiteral("fileName"), item.displayName()},
                          {QStringLiteral("filePath"), item.displayPath()},
                          {QStringLiteral("category"), rawValue(item.category)},
                          {QStringLiteral("sizeBytes"), QString::number(item.size)},
                          {QStringLiteral("fileExtension"), extensionOf(item.displayPath())}});
}

QString fileChatInstructions(const CleanableItem& item)
{
    QString extension = extensionOf(item.displayPath());
    if (extension.isEmpty())
        extension = QStringLiteral("none");
    return QStringList{
        QStringLiteral("You are an expert ") + systemNameForAdvice() + QStringLiteral(" system cleaner assistant discussing a specific file with the user."),
        QString(),
        QStringLiteral("Current file being discussed:"),
        QStringLiteral("- Name: ") + item.displayName(),
        QStringLiteral("- Path: ") + item.displayPath(),
        QStringLiteral("- Category: ") + rawValue(item.category),
        QStringLiteral("- Size: ") + formatFileSize(item.size),
        QStringLiteral("- Extension: ") + extension,
        QString(),
        QStringLiteral("You can use the analyze_file_safety tool if you need additional file system information."),
        QStringLiteral("Help the user understand this file, answer their questions, and advise on whether it's safe "
                       "to delete."),
        QStringLiteral("Be conversational, helpful, and thorough in your explanations."),
    }
        .join(QLatin1Char('\n'));
}

QString fileChatGreeting(const CleanableItem& item)
{
    return QStringLiteral("Hi! I'm analyzing **") + item.displayName()
           + QStringLiteral("**. What would you like to know about this ") + rawValue(item.category).toLower()
           + QStringLiteral(" item? I can explain what it does, whether it's safe to delete, or answer any other "
                            "questions you have.");
}

SessionBrief fileChatBrief(const CleanableItem& item)
{
    auto tool = std::make_shared<FileAnalysisTool>();
    return {fileChatInstructions(item), {tool}, {{tool, fileAnalysisArguments(item)}}};
}

FileChatViewModel::FileChatViewModel(QObject* parent) : ChatViewModel(parent) {}

void FileChatViewModel::setUpChat(const CleanableItem& item)
{
    m_item = item;
    setSubject({item.displayName()});
    conversation().restart(fileChatBrief(item));
    conversation().appendAssistant(fileChatGreeting(item));
}

} // namespace velmora
