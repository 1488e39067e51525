#include "assistant/ChatText.h"

#include "assistant/InlineMarkdown.h"

namespace velmora {

QString ChatText::richText(const QString& markdown, const QString& highlight) const
{
    return inlineMarkdownToRichText(markdown, highlight.toHtmlEscaped());
}

} // namespace velmora
