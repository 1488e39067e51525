#pragma once

// Chat texts carry light inline markdown (**bold**, *italic*, `code`, ~~struck~~, [links](…)).
// This turns one into the rich text a QML Text shows: white space and line breaks kept, bold runs
// drawn in a highlight colour. Markers that do not pair up are shown as they are, so any text
// renders: at worst unchanged.

#include <QString>

namespace velmora {

QString inlineMarkdownToRichText(const QString& markdown, const QString& highlightColor);

} // namespace velmora
