/*
 * Tests inlineMarkdownToRichText, which turns inline Markdown into Qt rich text wrapped in a
 * pre-wrap span, with bold text also coloured in the highlight colour given. The body helper
 * strips that wrapper so each case compares only the inner HTML. Markers that do not pair up must
 * pass through unchanged.
 */
#include "assistant/InlineMarkdown.h"

#include <gtest/gtest.h>

using velmora::inlineMarkdownToRichText;

namespace {
// Requires the wrapper on every input, including an empty one; the 7 is the length of "</span>".
std::string body(const QString& markdown)
{
    QString html = inlineMarkdownToRichText(markdown, "#0a84ff");
    const QString open = "<span style=\"white-space: pre-wrap;\">";
    EXPECT_TRUE(html.startsWith(open) && html.endsWith("</span>")) << html.toStdString();
    return html.mid(open.size(), html.size() - open.size() - 7).toStdString();
}
} // namespace

// Code spans keep their markers literal, & inside a link target is escaped, newlines become <br/>,
// leading spaces survive through pre-wrap, and a backslash escape drops the backslash.
TEST(InlineMarkdown, RendersInlineMarkupWithBoldInTheHighlightColour)
{
    const struct {
        const char* markdown;
        const char* html;
    } cases[] = {
        {"Hi! I'm analyzing **cache.db**. What?", R"(Hi! I'm analyzing <b><font color="#0a84ff">cache.db</font></b>. What?)"},
        {"__strong__ and *soft* and _soft_", R"(<b><font color="#0a84ff">strong</font></b> and <i>soft</i> and <i>soft</i>)"},
        {"**bold with *inner* part**", R"(<b><font color="#0a84ff">bold with <i>inner</i> part</font></b>)"},
        {"run `rm -rf **x**` now", "run <code>rm -rf **x**</code> now"},
        {"~~old~~ new", "<s>old</s> new"},
        {"see [the docs](https://example.org/a?b=1&c=2)", R"(see <a href="https://example.org/a?b=1&amp;c=2">the docs</a>)"},
        {"line one\n\n  indented", "line one<br/><br/>  indented"},
        {"a < b && c > \"d\"", "a &lt; b &amp;&amp; c &gt; &quot;d&quot;"},
        {R"(\*not italic\*)", "*not italic*"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(body(QString::fromUtf8(c.markdown)), std::string(c.html)) << c.markdown;
}

TEST(InlineMarkdown, MarkersThatDoNotPairUpStayAsTheyAre)
{
    // Underscores inside words, asterisks with spaces around them, a single tilde and unclosed
    // markers must all stay as typed.
    const char* unchanged[] = {
        "**unclosed bold",
        "2 * 3 * 4",
        "* a bullet line",
        "use analyze_file_safety and snake_case_names",
        "a ** b ** c",
        "[not a link] (x)",
        "single ~ tilde",
        "`unclosed code",
        "",
        "🔴 ⚠️ • — emoji and symbols",
    };
    for (const char* text : unchanged)
        EXPECT_EQ(body(QString::fromUtf8(text)), std::string(text)) << text;
}
